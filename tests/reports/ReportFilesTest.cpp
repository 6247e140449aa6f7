// Report files through the real "Action Queue" and Queue Writer thread: names, headers, rows,
// trailers, roll-over by size, period and time of day, the file allowance, and files that
// cannot be made or written.
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "reports/ReportFormat.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "reports/SessionReportRow.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kTextTrailer = std::string("\r\nConcluded: ") + testkit::kFixedStamp + "\r\n";

class ReportFilesTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    testkit::ScopedLogCapture log{LOG_TRACE};
    ManualClock clock;
    CReportManager manager{CReportManager::kLocalMode, clock, dir.Path().string()};
    testkit::ScopedQueueWriter writer;
    fs::path folder;

    void SetUp() override {
        ASSERT_TRUE(writer.Started());
        Configuration.Load(std::string(), 1, dir.Path().string());
        testkit::ResetReportManager(manager, dir.Path());
        manager.Load((dir / "Reports.cfg").string()); // no file: the defaults and the version
        folder = dir.Path() / "Reports";
        SetMaxFileCount(10000);
        SetCreatedFileCount(0);
    }
    void TearDown() override {
        DiskWritesStopped.store(false);
        SetCreatedFileCount(0);
    }

    // Queues the open and waits for the Queue Writer thread to have carried it out.
    bool OpenAndWait(ReportKind kind) {
        manager.QueueOpenReport(kind);
        return Drain();
    }
    bool Drain() { return testkit::DrainActionQueue(); }
    std::vector<std::string> ReportFiles() const {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ReportFilesTest, OpenWriteCloseInEachForm) {
    struct Case {
        int format;
        std::string headerStart;
        std::string trailer;
        const char* file;
    };
    const Case cases[] = {
        {kReportFormatText,
         std::string("Vantora 3.12.1 Call Summary Report  -  Started: ") + testkit::kFixedStamp +
             "\r\n\r\n",
         kTextTrailer, "CallSummary.txt"},
        {kReportFormatTab, "", "", "CallSummary.txt"},
        {kReportFormatHtml, "<html>\r\n<head>\r\n",
         std::string("</table>\r\n<p>\r\n<font face=\"Palatino Linotype\" size=\"3\" "
                     "color=\"#000080\">Concluded: ") +
             testkit::kFixedStamp + "<p></font>\r\n</body>\r\n</html>\r\n",
         "CallSummary.htm"},
    };
    for (const Case& c : cases) {
        manager.ResetReportFileName(ReportKind::CallSummary);
        manager.SetReportFormat(ReportKind::CallSummary, c.format);
        manager.QueueOpenReport(ReportKind::CallSummary);
        manager.QueueReportLineForTest(ReportKind::CallSummary, "row one\r\n");
        manager.QueueCloseReport(ReportKind::CallSummary);
        const fs::path file = folder / c.file;
        ASSERT_TRUE(testkit::WaitUntil([&] {
            return !manager.IsReportOpen(ReportKind::CallSummary) && g_ActionQueue.IsEmpty() &&
                   testkit::FileEndsWith(file, "row one\r\n" + c.trailer);
        })) << c.format;
        const std::string content = testkit::ReadFile(file);
        EXPECT_EQ(content.rfind(c.headerStart, 0), 0u) << c.format;
        EXPECT_EQ(manager.GetReportCurrentFileName(ReportKind::CallSummary), file.string());
        EXPECT_EQ(manager.GetActiveReportFormatForTest(ReportKind::CallSummary), c.format);
    }
    // A second close finds nothing to close.
    manager.QueueCloseReport(ReportKind::CallSummary);
    ASSERT_TRUE(testkit::WaitUntil([&] { return log.Count("Call Summary File Already Closed"); }));
}

// The extension of a report's file says its form, for every kind: ".htm" for HTML, ".txt" for
// text and tab-separated, the roll-over's number before it; a name of another extension, or of
// none, is used as written. The settings file tests/data/reports/forms.cfg chooses the forms and
// names. HTML reports were once written to CallSummary.txt, which a browser shows as source.
TEST_F(ReportFilesTest, TheFileExtensionSaysTheFormOfEveryKind) {
    struct Case {
        ReportKind kind;
        const char* first;
        const char* second; // after a roll-over
    };
    const Case cases[] = {
        {ReportKind::CallSummary, "CallSummary.htm", "CallSummary.001.htm"},
        {ReportKind::ErrorSummary, "Errors.txt", "Errors.001.txt"},
        {ReportKind::WatchSummary, "WatchSummary.txt", "WatchSummary.001.txt"},
        {ReportKind::SessionSummary, "Session.html", "Session.001.html"},
        {ReportKind::AlertSummary, "AlertSummary.txt", "AlertSummary.001.txt"},
        {ReportKind::AlarmSummary, "Alarms.txt", "Alarms.001.txt"},
        {ReportKind::EndpointSummary, "EndpointSummary.htm", "EndpointSummary.001.htm"},
        {ReportKind::RogueAudioSummary, "RogueAudio.csv", "RogueAudio.001.csv"},
        {ReportKind::RogueVideoSummary, "RogueVideo", "RogueVideo.001"},
        {ReportKind::RtcpXrSummary, "RTCPXRSummary.htm", "RTCPXRSummary.001.htm"},
        {ReportKind::Cdr, "CDR.txt", "CDR.001.txt"},
        {ReportKind::QosCompareSummary, "QoSCompareSummary.txt", "QoSCompareSummary.001.txt"},
    };
    static_assert(std::size(cases) == kReportKindCount);
    ASSERT_EQ(manager.Load(testkit::TestData("reports/forms.cfg").string()), 1);
    ASSERT_EQ(manager.GetLoadStatus(), LoadStatus::Read);
    for (const Case& c : cases) {
        SCOPED_TRACE(ReportKindOf(c.kind).name);
        for (const char* name : {c.first, c.second}) {
            ASSERT_TRUE(OpenAndWait(c.kind));
            EXPECT_EQ(manager.GetReportCurrentFileName(c.kind), (folder / name).string());
            manager.QueueCloseReport(c.kind);
            ASSERT_TRUE(Drain());
            EXPECT_TRUE(fs::exists(folder / name));
        }
    }
    // The configured names are kept as written: only the files take the form's extension.
    EXPECT_EQ(manager.GetReportFileName(ReportKind::ErrorSummary),
              (folder / "Errors.htm").string());
    EXPECT_EQ(manager.GetReportFileName(ReportKind::CallSummary),
              (folder / "CallSummary.txt").string());
    EXPECT_EQ(ReportFiles().size(), 2 * std::size(cases));
}

TEST_F(ReportFilesTest, SessionHeaderAndRowsInTextForm) {
    manager.SetReportFormat(ReportKind::SessionSummary, kReportFormatText);
    ASSERT_TRUE(OpenAndWait(ReportKind::SessionSummary));
    g_SessionStartTime.store(0);
    g_SessionEndTime.store(0);
    EXPECT_EQ(manager.WriteSessionReportRow(), 1);
    manager.QueueCloseReport(ReportKind::SessionSummary);
    const fs::path file = folder / "SessionSummary.txt";
    ASSERT_TRUE(testkit::WaitUntil([&] { return testkit::FileEndsWith(file, kTextTrailer); }));
    const std::string content = testkit::ReadFile(file);
    const std::string banner = std::string("Vantora Version 3.12.1 Session Summary Report\r\n") +
                               "Started: " + testkit::kFixedStamp + "\r\n\r\n";
    EXPECT_EQ(content.rfind(banner, 0), 0u);
    EXPECT_NE(content.find("Total          Total          Total"), std::string::npos);
    EXPECT_NE(content.find("Seconds        Packets        Packets"), std::string::npos);
    EXPECT_NE(content.find(std::string(14, '-') + " " + std::string(14, '-')), std::string::npos);
    // A row without a session start has 27 empty cells.
    EXPECT_NE(content.find(std::string(27 * 15, ' ') + "\r\n"), std::string::npos);
}

TEST_F(ReportFilesTest, SessionRowFiguresAndForms) {
    SessionCounters counters;
    counters.seconds = 3600;
    counters.packets = 1234567;
    CSessionReportRow row;
    row.Fill(counters);
    EXPECT_EQ(row.Field(0), "3,600");
    EXPECT_EQ(row.Field(1), "1,234,567");
    EXPECT_EQ(row.Field(7), "342.94");
    const std::string tab = row.Line(kReportFormatTab);
    EXPECT_EQ(tab.rfind("3,600\t1,234,567\t342.94\t0\t0.00\t", 0), 0u);
    EXPECT_EQ(tab.back(), '\n');
    EXPECT_EQ(std::count(tab.begin(), tab.end(), '\t'), 27);
    const std::string text = row.Line(kReportFormatText);
    EXPECT_EQ(text.size(), 27u * 15 + 2);
    const std::string html = row.Line(kReportFormatHtml);
    EXPECT_EQ(html.rfind("<tr>\r\n", 0), 0u);
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));
    EXPECT_EQ(row.Line(7), "");
    CSessionReportRow empty;
    empty.Fill(SessionCounters{});
    EXPECT_EQ(empty.Line(kReportFormatTab), std::string(27, '\t') + "\n");
}

TEST_F(ReportFilesTest, RollsOverBySizeIntoTheNextNumberedFile) {
    manager.SetReportFormat(ReportKind::Cdr, kReportFormatText);
    manager.SetReportSizeConstraint(ReportKind::Cdr, 1);
    ASSERT_TRUE(OpenAndWait(ReportKind::Cdr));
    const std::string line(600000, 'x');
    manager.QueueReportLineForTest(ReportKind::Cdr, line);
    manager.QueueReportLineForTest(ReportKind::Cdr, line); // past 1000000 bytes
    manager.QueueReportLineForTest(ReportKind::Cdr, "after\r\n");
    manager.QueueCloseReport(ReportKind::Cdr);
    ASSERT_TRUE(testkit::WaitUntil(
        [&] { return testkit::FileEndsWith(folder / "CDR.001.txt", "after\r\n" + kTextTrailer); }));
    EXPECT_TRUE(testkit::FileEndsWith(folder / "CDR.txt", line + line + kTextTrailer));
    EXPECT_EQ(ReportFiles(), (std::vector<std::string>{"CDR.001.txt", "CDR.txt"}));
}

TEST_F(ReportFilesTest, SizeLimitCountsMegabytesOfOneMillionBytes) {
    manager.SetReportFormat(ReportKind::Cdr, kReportFormatTab);
    manager.SetReportSizeConstraint(ReportKind::Cdr, 1);
    ASSERT_TRUE(OpenAndWait(ReportKind::Cdr));
    // Exactly 1,000,000 bytes of rows stay in the file; one more byte rolls it over, long
    // before 1,048,576.
    const std::string half(500000, 'x');
    manager.QueueReportLineForTest(ReportKind::Cdr, half);
    manager.QueueReportLineForTest(ReportKind::Cdr, half);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(ReportFiles(), (std::vector<std::string>{"CDR.txt"}));
    manager.QueueReportLineForTest(ReportKind::Cdr, "y");
    manager.QueueReportLineForTest(ReportKind::Cdr, "next\n");
    ASSERT_TRUE(Drain());
    EXPECT_EQ(ReportFiles(), (std::vector<std::string>{"CDR.001.txt", "CDR.txt"}));
    EXPECT_TRUE(testkit::FileEndsWith(folder / "CDR.txt", half + half + "y"));
    EXPECT_TRUE(testkit::FileEndsWith(folder / "CDR.001.txt", "Call/Conf ID\nnext\n"));
}

TEST_F(ReportFilesTest, RestartArmsTheTimerOfAClosedReport) {
    manager.SetReportFormat(ReportKind::Cdr, kReportFormatText);
    manager.SetReportConstraint(ReportKind::Cdr, kReportByPeriod);
    manager.SetReportPeriodConstraint(ReportKind::Cdr, 600000);
    ASSERT_FALSE(manager.IsReportOpen(ReportKind::Cdr));
    manager.QueueRestartReportTimer(ReportKind::Cdr);
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(manager.HasReportTimerForTest(ReportKind::Cdr));
    // Its expiry queues a close, which finds nothing to close, and an open.
    clock.Advance(600000ms);
    ASSERT_TRUE(testkit::WaitUntil([&] { return manager.IsReportOpen(ReportKind::Cdr); }));
    ASSERT_TRUE(Drain());
    EXPECT_EQ(log.Count("CDR File Already Closed"), 1);
    EXPECT_EQ(ReportFiles(), (std::vector<std::string>{"CDR.txt"}));
    EXPECT_TRUE(manager.HasReportTimerForTest(ReportKind::Cdr));
    manager.CancelReportTimer(ReportKind::Cdr);
    manager.QueueCloseReport(ReportKind::Cdr);
    ASSERT_TRUE(Drain());
}

TEST_F(ReportFilesTest, RollsOverByPeriodNoSoonerThanFiveMinutes) {
    manager.SetReportFormat(ReportKind::CallSummary, kReportFormatText);
    manager.SetReportConstraint(ReportKind::CallSummary, kReportByPeriod);
    manager.SetReportPeriodConstraint(ReportKind::CallSummary, 60000);
    ASSERT_TRUE(OpenAndWait(ReportKind::CallSummary));
    ASSERT_TRUE(manager.HasReportTimerForTest(ReportKind::CallSummary));
    clock.Advance(299999ms);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(ReportFiles(), (std::vector<std::string>{"CallSummary.txt"}));
    clock.Advance(1ms);
    ASSERT_TRUE(testkit::WaitUntil([&] {
        return testkit::FileEndsWith(folder / "CallSummary.txt", kTextTrailer) &&
               manager.IsReportOpen(ReportKind::CallSummary) &&
               manager.HasReportTimerForTest(ReportKind::CallSummary);
    }));
    EXPECT_EQ(manager.GetReportCurrentFileName(ReportKind::CallSummary),
              (folder / "CallSummary.001.txt").string());
    // The reopened file has its own one-shot timer.
    clock.Advance(300000ms);
    ASSERT_TRUE(testkit::WaitUntil([&] { return fs::exists(folder / "CallSummary.002.txt"); }));
    manager.QueueCloseReport(ReportKind::CallSummary);
    ASSERT_TRUE(Drain());
    EXPECT_FALSE(manager.HasReportTimerForTest(ReportKind::CallSummary));
}

TEST_F(ReportFilesTest, CancelledTimerPostsNoReopenBehindTheClose) {
    manager.SetReportConstraint(ReportKind::CallSummary, kReportByPeriod);
    ASSERT_TRUE(OpenAndWait(ReportKind::CallSummary));
    manager.CancelReportTimer(ReportKind::CallSummary);
    manager.QueueCloseReport(ReportKind::CallSummary);
    clock.Advance(3600000ms);
    ASSERT_TRUE(Drain());
    EXPECT_FALSE(manager.IsReportOpen(ReportKind::CallSummary));
    EXPECT_EQ(ReportFiles(), (std::vector<std::string>{"CallSummary.txt"}));
}

TEST_F(ReportFilesTest, TimeOfDayDueTimes) {
    struct Case {
        int timeOfDay;
        int now;
        int64_t due;
    };
    const Case cases[] = {
        {300000, 240000, 60000},                          // 00:05 seen at 00:04
        {300000, 21600000, 86400000 - 21600000 + 300000}, // at 06:00: 18 h 5 min
        {0, 3600000, 86400000 - 3600000},                 // midnight
        {300000, 300000, 86400000},                       // exactly then: one day later
    };
    for (const Case& c : cases)
        EXPECT_EQ(CReportManager::TimeOfDayDue(c.timeOfDay, c.now), c.due)
            << c.timeOfDay << " at " << c.now;
}

TEST_F(ReportFilesTest, TimeOfDayTimerFiresAtTheTimeAndThenDaily) {
    // The fixed local time is 23:01:02; roll over at 23:02:02.
    manager.SetReportConstraint(ReportKind::ErrorSummary, kReportByTimeOfDay);
    manager.SetReportTimeConstraint(ReportKind::ErrorSummary, 23 * 3600000 + 2 * 60000 + 2000);
    ASSERT_TRUE(OpenAndWait(ReportKind::ErrorSummary));
    clock.Advance(59999ms);
    ASSERT_TRUE(Drain());
    EXPECT_FALSE(fs::exists(folder / "ErrorSummary.001.txt"));
    clock.Advance(1ms);
    ASSERT_TRUE(testkit::WaitUntil([&] { return fs::exists(folder / "ErrorSummary.001.txt"); }));
}

TEST_F(ReportFilesTest, NoFileWhenTheAllowanceIsUsedUpOrDiskWritesStopped) {
    SetMaxFileCount(1);
    SetCreatedFileCount(1);
    ASSERT_TRUE(OpenAndWait(ReportKind::CallSummary));
    EXPECT_FALSE(manager.IsReportOpen(ReportKind::CallSummary));
    SetMaxFileCount(10000);
    SetCreatedFileCount(0);
    DiskWritesStopped.store(true);
    ASSERT_TRUE(OpenAndWait(ReportKind::CallSummary));
    EXPECT_FALSE(manager.IsReportOpen(ReportKind::CallSummary));
    EXPECT_EQ(manager.WriteSessionReportRow(), 0);
    EXPECT_TRUE(ReportFiles().empty());
}

TEST_F(ReportFilesTest, BareNamesAreWrittenInTheReportFolder) {
    manager.SetReportFileName(ReportKind::AlarmSummary, "Alarms.txt");
    ASSERT_TRUE(OpenAndWait(ReportKind::AlarmSummary));
    EXPECT_EQ(manager.GetReportCurrentFileName(ReportKind::AlarmSummary),
              (folder / "Alarms.txt").string());
    EXPECT_TRUE(fs::exists(folder / "Alarms.txt"));
}

TEST_F(ReportFilesTest, MissingFolderOfAConfiguredNameIsABadPath) {
    manager.SetReportFileName(ReportKind::WatchSummary, (dir / "absent" / "Watch.txt").string());
    ASSERT_TRUE(OpenAndWait(ReportKind::WatchSummary));
    EXPECT_FALSE(manager.IsReportOpen(ReportKind::WatchSummary));
    EXPECT_EQ(log.Count("Reports : Bad Path In Watch Summary Report FileName"), 1);
    // Rows of a kind without a file are dropped quietly.
    manager.QueueReportLineForTest(ReportKind::WatchSummary, "dropped\n");
    ASSERT_TRUE(Drain());
}

TEST_F(ReportFilesTest, ReportFolderThatCannotBeMadeIsLogged) {
    { std::ofstream blocker(dir / "blocker"); }
    manager.SetReportBaseFolder((dir / "blocker").string());
    ASSERT_TRUE(OpenAndWait(ReportKind::AlertSummary));
    EXPECT_FALSE(manager.IsReportOpen(ReportKind::AlertSummary));
    EXPECT_EQ(log.Count("cannot be created"), 1);
    EXPECT_EQ(log.Count("Reports : Bad Path In Alert Summary Report FileName"), 1);
}

TEST_F(ReportFilesTest, NameThatCannotBeCreatedMovesToTheNextNumber) {
    fs::create_directories(folder / "CallSummary.txt");
    manager.SetReportFormat(ReportKind::CallSummary, kReportFormatText);
    ASSERT_TRUE(OpenAndWait(ReportKind::CallSummary));
    EXPECT_TRUE(manager.IsReportOpen(ReportKind::CallSummary));
    EXPECT_EQ(manager.GetReportCurrentFileName(ReportKind::CallSummary),
              (folder / "CallSummary.001").string());
}

TEST_F(ReportFilesTest, UniqueNamesNeverReplaceAnExistingFile) {
    manager.SetEnsureUniqueFileNames(true);
    fs::create_directories(folder);
    const fs::path taken =
        folder / (std::string("CallSummary") + testkit::kFixedNameStamp + ".txt");
    {
        std::ofstream earlier(taken);
        earlier << "earlier series";
    }
    ASSERT_TRUE(OpenAndWait(ReportKind::CallSummary));
    EXPECT_EQ(testkit::ReadFile(taken), "earlier series");
    EXPECT_EQ(manager.GetReportCurrentFileName(ReportKind::CallSummary),
              (folder / (std::string("CallSummary") + testkit::kFixedNameStamp + ".001")).string());
}

TEST_F(ReportFilesTest, WriteErrorsAreLoggedOncePerFile) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    manager.SetReportFileName(ReportKind::Cdr, "/dev/full");
    manager.SetReportFormat(ReportKind::Cdr, kReportFormatText);
    ASSERT_TRUE(OpenAndWait(ReportKind::Cdr));
    ASSERT_TRUE(manager.IsReportOpen(ReportKind::Cdr));
    manager.QueueReportLineForTest(ReportKind::Cdr, "lost\r\n");
    manager.QueueReportLineForTest(ReportKind::Cdr, "lost\r\n");
    manager.QueueCloseReport(ReportKind::Cdr);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(log.Count("Reports: Error Writing The CDR File /dev/full"), 1);
    EXPECT_FALSE(manager.IsReportOpen(ReportKind::Cdr));
}

TEST_F(ReportFilesTest, LineItemsOfEitherSubIndexReachTheKind) {
    manager.SetReportFormat(ReportKind::Cdr, kReportFormatTab);
    ASSERT_TRUE(OpenAndWait(ReportKind::Cdr));
    g_ActionQueue.Put(
        std::make_unique<CActionItem>(CActionItem::kWriteReportLine, &manager, 36, "peer id\n"));
    g_ActionQueue.Put(
        std::make_unique<CActionItem>(CActionItem::kWriteReportLine, &manager, 10, "local id\n"));
    manager.QueueCloseReport(ReportKind::Cdr);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(testkit::ReadFile(folder / "CDR.txt"),
              "Status\tEnd Time\tStart Time\tDuration\tProtocol\tSource ID/E.164\tSource "
              "Address\tDest. ID/E.164\tDest. Address\tProxy/GK Address\tCall/Conf ID\n"
              "peer id\nlocal id\n");
}

TEST_F(ReportFilesTest, RestartTakesTheNewRuleWithoutReopening) {
    manager.SetReportFormat(ReportKind::CallSummary, kReportFormatText);
    ASSERT_TRUE(OpenAndWait(ReportKind::CallSummary));
    EXPECT_FALSE(manager.HasReportTimerForTest(ReportKind::CallSummary));
    manager.SetReportConstraint(ReportKind::CallSummary, kReportByPeriod);
    manager.SetReportFormat(ReportKind::CallSummary, kReportFormatHtml);
    manager.QueueRestartReportTimer(ReportKind::CallSummary);
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(manager.HasReportTimerForTest(ReportKind::CallSummary));
    EXPECT_EQ(manager.GetActiveReportConstraintForTest(ReportKind::CallSummary), kReportByPeriod);
    EXPECT_EQ(manager.GetActiveReportFormatForTest(ReportKind::CallSummary), kReportFormatText);
    EXPECT_EQ(ReportFiles(), (std::vector<std::string>{"CallSummary.txt"}));
}

TEST_F(ReportFilesTest, DestroyedManagerConcludesItsOpenFiles) {
    auto local = std::make_unique<CReportManager>(CReportManager::kLocalMode, clock,
                                                  (dir / "other").string());
    local->SetLocalTimeSource(&testkit::FixedReportTime);
    local->SetReportFormat(ReportKind::Cdr, kReportFormatText);
    local->SetReportFormat(ReportKind::CallSummary, kReportFormatText);
    local->SetReportConstraint(ReportKind::CallSummary, kReportByPeriod);
    ASSERT_EQ(local->Open(ReportKind::Cdr), 1);
    ASSERT_EQ(local->Open(ReportKind::CallSummary), 1);
    local.reset();
    EXPECT_TRUE(testkit::FileEndsWith(dir / "other" / "Reports" / "CDR.txt", kTextTrailer));
    EXPECT_TRUE(testkit::FileEndsWith(dir / "other" / "Reports" / "CallSummary.txt", kTextTrailer));
}

TEST(ReportSettingsApplyTest, ChangesPostWhatMakesTheFilesFollow) {
    testkit::TempDir dir;
    testkit::ScopedLogCapture log{LOG_TRACE};
    CReportManager manager(CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string());
    testkit::ResetReportManager(manager, dir.Path());
    g_ActionQueue.Start();
    g_ActionQueue.Flush();
    // Open before: Call, Error, Watch, Session, Endpoint. Closed: Alert, CDR.
    for (ReportKind kind :
         {ReportKind::CallSummary, ReportKind::ErrorSummary, ReportKind::WatchSummary,
          ReportKind::SessionSummary, ReportKind::EndpointSummary, ReportKind::AlertSummary,
          ReportKind::Cdr}) {
        manager.SetReportEnabled(kind, true);
        if (kind != ReportKind::AlertSummary && kind != ReportKind::Cdr) {
            ASSERT_EQ(manager.Open(kind), 1);
        }
    }
    const ReportSettingsSnapshot before = manager.TakeSettingsSnapshot();
    manager.SetReportFileName(ReportKind::CallSummary, "Calls.txt");       // close, reset, open
    manager.SetReportFormat(ReportKind::ErrorSummary, kReportFormatHtml);  // the same
    manager.SetReportSizeConstraint(ReportKind::WatchSummary, 20);         // nothing
    manager.SetReportPeriodConstraint(ReportKind::SessionSummary, 600000); // restart
    manager.SetReportEnabled(ReportKind::EndpointSummary, false);          // close, reset
    // Alert stays enabled and closed: opened; CDR is disabled and closed: nothing.
    manager.SetReportEnabled(ReportKind::Cdr, false);

    auto types = [] {
        std::vector<int> codes;
        for (const auto& item : g_ActionQueue.TakeAll())
            codes.push_back(item->GetType());
        return codes;
    };
    manager.ApplySettingsChanges(before, false);
    EXPECT_EQ(types(), (std::vector<int>{20, 46}));
    manager.ApplySettingsChanges(before, true);
    EXPECT_EQ(types(), (std::vector<int>{14, 40, 0, 15, 41, 1, 30, 4, 20, 46}));
    for (ReportKind kind : kAllReportKinds) {
        if (manager.IsReportOpen(kind))
            manager.CloseReport(kind);
    }
}

TEST(ReportRowsTest, RowsTakeTheFormOfTheFileTheyGoIntoAndStopWithDiskWrites) {
    testkit::TempDir dir;
    CReportManager manager(CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string());
    testkit::ResetReportManager(manager, dir.Path());
    g_ActionQueue.Start();
    g_ActionQueue.Flush();
    std::vector<int> forms;
    auto build = [&forms](int format) {
        forms.push_back(format);
        return format == kReportFormatHtml ? std::string("<tr></tr>\r\n") : std::string();
    };
    // The open waits in the queue when the row comes: the row is formed in the open's form all
    // the same, when its turn comes.
    manager.SetReportFormat(ReportKind::Cdr, kReportFormatHtml);
    manager.QueueOpenReport(ReportKind::Cdr);
    EXPECT_EQ(manager.GetActiveReportFormatForTest(ReportKind::Cdr), kReportFormatTab);
    EXPECT_EQ(manager.QueueReportRow(ReportKind::Cdr, build), 1);
    EXPECT_EQ(manager.QueueReportRow(ReportKind::CallSummary, build), 1); // no file: not formed
    DiskWritesStopped.store(true);
    EXPECT_EQ(manager.QueueReportRow(ReportKind::Cdr, build), 0);
    DiskWritesStopped.store(false);
    EXPECT_TRUE(forms.empty());
    auto items = g_ActionQueue.TakeAll();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]->GetType(), CActionItem::kWriteReportLine);
    EXPECT_EQ(items[1]->GetSubCode(), 10);
    for (const auto& item : items)
        EXPECT_TRUE(HandleActionItem(item.get()));
    EXPECT_EQ(forms, (std::vector<int>{kReportFormatHtml}));
    manager.CloseReport(ReportKind::Cdr);
    const std::string cdr = testkit::ReadFile(dir / "Reports" / "CDR.htm");
    EXPECT_NE(cdr.find("</tr>\r\n<tr></tr>\r\n</table>"), std::string::npos) << cdr;
}

TEST(ReportTimerCallbackTest, TimerIdsNameTheirManagerAndKind) {
    testkit::ScopedLogCapture log{LOG_TRACE};
    g_ActionQueue.Start();
    g_ActionQueue.Flush();
    ReportTimerCallback(0);
    ReportTimerCallback(31);
    ReportTimerCallback(30);
    for (int unknown : {11, 12, 13, 20, 29})
        ReportTimerCallback(unknown);
    auto items = g_ActionQueue.TakeAll();
    ASSERT_EQ(items.size(), 6u);
    struct Expected {
        int type;
        CReportManager* manager;
        int value;
    };
    const Expected expected[] = {
        {14, &g_LocalReports, 0}, {0, &g_LocalReports, 1},  {17, &g_PeerReports, 0},
        {3, &g_PeerReports, 1},   {25, &g_LocalReports, 0}, {11, &g_LocalReports, 1},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->GetType(), expected[i].type) << i;
        EXPECT_EQ(items[i]->GetReportManager(), expected[i].manager) << i;
        EXPECT_EQ(items[i]->GetValue(), expected[i].value) << i;
    }
    EXPECT_EQ(log.Count("Reports Debug - Entered Open Unknown Summary Report"), 5);
}

} // namespace
