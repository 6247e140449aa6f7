// The report steps of an analyzer run: the call-trace and overwrite questions, the opens queued
// at start and the closes, last session row and name resets queued at stop, carried out by the
// real Queue Writer thread on real files.
#include "calls/Endpoint.h"
#include "capture/NetworkStatistics.h"
#include "capture/PacketAnalyzer.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "platform/StrFormat.h"
#include "platform/TimerQueue.h"
#include "platform/UserPrompt.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "reports/ReportRollupSink.h"
#include "shell/AppGlobals.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/FreePortRange.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/LoopbackReceiver.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kTextTrailer = std::string("\r\nConcluded: ") + testkit::kFixedStamp + "\r\n";

const char* kCallTraceQuestion =
    "You currently have the call trace report selected.  When running on a busy network "
    "segment, this report will produce a large volume of detailed information on each call.  "
    "This can cause significant disk space usage and performance degradation.\n\nAre you sure "
    "you want to run with this feature enabled?";

class ReportRunTest : public ::testing::Test {
protected:
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_TRACE};
    testkit::TempDir dir;
    testkit::ScopedQueueWriter writer;
    CVantoraDoc doc;
    fs::path folder;
    // The port a live session captures, this test's own while it runs.
    testkit::FreePortRange livePort{1};

    void SetUp() override {
        ASSERT_TRUE(writer.Started());
        Configuration.SetDefaults();
        ResetLayerStatistics();
        SetMaxFileCount(10000);
        SetCreatedFileCount(0);
        testkit::ResetReportManager(g_LocalReports, dir.Path());
        folder = dir.Path() / "Reports";
        g_ReplayMode.store(true);
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        testkit::DrainActionQueue();
        g_ReplayMode.store(false);
    }

    // A live run on loopback that captures only UDP to `port`, its session rows timed by `clock`.
    void PrepareLiveSession(int port, ManualClock& clock) {
        ASSERT_GT(port, 0);
        g_ReplayMode.store(false);
        Configuration.Load(std::string(), 1, dir.Path().string());
        Configuration.ClearNetworkAdapters();
        Configuration.AddNetworkAdapter("lo");
        Configuration.SetPacketFilter("udp port " + std::to_string(port));
        CaptureMode = CAPTURE_MODE_ANALYZE;
        doc.SetSessionReportClock(clock);
        g_LocalReports.SetOverwritePrompt(false);
    }

    void Enable(std::initializer_list<ReportKind> kinds, int format = kReportFormatText) {
        for (ReportKind kind : kinds) {
            g_LocalReports.SetReportEnabled(kind, true);
            g_LocalReports.SetReportFormat(kind, format);
        }
    }
    void RunOnce() {
        g_ReplayMode.store(true);
        ASSERT_EQ(doc.StartAnalyzer(), 1);
        doc.StopAnalyzer();
        ASSERT_TRUE(testkit::DrainActionQueue());
    }
    // The action codes the Queue Writer thread carried out, in order, without the drain marks.
    std::vector<int> HandledActions() const {
        std::vector<int> codes;
        for (const std::string& line : log.Texts()) {
            const std::string prefix = "@ HandleActionItem: Entering with action type ";
            const size_t at = line.find(prefix);
            if (at != std::string::npos)
                codes.push_back(std::atoi(line.c_str() + at + prefix.size()));
        }
        // The drain mark of each RunOnce is a reset (40) that no report asked for.
        return codes;
    }
    static void Touch(const fs::path& path, const std::string& content = "earlier") {
        fs::create_directories(path.parent_path());
        std::ofstream out(path);
        out << content;
    }
};

TEST_F(ReportRunTest, StartQueuesOpensAndStopQueuesClosesInTheirOrder) {
    g_LocalReports.SetOverwritePrompt(false);
    Enable({ReportKind::CallSummary, ReportKind::ErrorSummary, ReportKind::SessionSummary,
            ReportKind::EndpointSummary, ReportKind::RogueAudioSummary, ReportKind::RtcpXrSummary,
            ReportKind::Cdr, ReportKind::QosCompareSummary});
    RunOnce();
    const std::vector<int> expected = {
        0,  1,  3,  7,  10, 9,  // opens: Call, Error, Session, Rogue Audio, CDR, RTCP XR
        14, 40, 15, 41,         // Call and Error close, reset
        13, 17, 43,             // last session row, close, reset
        21, 47, 23, 49, 24, 50, // Rogue Audio, RTCP XR, CDR
        40};                    // the drain mark
    EXPECT_EQ(HandledActions(), expected);
    EXPECT_EQ(log.Count("Overwriting Summary Reports"), 1);
    EXPECT_EQ(log.Count("Already Closed"), 0);

    const std::vector<std::string> texts = log.Texts();
    const auto find = [&](const std::string& part) {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(part) != std::string::npos)
                return i;
        return texts.size();
    };
    EXPECT_LT(find("All Timers Stopped"), find("All Reports Closed"));
    EXPECT_LT(find("All Reports Closed"), find("StopAnalyzer: Done."));

    for (const char* name : {"CallSummary.txt", "ErrorSummary.txt", "SessionSummary.txt",
                             "RogueAudioSummary.txt", "RTCPXRSummary.txt", "CDR.txt"})
        EXPECT_TRUE(testkit::FileEndsWith(folder / name, kTextTrailer)) << name;
    EXPECT_FALSE(fs::exists(folder / "EndpointSummary.txt"));
    EXPECT_FALSE(fs::exists(folder / "QoSCompareSummary.txt"));
    for (ReportKind kind : kAllReportKinds)
        EXPECT_EQ(g_LocalReports.GetNameCounter(kind), 0);
}

TEST_F(ReportRunTest, WithoutNameResetTheNextRunContinuesTheSeries) {
    g_LocalReports.SetOverwritePrompt(false);
    g_LocalReports.SetResetFileNames(false);
    Enable({ReportKind::CallSummary});
    RunOnce();
    RunOnce();
    EXPECT_TRUE(testkit::FileEndsWith(folder / "CallSummary.txt", kTextTrailer));
    EXPECT_TRUE(testkit::FileEndsWith(folder / "CallSummary.001.txt", kTextTrailer));
    // The stop of a run with the reset on starts the next run's series afresh.
    g_LocalReports.SetResetFileNames(true);
    RunOnce();
    EXPECT_TRUE(testkit::FileEndsWith(folder / "CallSummary.002.txt", kTextTrailer));
    EXPECT_EQ(g_LocalReports.GetNameCounter(ReportKind::CallSummary), 0);
    RunOnce();
    EXPECT_FALSE(fs::exists(folder / "CallSummary.003.txt"));
}

TEST_F(ReportRunTest, OverwriteQuestionNamesTheExistingFiles) {
    const std::string call = (folder / "CallSummary.txt").string();
    const std::string session = (folder / "SessionSummary.txt").string();
    const std::string alarm = (folder / "AlarmSummary.txt").string();
    struct Case {
        std::vector<std::string> existing;
        std::string text;
    };
    const Case cases[] = {
        {{call},
         "The following selected report already exists:\n" + call +
             "\nDo you want to overwrite this report?"},
        {{call, session, alarm},
         "The following selected reports already exist:\n" + call + "\n" + session + "\n" + alarm +
             "\nDo you want to overwrite the existing reports?"},
    };
    Enable({ReportKind::CallSummary, ReportKind::SessionSummary, ReportKind::AlarmSummary,
            ReportKind::Cdr});
    for (const Case& c : cases) {
        for (const std::string& name : c.existing)
            Touch(name);
        const size_t asked = prompter->Requests().size();
        prompter->Script({PromptAnswer::No});
        EXPECT_EQ(doc.StartAnalyzer(), 0);
        EXPECT_FALSE(doc.IsRunning());
        ASSERT_EQ(prompter->Requests().size(), asked + 1);
        const PromptRequest request = prompter->Requests().back();
        EXPECT_EQ(request.text, c.text);
        EXPECT_EQ(request.caption, "Please Confirm");
        EXPECT_EQ(request.buttons, PromptButtons::YesNo);
    }
    // "No" left every file alone and opened nothing.
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_EQ(testkit::ReadFile(call), "earlier");
    EXPECT_FALSE(fs::exists(folder / "CDR.txt"));

    prompter->Script({PromptAnswer::Yes});
    ASSERT_EQ(doc.StartAnalyzer(), 1);
    doc.StopAnalyzer();
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_TRUE(testkit::FileEndsWith(call, kTextTrailer));
}

// The question names the files a start would replace: an HTML report's is its ".htm" file, and
// the ".txt" file of an earlier run in text form is no file of this run.
TEST_F(ReportRunTest, OverwriteQuestionNamesTheFileOfTheChosenForm) {
    const fs::path text = folder / "CallSummary.txt";
    const fs::path html = folder / "CallSummary.htm";
    Enable({ReportKind::CallSummary}, kReportFormatHtml);
    Touch(text);
    RunOnce();
    EXPECT_TRUE(prompter->Requests().empty());
    EXPECT_EQ(testkit::ReadFile(text), "earlier");
    EXPECT_NE(testkit::ReadFile(html).find("</html>"), std::string::npos);

    prompter->Script({PromptAnswer::No});
    g_ReplayMode.store(true);
    EXPECT_EQ(doc.StartAnalyzer(), 0);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests().back().text, "The following selected report already exists:\n" +
                                                    html.string() +
                                                    "\nDo you want to overwrite this report?");
}

TEST_F(ReportRunTest, NoOverwriteQuestionWhenQuietUniqueOrSwitchedOff) {
    Enable({ReportKind::CallSummary});
    Touch(folder / "CallSummary.txt");
    UserPrompt::SetQuiet(true);
    RunOnce();
    UserPrompt::SetQuiet(false);
    g_LocalReports.SetEnsureUniqueFileNames(true);
    RunOnce();
    g_LocalReports.SetEnsureUniqueFileNames(false);
    g_LocalReports.SetOverwritePrompt(false);
    RunOnce();
    EXPECT_TRUE(prompter->Requests().empty());
    EXPECT_EQ(log.Count("Overwriting Summary Reports"), 3);
}

TEST_F(ReportRunTest, CallTraceQuestionAndItsWarning) {
    g_LocalReports.SetCallTrace(true);
    prompter->Script({PromptAnswer::No});
    g_ReplayMode.store(true);
    EXPECT_EQ(doc.StartAnalyzer(), 0);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, kCallTraceQuestion);
    EXPECT_EQ(prompter->Requests()[0].caption, "Please Confirm");
    EXPECT_EQ(log.Count("You currently have the call trace report selected. When running"), 1);

    prompter->Script({PromptAnswer::Yes});
    EXPECT_EQ(doc.StartAnalyzer(), 1);
    doc.StopAnalyzer();

    UserPrompt::SetQuiet(true);
    g_ReplayMode.store(true); // the stop ended the replay
    EXPECT_EQ(doc.StartAnalyzer(), 1);
    UserPrompt::SetQuiet(false);
    EXPECT_EQ(prompter->Requests().size(), 2u);
    EXPECT_EQ(log.Count("You currently have the call trace report selected. When running"), 3);
}

TEST_F(ReportRunTest, LiveRunWritesASessionRowEveryIntervalAndALastOneAtStop) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "no capture permission on lo";
    ManualClock clock;
    PrepareLiveSession(livePort.First(), clock);
    Enable({ReportKind::SessionSummary});

    ASSERT_EQ(doc.StartAnalyzer(), 1);
    EXPECT_EQ(log.Count("SessionReportTimer: Session summary statistics will be dumped every 60 "
                        "seconds."),
              1);
    clock.Advance(60s);
    clock.Advance(60s);
    doc.StopAnalyzer();
    ASSERT_TRUE(testkit::DrainActionQueue());

    const fs::path file = folder / "SessionSummary.txt";
    ASSERT_TRUE(testkit::FileEndsWith(file, kTextTrailer));
    std::istringstream lines(testkit::ReadFile(file));
    int wide = 0;
    for (std::string line; std::getline(lines, line);)
        wide += line.size() == 27 * 15 + 1 ? 1 : 0; // 27 columns and the CR
    EXPECT_EQ(wide, 4 + 3);                         // four heading lines, three rows
}

// The Endpoint Summary lives across runs: opened by the program's start, left alone by a run's
// start and stop (no second head, no trailer) and by its overwrite question, and closed by the
// program's close with a row for every listed endpoint, written before the close returns.
class EndpointReportRunTest : public ReportRunTest {
protected:
    void SetUp() override {
        ReportRunTest::SetUp();
        InstallReportRows();
        Configuration.SetMaxEndpoints(5000);
        Enable({ReportKind::EndpointSummary});
        file = folder / "EndpointSummary.txt";
    }
    void TearDown() override {
        for (const auto& endpoint : EndpointList().GetOrder())
            EndpointList().Remove(endpoint->GetKey());
        g_QuietMode.store(false);
        ReportRunTest::TearDown();
    }
    // Lists `count` endpoints "ep0000", "ep0001", ...
    static void ListEndpoints(int count) {
        for (int i = 0; i < count; ++i) {
            auto endpoint = std::make_shared<CEndpoint>(1355612462);
            endpoint->SetID(StrFormat("ep%04d", i));
            endpoint->SetAddress("192.0.2.9");
            ASSERT_EQ(EndpointList().Add(endpoint->GetID(), endpoint, nullptr), 1);
        }
    }
    int Rows() const { return Count(testkit::ReadFile(file), "192.0.2.9"); }
    static int Count(const std::string& text, const std::string& part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    fs::path file;
};

TEST_F(EndpointReportRunTest, RunsLeaveTheFileOpenAndTheCloseWritesEveryEndpointFirst) {
    doc.OpenEndpointReport();
    ASSERT_TRUE(testkit::DrainActionQueue());
    ASSERT_TRUE(g_LocalReports.IsEndpointReportOpen());
    // Its own file is no report the run would overwrite: no question.
    RunOnce();
    RunOnce();
    EXPECT_TRUE(prompter->Requests().empty());
    EXPECT_TRUE(g_LocalReports.IsEndpointReportOpen());
    const std::string afterRuns = testkit::ReadFile(file);
    EXPECT_EQ(Count(afterRuns, "Vantora Endpoint Summary Report"), 1);
    EXPECT_EQ(Count(afterRuns, "Concluded: "), 0);

    // Many rows at the close: all of them reach the file, before its trailer, by the time the
    // close returns.
    ListEndpoints(3000);
    doc.CloseEndpointReport();
    EXPECT_FALSE(g_LocalReports.IsEndpointReportOpen());
    EXPECT_EQ(Rows(), 3000);
    EXPECT_TRUE(testkit::FileEndsWith(file, kTextTrailer));
    const std::string closed = testkit::ReadFile(file);
    EXPECT_LT(closed.find("ep0000 "), closed.find("ep2999 "));
}

TEST_F(EndpointReportRunTest, QuietCloseEndsTheFileWithoutRows) {
    g_QuietMode.store(true);
    doc.OpenEndpointReport();
    ASSERT_TRUE(testkit::DrainActionQueue());
    ListEndpoints(3);
    doc.CloseEndpointReport();
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(testkit::FileEndsWith(file, kTextTrailer));
    // Closed, it is not closed again.
    doc.CloseEndpointReport();
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_EQ(log.Count("Endpoint Summary File Already Closed"), 0);
}

TEST_F(EndpointReportRunTest, StartUpOpensOnlyASelectedAndClosedFile) {
    g_LocalReports.SetReportEnabled(ReportKind::EndpointSummary, false);
    doc.OpenEndpointReport();
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_FALSE(fs::exists(file));
    g_LocalReports.SetReportEnabled(ReportKind::EndpointSummary, true);
    doc.OpenEndpointReport();
    ASSERT_TRUE(testkit::DrainActionQueue());
    doc.OpenEndpointReport();
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_EQ(Count(testkit::ReadFile(file), "Vantora Endpoint Summary Report"), 1);
    EXPECT_FALSE(fs::exists(folder / "EndpointSummary.001.txt"));
    doc.CloseEndpointReport();
}

// A live session counts its seconds from the run's start, in its timed rows as in its last one:
// a first frame that comes a while after the start does not begin the session anew.
TEST_F(ReportRunTest, LiveSessionRowsCountFromTheStartNotFromTheFirstFrame) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "no capture permission on lo";
    const int port = livePort.First();
    ManualClock clock;
    PrepareLiveSession(port, clock);
    Enable({ReportKind::SessionSummary}, kReportFormatTab);

    ASSERT_EQ(doc.StartAnalyzer(), 1);
    const int64_t start = g_SessionStartTime.load();
    // The first frame comes two whole seconds of the clock after the start.
    while (std::time(nullptr) < start + 2)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(testkit::SendLoopbackUdp(port, "first frame", 3));
    ASSERT_TRUE(testkit::WaitUntil([] { return NetPackets(NetRow::Processed) >= 3; }));
    EXPECT_EQ(g_SessionStartTime.load(), start);
    clock.Advance(60s);
    doc.StopAnalyzer();
    ASSERT_TRUE(testkit::DrainActionQueue());

    std::istringstream lines(testkit::ReadFile(folder / "SessionSummary.txt"));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream cellsOf(line);
        for (std::string cell; std::getline(cellsOf, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    ASSERT_EQ(rows.size(), 3u); // the head, the timed row, the last row
    int64_t before = 2;
    for (size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 27u) << r;
        ASSERT_FALSE(rows[r][0].empty()) << r;
        const int64_t seconds = std::stoll(rows[r][0]);
        const int64_t packets = std::stoll(rows[r][1]);
        EXPECT_GE(seconds, before) << r;
        EXPECT_GE(packets, 3) << r;
        EXPECT_EQ(rows[r][2],
                  StrFormat("%.2f", static_cast<double>(packets) / static_cast<double>(seconds)))
            << r;
        before = seconds;
    }
}

} // namespace
