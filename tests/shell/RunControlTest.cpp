// The document's run control: failed loads, native replay, flow control, active time, disk
// space, and the reset of the lists between runs.
#include "calls/AddressList.h"
#include "calls/DataConnection.h"
#include "calls/DataConnectionList.h"
#include "calls/SipCallList.h"
#include "capture/APOList.h"
#include "capture/CaptureFile.h"
#include "capture/LayerReports.h"
#include "capture/Loaders.h"
#include "capture/NetworkStatistics.h"
#include "capture/RecordingWriter.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "core/Queued_Object.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "platform/Thread.h"
#include "shell/GlobalObjects.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// An Ethernet frame with a minimal IPv4/UDP datagram between two documentation addresses.
std::vector<uint8_t> UdpFrame() {
    std::vector<uint8_t> frame(12, 0);
    const uint8_t rest[] = {0x08, 0x00,                                          // IPv4
                            0x45, 0,    0,    32,   0,   1,  0, 0, 64, 17, 0, 0, // header
                            192,  0,    2,    1,    192, 0,  2, 2,               // addresses
                            0x13, 0x88, 0x13, 0x89, 0,   12, 0, 0,               // UDP 5000 -> 5001
                            1,    2,    3,    4};
    frame.insert(frame.end(), std::begin(rest), std::end(rest));
    return frame;
}

class RunControlTest : public HeadlessRunTest {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetStopAnalyzerOnImportEOF(true);
        // No earlier trace: the replay asks no append question.
        ResetLayerStatistics();
    }
    void TearDown() override { doc.StopAnalyzer(true); }
};

TEST_F(RunControlTest, FailedLoadsShowTheirMessageAndLeaveTheProgramReady) {
    struct Case {
        bool native;
        std::vector<uint8_t> bytes; // empty with `missing`: no file at all
        bool missing;
        std::string caption;
        std::string textStart;
        // Why the file was turned away, as the system or libpcap says it; empty for none.
        std::string reason = {};
    };
    const std::string magic(NativeCaptureFile::kMagic);
    const std::vector<Case> cases = {
        {true, {}, true, "Open Failed", "Unable To Open Vantora Capture File\n'"},
        {true, std::vector<uint8_t>(magic.begin(), magic.end()), false, "Empty File", "'"},
        {true,
         {'n', 'o', 't', ' ', 'a', ' ', 'c', 'a', 'p', 't', 'u',
          'r', 'e', ' ', 'f', 'i', 'l', 'e', '!', '!', '!'},
         false,
         "Invalid File Format",
         "'"},
        {false,
         {},
         true,
         "Open Failed",
         "Unable To Open Ethereal Capture File\n'",
         "No such file or directory"},
        {false,
         {'n', 'o', 't', ' ', 'p', 'c', 'a', 'p'},
         false,
         "Open Failed",
         "Unable To Open File With libpcap.\n'",
         "unknown file format"},
        // A libpcap header cut off in the middle.
        {false,
         {0xd4, 0xc3, 0xb2, 0xa1, 2, 0, 4, 0, 0, 0},
         false,
         "Open Failed",
         "Unable To Open File With libpcap.\n'",
         "truncated dump file"},
    };
    int index = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.caption + (test.native ? " native" : " libpcap"));
        const auto path = dir / ("file" + std::to_string(index++));
        if (!test.missing)
            WriteBytes(path, test.bytes);
        sink->Clear();
        const size_t before = prompter->Requests().size();
        if (test.native)
            doc.ReplayCaptureFile(path.string(), nullptr);
        else
            doc.ImportCaptureFile(path.string(), nullptr);
        const auto requests = prompter->Requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().caption, test.caption);
        EXPECT_EQ(requests.back().text.rfind(test.textStart, 0), 0u) << requests.back().text;
        if (!test.reason.empty()) {
            // The box and the log say why, with the file's name.
            EXPECT_NE(requests.back().text.find(path.filename().string()), std::string::npos)
                << requests.back().text;
            EXPECT_NE(requests.back().text.find(test.reason), std::string::npos)
                << requests.back().text;
            EXPECT_GE(log.Occurrences(test.reason), 1) << test.reason;
        }
        EXPECT_EQ(sink->Count(UM_IMPORT_EOF), 1u);
        EXPECT_TRUE(doc.StopAnalyzer(false));
        EXPECT_FALSE(doc.IsRunning());
    }
    // The next run goes through.
    doc.ImportCaptureFile(testkit::SharedTestData("sipp__dtmf_2833_1.pcap").string(), nullptr);
    doc.StopAnalyzer(false);
    EXPECT_EQ(NetPackets(NetRow::UDP), 10);
}

TEST_F(RunControlTest, QuietModeNeverBlocksOnAFailedLoad) {
    UserPrompt::SetQuiet(true);
    doc.ImportCaptureFile((dir / "missing.pcap").string(), nullptr);
    EXPECT_EQ(sink->Count(UM_IMPORT_EOF), 1u);
    EXPECT_GE(log.Count("Unable To Open Ethereal Capture File"), 1);
    doc.StopAnalyzer(false);
    UserPrompt::SetQuiet(false);
}

TEST_F(RunControlTest, NativeReplayRunsEveryFrameAndSetsTheSessionTimes) {
    std::string magic(NativeCaptureFile::kMagic);
    std::vector<uint8_t> bytes(magic.begin(), magic.end());
    for (int i = 0; i < 5; ++i)
        NativeCaptureFile::AppendRecord(bytes, UdpFrame(), 1000000 + i, 0);
    const auto path = dir / "five.vora";
    WriteBytes(path, bytes);
    doc.ReplayCaptureFile(path.string(), nullptr);
    EXPECT_EQ(sink->Count(UM_REFRESH_VIEW) >= 1, true);
    EXPECT_EQ(sink->Count(UM_IMPORT_EOF), 1u);
    EXPECT_TRUE(doc.StopAnalyzer(false));
    EXPECT_EQ(NetPackets(NetRow::UDP), 5);
    EXPECT_EQ(doc.GetSessionStartTime(), 1000000);
    EXPECT_EQ(doc.GetSessionEndTime(), 1000004);
    EXPECT_EQ(log.Count("Stopping Analyzer... Active Time: 00:00:04"), 1);
    EXPECT_EQ(sink->Count(UM_ANALYZER_STARTED), 1u);
    EXPECT_EQ(sink->Count(UM_ANALYZER_STOPPED), 1u);
}

TEST_F(RunControlTest, KeepsRunningAfterTheFileWhenAskedTo) {
    Configuration.SetStopAnalyzerOnImportEOF(false);
    doc.ImportCaptureFile(testkit::SharedTestData("sipp__dtmf_2833_1.pcap").string(), nullptr);
    EXPECT_EQ(sink->Count(UM_IMPORT_EOF), 0u);
    EXPECT_EQ(sink->Count(UM_REFRESH_VIEW), 1u);
    EXPECT_TRUE(doc.IsRunning());
    EXPECT_EQ(log.Count(" pps"), 1);
    // The run's calls, registrations and rogue streams have their timer queue while it lasts.
    EXPECT_NE(CDataConnection::GetTimerQueue(), nullptr);
    EXPECT_TRUE(doc.StopAnalyzer(false));
    EXPECT_EQ(CDataConnection::GetTimerQueue(), nullptr);
}

TEST_F(RunControlTest, AppendQuestionAfterAReplayWithData) {
    doc.ImportCaptureFile(testkit::SharedTestData("sipp__dtmf_2833_1.pcap").string(), nullptr);
    doc.StopAnalyzer(false);
    RegisterViewConnectionLists();
    ActiveConnectionList().Add(std::make_shared<CDataConnection>());
    prompter->Script({PromptAnswer::Yes});
    doc.ImportCaptureFile(testkit::SharedTestData("sipp__dtmf_2833_1.pcap").string(), nullptr);
    doc.StopAnalyzer(false);
    ASSERT_FALSE(prompter->Requests().empty());
    EXPECT_EQ(prompter->Requests().back().caption, "Append Trace");
    EXPECT_TRUE(g_AppendTrace.load());
    EXPECT_EQ(ActiveConnectionList().GetCount(), 1u); // the first trace's lists were kept

    prompter->Script({PromptAnswer::No});
    g_ReplayMode = true;
    ASSERT_EQ(doc.StartAnalyzer(), 1);
    EXPECT_FALSE(g_AppendTrace.load());
    EXPECT_EQ(ActiveConnectionList().GetCount(), 0u);
}

TEST_F(RunControlTest, StopWhileStoppedOnlyRequestsTheStop) {
    g_StopRequested = false;
    EXPECT_FALSE(doc.StopAnalyzer(false));
    EXPECT_TRUE(g_StopRequested.load());
    EXPECT_EQ(log.Count("Stopping Session..."), 0);
}

TEST_F(RunControlTest, NoProtocolsAndNoAnswerDoesNotStart) {
    SwitchAllAnalysesOff();
    prompter->Script({PromptAnswer::No});
    g_ReplayMode = true;
    EXPECT_EQ(doc.StartAnalyzer(), 0);
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(prompter->Requests().back().caption, "Nothing to analyze");
    g_ReplayMode = false;
}

TEST(ActiveTimeTest, Formats) {
    EXPECT_EQ(FormatActiveTime(1), "00:00:01");
    EXPECT_EQ(FormatActiveTime(3723), "01:02:03");
    EXPECT_EQ(FormatActiveTime(86400 + 61), "1d: 00:01:01");
}

class FlowControlTest : public RunControlTest {
protected:
    void Fill(size_t count) {
        g_IPQueue.Start();
        while (g_IPQueue.GetCount() > count)
            g_IPQueue.Get(std::chrono::milliseconds(0));
        while (g_IPQueue.GetCount() < count)
            g_IPQueue.Put(std::make_unique<CQueued_Object>(std::span<const uint8_t>{}, 0, 0, 0));
    }
    void TearDown() override {
        g_IPQueue.Flush();
        doc.ResumeInputQueue();
        RunControlTest::TearDown();
    }
};

TEST_F(FlowControlTest, PausesAtTheHighMarkAfterFourRisesAndResumesBelowTheLowMark) {
    Configuration.SetMinQueue(32000);
    struct Tick {
        size_t count;
        bool changed;
        bool paused;
    };
    const Tick ticks[] = {
        {40000, false, false}, {300000, false, false}, {310000, false, false}, {320000, true, true},
        {200000, false, true}, {32000, false, true},   {31999, true, false},
    };
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(tick.count);
        Fill(tick.count);
        EXPECT_EQ(doc.CheckInputQueue(), tick.changed);
        EXPECT_EQ(g_InputPaused.load(), tick.paused);
    }
    EXPECT_EQ(log.Count("Input Queue: Pausing input queue. Checked = 4, Current count = 320000, "
                        "Last count = 310000, Times paused = 0"),
              1);
    EXPECT_EQ(log.Count("Input Queue: Resuming input queue. 320000 entries processed."), 1);
}

TEST(DiskSpaceTest, StopsEveryWriteBelowTheMinimumOnce) {
    testkit::ScopedLogCapture log;
    Configuration.SetDefaults();
    Configuration.SetMinDiskSpace(1000);
    EXPECT_FALSE(ApplyDiskSpace(5000, 10000, 5000));
    EXPECT_TRUE(MayCreateFile());
    EXPECT_TRUE(ApplyDiskSpace(999, 10000, 999));
    EXPECT_TRUE(ApplyDiskSpace(10, 10000, 10));
    EXPECT_EQ(log.Count("***NOTICE***   There Are Only 999 Bytes Of Disk Storage Remaining. "
                        "Vantora Will Now Stop Writing To The Disk."),
              1);
    EXPECT_EQ(log.Count("***NOTICE***"), 1);
    EXPECT_FALSE(MayCreateFile());
    DiskWritesStopped = false;
    SetCreatedFileCount(0);
}

TEST(ConnectionListManagerTest, ResetKeepsAConnectionSomeoneStillHolds) {
    BuildGlobalObjects();
    RegisterViewConnectionLists();
    RegisterViewConnectionLists();
    EXPECT_EQ(g_ConnectionListManager.GetListCount(), 5u);
    auto held = std::make_shared<CDataConnection>();
    std::weak_ptr<CDataConnection> dropped;
    {
        auto other = std::make_shared<CDataConnection>();
        dropped = other;
        ActiveConnectionList().Add(held);
        WatchConnectionList().Add(held);
        InactiveConnectionList().Add(other);
    }
    CVantoraDoc::ResetAnalysisLists();
    EXPECT_EQ(ActiveConnectionList().GetCount(), 0u);
    EXPECT_EQ(WatchConnectionList().GetCount(), 0u);
    EXPECT_TRUE(dropped.expired());
    EXPECT_EQ(held.use_count(), 1); // only the test's reference is left, and it still works
}

} // namespace

namespace {

TEST_F(RunControlTest, ImportThreadCancelledFromTheProgressEndsWithItsMessages) {
    class CancellingProgress : public CLoadProgress {
    public:
        void SetDetailText(const std::string&) override {}
        bool SetProgress(int) override { return true; } // the user pressed Cancel
        void HideProgress() override { hidden = true; }
        std::atomic<bool> hidden{false};
    } progress;
    auto thread = doc.StartImportThread(
        testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap").string(), &progress);
    ASSERT_TRUE(thread->WaitForComplete(std::chrono::seconds(30)));
    thread->Stop();
    EXPECT_TRUE(progress.hidden.load());
    EXPECT_EQ(sink->Count(UM_IMPORT_EOF), 1u);
    EXPECT_TRUE(doc.StopAnalyzer(false));
}

TEST(GlobalObjectsTest, NamedObjectsExistWithTheirStartValues) {
    BuildGlobalObjects();
    EXPECT_EQ(g_IPQueue.GetName(), "IP Queue");
    EXPECT_EQ(DataQueue().GetName(), "Data Queue");
    EXPECT_EQ(g_ActionQueue.GetName(), "Action Queue");
    EXPECT_EQ(PacketDumpQueue.GetName(), "Packet Dump Queue");
    EXPECT_EQ(SipCallList().GetName(), "SIP");
    EXPECT_EQ(RTPAddressList().GetName(), "RTP");
    EXPECT_EQ(SkinnyAddressList().GetName(), "Skinny");
}

} // namespace
