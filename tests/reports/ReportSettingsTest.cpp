// The reports settings file: defaults, the round trip, the encodings it reads, and the file
// names it is allowed to choose.
#include "core/IniFile.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class ReportSettingsTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    testkit::ScopedLogCapture log{LOG_TRACE};
    CReportManager manager{CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string()};
    std::string path = (dir / "Reports.cfg").string();

    void WriteSettings(const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
};

TEST_F(ReportSettingsTest, FreshManagerHoldsTheDefaults) {
    const std::string folder = dir.Path().string() + "/Reports/";
    EXPECT_EQ(manager.GetReportDirectory(), folder);
    for (ReportKind kind : kAllReportKinds) {
        EXPECT_FALSE(manager.IsReportEnabled(kind));
        EXPECT_FALSE(manager.IsReportOpen(kind));
        EXPECT_EQ(manager.GetReportFormat(kind), kReportFormatTab);
        EXPECT_EQ(manager.GetReportConstraint(kind), kReportBySize);
        EXPECT_EQ(manager.GetReportSizeConstraint(kind), 10);
        EXPECT_EQ(manager.GetReportPeriodConstraint(kind), 3600000);
        EXPECT_EQ(manager.GetReportTimeConstraint(kind), 300000);
        EXPECT_EQ(manager.GetReportFileName(kind), folder + ReportKindOf(kind).defaultFile);
    }
    EXPECT_FALSE(manager.GetCallTrace());
    EXPECT_TRUE(manager.GetCallTraceHexDump());
    EXPECT_TRUE(manager.GetOverwritePrompt());
    EXPECT_FALSE(manager.GetEnsureUniqueFileNames());
    EXPECT_TRUE(manager.GetResetFileNames());
    EXPECT_EQ(manager.GetInterval(), 60);
    EXPECT_EQ(manager.GetInternetBrowser(), "c:\\Program Files\\Internet Explorer\\iexplore.exe");
    EXPECT_EQ(manager.GetVersion(), "");

    CReportManager peer(CReportManager::kPeerMode, TimerClock::Steady(), dir.Path().string());
    EXPECT_EQ(peer.GetReportDirectory(), dir.Path().string() + "/PeerReports/");
    EXPECT_EQ(peer.GetSectionName("Reports"), "Peer Reports");
    EXPECT_EQ(manager.GetSectionName("Reports"), "Reports");
}

TEST_F(ReportSettingsTest, AbsentFileKeepsTheDefaultsAndSetsTheVersion) {
    EXPECT_EQ(manager.Load((dir / "missing.cfg").string()), 1);
    EXPECT_EQ(manager.GetVersion(), "3.12.1");
    EXPECT_EQ(manager.GetReportFormat(ReportKind::Cdr), kReportFormatTab);
    EXPECT_TRUE(manager.GetOverwritePrompt());
}

TEST_F(ReportSettingsTest, SavedSettingsLoadBackIntoAFreshManager) {
    manager.SetReportEnabled(ReportKind::SessionSummary, true);
    manager.SetReportEnabled(ReportKind::QosCompareSummary, true);
    manager.SetReportFormat(ReportKind::CallSummary, kReportFormatHtml);
    manager.SetReportFormat(ReportKind::Cdr, kReportFormatText);
    manager.SetReportFileName(ReportKind::Cdr, "Billing.txt");
    manager.SetReportConstraint(ReportKind::ErrorSummary, kReportByPeriod);
    manager.SetReportSizeConstraint(ReportKind::WatchSummary, 2048);
    manager.SetReportPeriodConstraint(ReportKind::ErrorSummary, 900000);
    manager.SetReportTimeConstraint(ReportKind::AlarmSummary, 0);
    manager.SetCallTrace(true);
    manager.SetWatchTraceHexDump(false);
    manager.SetInterval(15);
    manager.SetOverwritePrompt(false);
    manager.SetEnsureUniqueFileNames(true);
    manager.SetResetFileNames(false);
    manager.SetInternetBrowser("/usr/bin/firefox");
    ASSERT_EQ(manager.Save(path), 1);

    CReportManager loaded(CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string());
    loaded.Load(path);
    for (ReportKind kind : kAllReportKinds) {
        EXPECT_EQ(loaded.IsReportEnabled(kind), manager.IsReportEnabled(kind));
        EXPECT_EQ(loaded.GetReportFormat(kind), manager.GetReportFormat(kind));
        EXPECT_EQ(loaded.GetReportConstraint(kind), manager.GetReportConstraint(kind));
        EXPECT_EQ(loaded.GetReportSizeConstraint(kind), manager.GetReportSizeConstraint(kind));
        EXPECT_EQ(loaded.GetReportPeriodConstraint(kind), manager.GetReportPeriodConstraint(kind));
        EXPECT_EQ(loaded.GetReportTimeConstraint(kind), manager.GetReportTimeConstraint(kind));
        EXPECT_EQ(loaded.GetReportFileName(kind), manager.GetReportFileName(kind));
    }
    // The bare name was saved with the report folder in front.
    EXPECT_EQ(loaded.GetReportFileName(ReportKind::Cdr),
              manager.GetReportDirectory() + "Billing.txt");
    EXPECT_TRUE(loaded.GetCallTrace());
    EXPECT_FALSE(loaded.GetWatchTraceHexDump());
    EXPECT_EQ(loaded.GetInterval(), 15);
    EXPECT_FALSE(loaded.GetOverwritePrompt());
    EXPECT_TRUE(loaded.GetEnsureUniqueFileNames());
    EXPECT_FALSE(loaded.GetResetFileNames());
    EXPECT_EQ(loaded.GetInternetBrowser(), "/usr/bin/firefox");

    const std::string text = testkit::ReadFile(path);
    EXPECT_NE(text.find("[Reports]"), std::string::npos);
    EXPECT_NE(text.find("Session Summary=TRUE"), std::string::npos);
    EXPECT_NE(text.find("Call Summary=FALSE"), std::string::npos);
    EXPECT_NE(text.find("Reset File Names On Analyzer Stop / Start=FALSE"), std::string::npos);
    EXPECT_NE(text.find("Watch Summary Size Constraint (mb)=2048"), std::string::npos);
    // Sections in their order.
    const size_t order[] = {text.find("[Reports]"), text.find("[Formats]"), text.find("[Files]"),
                            text.find("[Constraints]"), text.find("[Options]")};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(order[i - 1], order[i]);
}

TEST_F(ReportSettingsTest, FlagsReadTrueOnlyAsTrueInAnyCase) {
    struct Case {
        const char* stored;
        bool enabled;
    };
    const Case cases[] = {{"TRUE", true}, {"True", true}, {"true", true},
                          {"1", false},   {"yes", false}, {"FALSE", false}};
    for (const Case& c : cases) {
        manager.SetReportEnabled(ReportKind::CallSummary, !c.enabled);
        WriteSettings(std::string("[Reports]\nCall Summary=") + c.stored + "\n");
        manager.Load(path);
        EXPECT_EQ(manager.IsReportEnabled(ReportKind::CallSummary), c.enabled) << c.stored;
    }
}

TEST_F(ReportSettingsTest, PeerManagerReadsItsOwnSections) {
    CReportManager peer(CReportManager::kPeerMode, TimerClock::Steady(), dir.Path().string());
    WriteSettings("[Reports]\nCDR=TRUE\n[Peer Reports]\nCall Summary=TRUE\n[Peer Formats]\n"
                  "Call Summary=0\n");
    peer.Load(path);
    EXPECT_TRUE(peer.IsReportEnabled(ReportKind::CallSummary));
    EXPECT_FALSE(peer.IsReportEnabled(ReportKind::Cdr));
    EXPECT_EQ(peer.GetReportFormat(ReportKind::CallSummary), kReportFormatHtml);
}

TEST_F(ReportSettingsTest, FileNamesFromTheFileStayInsideTheReportFolder) {
    const std::string folder = manager.GetReportDirectory();
    struct Case {
        std::string stored;
        std::string expected;
    };
    const Case cases[] = {
        {"", folder + "CallSummary.txt"},
        {"Calls.txt", folder + "Calls.txt"},
        {folder + "sub/Calls.txt", folder + "sub/Calls.txt"},
        {"../Vantora.cfg", folder + "CallSummary.txt"},
        {"/etc/passwd", folder + "CallSummary.txt"},
        {folder + "../Vantora.cfg", folder + "CallSummary.txt"},
        {"sub/Calls.txt", folder + "CallSummary.txt"},
    };
    for (const Case& c : cases) {
        manager.SetReportFileName(ReportKind::CallSummary, folder + "CallSummary.txt");
        WriteSettings("[Files]\nCall Summary Filename=" + c.stored + "\n");
        manager.Load(path);
        EXPECT_EQ(manager.GetReportFileName(ReportKind::CallSummary), c.expected) << c.stored;
    }
    EXPECT_EQ(log.Count("Lies Outside The Report Folder"), 4);
}

TEST_F(ReportSettingsTest, LoadingADifferentUniqueFlagRestartsTheSeries) {
    manager.MakeReportFileName(ReportKind::CallSummary);
    WriteSettings("[Options]\nEnsure Unique File Names=FALSE\n");
    manager.Load(path);
    EXPECT_EQ(manager.GetNameCounter(ReportKind::CallSummary), 1);
    WriteSettings("[Options]\nEnsure Unique File Names=TRUE\n");
    manager.Load(path);
    EXPECT_EQ(manager.GetNameCounter(ReportKind::CallSummary), 0);
}

} // namespace
