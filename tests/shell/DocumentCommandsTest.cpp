// The document's commands, window title and close sequence, and the headless window that takes
// the analyzer's messages in quiet mode.
#include "calls/SipCall.h"
#include "capture/Loaders.h"
#include "capture/NetworkStatistics.h"
#include "capture/WatchLists.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "media/AlertAlarm.h"
#include "media/TrapQueue.h"
#include "shell/HeadlessWindow.h"
#include "shell/StationMessages.h"
#include "shell/VantoraDoc.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// ---- The window title.

struct TitleCase {
    const char* title;
    std::vector<std::string> addresses;
    const char* expected;
};

class WindowTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitleTest, ComposesTheProductTitle) {
    const TitleCase& c = GetParam();
    EXPECT_EQ(ComposeWindowTitle(c.title, c.addresses), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, WindowTitleTest,
    ::testing::Values(
        TitleCase{"Untitled",
                  {"192.0.2.1", "198.51.100.7"},
                  "Vantora (tm) Professional Edition w/QoS Version 3.12.1 on 192.0.2.1, "
                  "198.51.100.7"},
        TitleCase{"calls.Vora",
                  {"192.0.2.1"},
                  "calls.Vora - Vantora (tm) Professional Edition w/QoS Version 3.12.1 on "
                  "192.0.2.1"},
        // No address, or an adapter without one: no " on " part.
        TitleCase{"Untitled", {}, "Vantora (tm) Professional Edition w/QoS Version 3.12.1"},
        // A title that already holds " on " gets no addresses.
        TitleCase{"dump on monday",
                  {"192.0.2.1"},
                  "dump on monday - Vantora (tm) Professional Edition w/QoS Version 3.12.1"}));

// ---- Commands.

class CountingProgress : public CLoadProgress {
public:
    void SetDetailText(const std::string&) override {}
    bool SetProgress(int) override { return false; }
    void HideProgress() override {}
};

class DocumentCommandsTest : public HeadlessRunTest {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetMaxCalls(100);
        // The frame stops the analyzer on the end message: here the headless window does.
        Configuration.SetStopAnalyzerOnImportEOF(true);
        ResetLayerStatistics();
        window->Create(doc);
        doc.SetStatusDialogFactory([this] {
            ++statusDialogs;
            return std::make_unique<CountingProgress>();
        });
    }
    void TearDown() override {
        window->RequestClose();
        if (loop.joinable())
            loop.join();
        doc.StopAnalyzer(true);
        doc.WaitForLoad(10s);
    }

    // The window's loop on a thread of its own, as the user-interface thread runs it.
    void RunWindow() {
        scopedWindow = std::make_unique<ScopedViewMessageSink>(window);
        loop = std::thread([this] { window->RunUntilClosed(); });
    }
    bool WaitUntilStopped() {
        for (int i = 0; i < 600 && doc.IsRunning(); ++i)
            std::this_thread::sleep_for(50ms);
        return !doc.IsRunning();
    }

    std::shared_ptr<CHeadlessWindow> window = std::make_shared<CHeadlessWindow>();
    std::unique_ptr<ScopedViewMessageSink> scopedWindow;
    std::thread loop;
    int statusDialogs = 0;
};

TEST_F(DocumentCommandsTest, ImportRunsOnItsThreadAndTheEndOfFileStopsTheAnalyzer) {
    RunWindow();
    const std::string path = testkit::SharedTestData("wiki__sip-rtp-g711.pcap").string();
    ASSERT_TRUE(doc.OnFileImportEtherealCapture(path));
    EXPECT_TRUE(WaitUntilStopped());
    ASSERT_TRUE(doc.WaitForLoad(10s));
    EXPECT_GT(NetPackets(NetRow::UDP), 0);
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(doc.GetTitle().rfind("wiki__sip-rtp-g711.pcap - Vantora (tm)", 0), 0u)
        << doc.GetTitle();
    EXPECT_EQ(log.Count("Loading Ethereal Capture File " + path), 1);
    EXPECT_EQ(log.Count("MainFrame: UM_IMPORT_EOF, calling stop analyzer..."), 1);
    EXPECT_FALSE(g_ReplayMode.load());
}

TEST_F(DocumentCommandsTest, ANewImportStopsTheRunningOneAndReusesTheStatusDialog) {
    // Without the end message handled, the first import's run stays up until the second stops
    // it.
    const std::string path = testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap").string();
    ASSERT_TRUE(doc.OnFileImportEtherealCapture(path));
    ASSERT_TRUE(doc.OnFileImportEtherealCapture(path));
    EXPECT_EQ(log.Count("OnFileImportEtherealCapture(): Stopping analyzer..."), 1);
    EXPECT_TRUE(doc.WaitForLoad(20s));
    EXPECT_EQ(statusDialogs, 1);
}

TEST_F(DocumentCommandsTest, AFailedStartLeavesNoReplayFlagBehind) {
    // Nothing to analyze, and the question whether to go on is answered No.
    SwitchAllAnalysesOff();
    prompter->Script({PromptAnswer::No});
    EXPECT_FALSE(doc.OnFileReplayCall(testkit::SharedTestData("wiki__aaa.pcap").string()));
    EXPECT_FALSE(doc.IsRunning());
    // Were the flag left set, the next live start would run as a replay.
    EXPECT_FALSE(g_ReplayMode.load());
    EXPECT_EQ(statusDialogs, 0);
}

TEST_F(DocumentCommandsTest, AutomaticReplayRunsOnlyWhenAskedForAndTheFileExists) {
    const std::string capture = (dir / "recording.pcap").string();
    std::filesystem::copy_file(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"), capture);
    Configuration.SetRecordingFilename(capture);
    Configuration.SetRecordingFileVantoraMode(false);

    Configuration.SetAutoReplay(false);
    EXPECT_EQ(doc.StartAutoReplay(), 0);
    Configuration.SetAutoReplay(true);
    Configuration.SetRecordingFilename((dir / "missing.pcap").string());
    EXPECT_EQ(doc.StartAutoReplay(), 0);
    EXPECT_FALSE(doc.IsRunning());

    RunWindow();
    Configuration.SetRecordingFilename(capture);
    EXPECT_EQ(doc.StartAutoReplay(), 1);
    EXPECT_TRUE(WaitUntilStopped());
    ASSERT_TRUE(doc.WaitForLoad(10s));
    EXPECT_GT(NetPackets(NetRow::UDP), 0);
}

TEST_F(DocumentCommandsTest, OptionTogglesFlipTheirOption) {
    struct Toggle {
        void (CVantoraDoc::*command)();
        bool (CConfiguration::*get)() const;
    };
    const Toggle toggles[] = {
        {&CVantoraDoc::OnCaptureErrors, &CConfiguration::GetCaptureErrors},
        {&CVantoraDoc::OnCaptureWatches, &CConfiguration::GetCaptureWatches},
        {&CVantoraDoc::OnCaptureMedia, &CConfiguration::GetCaptureMedia},
        {&CVantoraDoc::OnRecordWatches, &CConfiguration::GetRecordWatches},
    };
    for (const Toggle& toggle : toggles) {
        const bool before = (Configuration.*toggle.get)();
        (doc.*toggle.command)();
        EXPECT_NE((Configuration.*toggle.get)(), before);
        (doc.*toggle.command)();
        EXPECT_EQ((Configuration.*toggle.get)(), before);
    }
    doc.OnSaveMonitorFile((dir / "x.mon").string());
    EXPECT_EQ(Configuration.GetMonitorFile(), (dir / "x.mon").string());
}

// ---- The close sequence.

class CloseSequenceTest : public DocumentCommandsTest {
protected:
    void SetUp() override {
        DocumentCommandsTest::SetUp();
        // Nobody serves the queue: what is in it stays.
        g_ActionQueue.Start();
        g_ActionQueue.Put(std::make_unique<CActionItem>(1, nullptr));
    }
    void TearDown() override {
        g_ActionQueue.Stop();
        DocumentCommandsTest::TearDown();
    }
};

TEST_F(CloseSequenceTest, UnattendedCloseAsksNothingAndGivesTheQueueTenRounds) {
    UserPrompt::SetQuiet(true);
    EXPECT_TRUE(doc.CanCloseFrame(true));
    UserPrompt::SetQuiet(false);
    EXPECT_TRUE(prompter->Requests().empty());
    EXPECT_EQ(log.Count("StopAnalyzer: Draining Action Queue (1 Entries Left) Please Wait"), 10);
    EXPECT_EQ(log.Count("CanCloseFrame: returning true"), 1);
}

TEST_F(CloseSequenceTest, AQueueThatNeverEmptiesCannotHangAnAttendedClose) {
    prompter->Script({PromptAnswer::Yes});
    EXPECT_TRUE(doc.CanCloseFrame(true));
    const std::vector<PromptRequest> asked = prompter->Requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "There are 1 messages that are waiting to be sent. Do you want to "
                             "wait until they all are sent?");
    EXPECT_EQ(asked[0].caption, "Please Confirm");
    EXPECT_EQ(log.Count("did not leave in"), 1);
    EXPECT_EQ(log.Count("CanCloseFrame: returning true"), 1);
}

TEST_F(CloseSequenceTest, ARefusedCloseStillStopsTheRunButKeepsTheQueues) {
    const std::string path = testkit::SharedTestData("wiki__aaa.pcap").string();
    ASSERT_TRUE(doc.OnFileImportEtherealCapture(path));
    EXPECT_FALSE(doc.CanCloseFrame(false));
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(g_ActionQueue.GetCount(), 1u);
    EXPECT_EQ(log.Count("CanCloseFrame: ActionQueue has"), 0);
}

// ---- The headless window.

class HeadlessWindowTest : public DocumentCommandsTest {};

TEST_F(HeadlessWindowTest, NewAlertsAndAlarmsGoToTheTrapQueueAtOnce) {
    Configuration.SetSNMPSendAlertTraps(true);
    Configuration.SetSNMPSendAlarmTraps(false);
    g_TrapQueue.Start();
    const size_t before = g_TrapQueue.GetCount();
    window->Deliver(ViewMessage{MessageTarget::MainView, UM_ADD_ALERT, 0,
                                std::make_shared<CAlertAlarm>(CAlertAlarm::KIND_ALERT),
                                &typeid(CAlertAlarm)});
    window->Deliver(ViewMessage{MessageTarget::MainView, UM_ADD_ALARM, 0,
                                std::make_shared<CAlertAlarm>(CAlertAlarm::KIND_ALARM),
                                &typeid(CAlertAlarm)});
    // The alert is queued (alarms are not asked for); neither waits for the window's loop.
    EXPECT_EQ(g_TrapQueue.GetCount(), before + 1);
    EXPECT_EQ(window->GetPendingCount(), 1u);
    g_TrapQueue.Stop();
}

// The watch map belongs to the user-interface thread: the check runs there, as the window's
// loop would run it.
TEST_F(HeadlessWindowTest, ACallThatMatchesAWatchIsMarkedWatched) {
    g_Watches.clear();
    auto call = std::make_shared<CSipCall>();
    call->SetLabelValue("To", "sip:service@127.0.0.1:5070");
    const ViewMessage message{MessageTarget::MainView, UM_ADD_CALL, 0, call, &typeid(CVoIPCall)};
    // Without watches nothing is looked up.
    EXPECT_EQ(HandleStationMessage(&doc, message), 1);
    EXPECT_FALSE(call->IsWatched());
    Configuration.SetPatternMatchWatches(true);
    g_Watches["service"] = nullptr;
    EXPECT_EQ(HandleStationMessage(&doc, message), 1);
    EXPECT_TRUE(call->IsWatched());
    // A message without its object is refused.
    EXPECT_EQ(HandleStationMessage(
                  &doc, ViewMessage{MessageTarget::MainView, UM_UPDATE_CALL, 0, nullptr, nullptr}),
              0);
    g_Watches.clear();
}

TEST_F(HeadlessWindowTest, TheSessionTimersMessageStopsTheRunAndEndsTheLoop) {
    RunWindow();
    ASSERT_TRUE(doc.OnFileImportEtherealCapture(
        testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap").string()));
    MessageBus::PostFrameMessage(UM_TERMINATE_ANALYZER);
    loop.join();
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(log.Count("MainFrame: UM_TERMINATE_ANALYZER, calling stop analyzer..."), 1);
}

} // namespace
