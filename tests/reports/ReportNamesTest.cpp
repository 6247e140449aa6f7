// Report file names: the parts put into a name, the series of a kind, instance numbers and
// time-stamped series, and the numbered names tried when a file cannot be created.
#include "core/Configuration.h"
#include "reports/ReportFileNames.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(ReportFileNamesTest, PartsGoBeforeTheExtensionOfTheFilePartOnly) {
    struct Case {
        const char* name;
        const char* part;
        const char* expected;
    };
    const Case cases[] = {
        {"/r/CallSummary.txt", ".001", "/r/CallSummary.001.txt"},
        {"/r/CallSummary.txt", "1", "/r/CallSummary1.txt"},
        {"/r/CallSummary", ".001", "/r/CallSummary.001"},
        {"/r.d/CallSummary", "1", "/r.d/CallSummary1"},
        {"/r.d/CallSummary.003.txt", ".001", "/r.d/CallSummary.003.001.txt"},
        {"CallSummary.txt", "", "CallSummary.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertIntoFileName(c.name, c.part), c.expected) << c.name << " + " << c.part;
}

TEST(ReportFileNamesTest, NextNumberedNameReplacesTheExtensionByTheNextNumber) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"/r/CallSummary.txt", "/r/CallSummary.001"},
        {"/r/CallSummary.001", "/r/CallSummary.002"},
        {"/r/CallSummary.009", "/r/CallSummary.010"},
        {"/r/CallSummary.999", "/r/CallSummary.1000"},
        {"/r/CallSummary.003.txt", "/r/CallSummary.003.001"},
        {"/r.d/CallSummary", "/r.d/CallSummary.001"},
        {"/r/CallSummary.", "/r/CallSummary.001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextNumberedFileName(c.name), c.expected) << c.name;
}

TEST(ReportFileNamesTest, TheExtensionSaysTheForm) {
    struct Case {
        const char* name;
        int format;
        const char* expected;
    };
    const Case cases[] = {
        {"/r/CallSummary.txt", kReportFormatHtml, "/r/CallSummary.htm"},
        {"/r/CallSummary.txt", kReportFormatText, "/r/CallSummary.txt"},
        {"/r/CallSummary.txt", kReportFormatTab, "/r/CallSummary.txt"},
        {"/r/CallSummary.htm", kReportFormatHtml, "/r/CallSummary.htm"},
        {"/r/CallSummary.htm", kReportFormatText, "/r/CallSummary.txt"},
        {"/r/CallSummary.html", kReportFormatHtml, "/r/CallSummary.html"},
        {"/r/CallSummary.html", kReportFormatTab, "/r/CallSummary.txt"},
        {"/r/Calls.TXT", kReportFormatHtml, "/r/Calls.htm"},
        {"/r/Calls.Htm", kReportFormatText, "/r/Calls.txt"},
        // Names of the user's own making are used as written.
        {"/r/Calls.csv", kReportFormatHtml, "/r/Calls.csv"},
        {"/r/Calls.log", kReportFormatTab, "/r/Calls.log"},
        {"/r/Calls", kReportFormatHtml, "/r/Calls"},
        {"/r.txt/Calls", kReportFormatHtml, "/r.txt/Calls"},
        {"/r/Calls.txt.bak", kReportFormatHtml, "/r/Calls.txt.bak"},
        {"/r/.txt", kReportFormatHtml, "/r/.htm"},
        // A form the file does not know is written as tab-separated text.
        {"/r/Calls.htm", 7, "/r/Calls.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameInForm(c.name, c.format), c.expected) << c.name << " " << c.format;
}

TEST(ReportFileNamesTest, PathsInsideTheReportFolderOnly) {
    struct Case {
        const char* path;
        bool inside;
    };
    const Case cases[] = {
        {"/probe/Reports/CallSummary.txt", true},
        {"/probe/Reports/sub/CallSummary.txt", true},
        {"/probe/Reports/../Vantora.cfg", false},
        {"/probe/Reports/sub/../../etc", false},
        {"/etc/passwd", false},
        {"/probe/ReportsX/CallSummary.txt", false},
        {"/probe/Reports/", false},
        {"Reports/CallSummary.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathInsideFolder(c.path, "/probe/Reports/"), c.inside) << c.path;
    EXPECT_TRUE(IsBareFileName("CallSummary.txt"));
    EXPECT_FALSE(IsBareFileName("sub/CallSummary.txt"));
    EXPECT_FALSE(IsBareFileName(".."));
    EXPECT_FALSE(IsBareFileName(""));
}

class ReportSeriesTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    CReportManager manager{CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string()};
    std::string folder;

    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        testkit::ResetReportManager(manager, dir.Path());
        folder = manager.GetReportDirectory();
    }
    void TearDown() override { Configuration.Load(std::string(), 1, dir.Path().string()); }

    std::string Next(ReportKind kind = ReportKind::CallSummary) {
        return manager.MakeReportFileName(kind);
    }
};

TEST_F(ReportSeriesTest, FirstInstanceNumbersTheFilesAfterTheFirst) {
    EXPECT_EQ(folder, (dir.Path() / "Reports").string() + "/");
    EXPECT_EQ(Next(), folder + "CallSummary.txt");
    EXPECT_EQ(Next(), folder + "CallSummary.001.txt");
    EXPECT_EQ(Next(), folder + "CallSummary.002.txt");
    EXPECT_EQ(manager.GetNameCounter(ReportKind::CallSummary), 3);
}

TEST_F(ReportSeriesTest, SecondInstanceAddsItsNumber) {
    Configuration.Load(std::string(), 2, dir.Path().string());
    EXPECT_EQ(Next(), folder + "CallSummary1.txt");
    EXPECT_EQ(Next(), folder + "CallSummary1.001.txt");
}

TEST_F(ReportSeriesTest, UniqueNamesStampTheSeriesWithItsFirstFile) {
    manager.SetEnsureUniqueFileNames(true);
    EXPECT_EQ(Next(), folder + "CallSummary" + testkit::kFixedNameStamp + ".txt");
    EXPECT_EQ(Next(), folder + "CallSummary" + testkit::kFixedNameStamp + ".001.txt");
    Configuration.Load(std::string(), 2, dir.Path().string());
    manager.ResetReportFileName(ReportKind::CallSummary);
    EXPECT_EQ(Next(), folder + "CallSummary1" + testkit::kFixedNameStamp + ".txt");
}

TEST_F(ReportSeriesTest, AnHtmlSeriesKeepsItsExtensionInEveryNaming) {
    manager.SetReportFormat(ReportKind::CallSummary, kReportFormatHtml);
    EXPECT_EQ(Next(), folder + "CallSummary.htm");
    EXPECT_EQ(Next(), folder + "CallSummary.001.htm");
    Configuration.Load(std::string(), 2, dir.Path().string());
    manager.ResetReportFileName(ReportKind::CallSummary);
    EXPECT_EQ(Next(), folder + "CallSummary1.htm");
    EXPECT_EQ(Next(), folder + "CallSummary1.001.htm");
    manager.SetEnsureUniqueFileNames(true);
    EXPECT_EQ(Next(), folder + "CallSummary1" + testkit::kFixedNameStamp + ".htm");
    EXPECT_EQ(Next(), folder + "CallSummary1" + testkit::kFixedNameStamp + ".001.htm");
    // The configured name stays as it was written.
    EXPECT_EQ(manager.GetReportFileName(ReportKind::CallSummary), folder + "CallSummary.txt");
}

TEST_F(ReportSeriesTest, NamesWithoutExtensionAndDottedFolders) {
    manager.SetReportFileName(ReportKind::CallSummary, dir.Path().string() + "/my.reports/calls");
    EXPECT_EQ(Next(), dir.Path().string() + "/my.reports/calls");
    EXPECT_EQ(Next(), dir.Path().string() + "/my.reports/calls.001");
}

// What a new session would write over: the selected kinds' files of its own form and
// instance, the series as far as it runs without a gap; nothing with unique names.
TEST_F(ReportSeriesTest, FilesToReplaceAreTheSelectedKindsSeriesOnDisk) {
    std::filesystem::create_directories(folder);
    for (const char* name : {"CallSummary.txt", "CallSummary.001.txt", "CallSummary.003.txt",
                             "CallSummary.htm", "CallSummary1.txt", "ErrorSummary.txt", "CDR.htm"})
        std::ofstream(folder + name) << "rows\n";
    manager.SetReportEnabled(ReportKind::CallSummary, true);
    manager.SetReportEnabled(ReportKind::Cdr, true);
    manager.SetReportFormat(ReportKind::Cdr, kReportFormatHtml);
    EXPECT_EQ(manager.GetReportFilesToReplace(),
              (std::vector<std::string>{folder + "CallSummary.txt", folder + "CallSummary.001.txt",
                                        folder + "CDR.htm"}));
    Configuration.Load(std::string(), 2, dir.Path().string());
    EXPECT_EQ(manager.GetReportFilesToReplace(),
              (std::vector<std::string>{folder + "CallSummary1.txt"}));
    manager.SetEnsureUniqueFileNames(true);
    EXPECT_TRUE(manager.GetReportFilesToReplace().empty());
}

TEST_F(ReportSeriesTest, KindsKeepTheirOwnSeriesAndResetsStartAfresh) {
    Next();
    Next();
    Next();
    EXPECT_EQ(Next(ReportKind::ErrorSummary), folder + "ErrorSummary.txt");
    manager.ResetReportFileName(ReportKind::CallSummary);
    EXPECT_EQ(Next(), folder + "CallSummary.txt");
    EXPECT_EQ(Next(ReportKind::ErrorSummary), folder + "ErrorSummary.001.txt");
}

TEST_F(ReportSeriesTest, ChangingUniqueNamesResetsEveryCounterButSettingTheSameDoesNot) {
    Next();
    Next(ReportKind::Cdr);
    manager.SetEnsureUniqueFileNames(false);
    EXPECT_EQ(manager.GetNameCounter(ReportKind::CallSummary), 1);
    manager.SetEnsureUniqueFileNames(true);
    for (ReportKind kind : kAllReportKinds)
        EXPECT_EQ(manager.GetNameCounter(kind), 0);
}

} // namespace
