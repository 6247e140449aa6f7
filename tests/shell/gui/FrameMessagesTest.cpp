// The main frame's window messages, posted through the message bus as the analyzer's threads
// post them, and handled on the user-interface thread.
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "media/AlertAlarm.h"
#include "media/TrapQueue.h"
#include "shell/AppGlobals.h"
#include "tests/shell/gui/MainFrameTestKit.h"

#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

class FrameMessagesTest : public MainFrameFixture {};

TEST_F(FrameMessagesTest, TheSessionTimersMessageStopsTheRunAndClosesTheFrame) {
    Open();
    ASSERT_TRUE(doc.OnFileImportEtherealCapture(
        testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap").string()));
    // Posted from another thread, as the timer queue posts it.
    std::thread([] { MessageBus::PostFrameMessage(UM_TERMINATE_ANALYZER); }).join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsClosed(); }));
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(log.Count("Terminating analyzer"), 1);
    EXPECT_EQ(log.Count("MainFrame: UM_TERMINATE_ANALYZER, calling stop analyzer..."), 1);
}

TEST_F(FrameMessagesTest, TheEndOfAnImportStopsTheAnalyzer) {
    Open();
    Configuration.SetStopAnalyzerOnImportEOF(false);
    ASSERT_TRUE(doc.OnFileImportEtherealCapture(
        testkit::SharedTestData("wiki__sip-rtp-g711.pcap").string()));
    ASSERT_TRUE(doc.WaitForLoad(20s));
    // Without the end message the run goes on.
    ProcessPendingEvents();
    EXPECT_TRUE(doc.IsRunning());
    MessageBus::PostFrameMessage(UM_IMPORT_EOF);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !doc.IsRunning(); }));
    EXPECT_EQ(log.Count("MainFrame: UM_IMPORT_EOF, calling stop analyzer..."), 1);
}

TEST_F(FrameMessagesTest, AfterARecordingRunTheRecordingIsReplayed) {
    Open();
    const std::string recording = (dir / "recording.pcap").string();
    std::filesystem::copy_file(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"), recording);
    Configuration.SetRecordingFilename(recording);
    Configuration.SetRecordingFileVantoraMode(false);
    Configuration.SetAutoReplay(true);
    MessageBus::PostFrameMessage(UM_START_IMPORT);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return log.Count("MainFrame: UM_IMPORT_EOF, calling stop analyzer...") == 1 &&
               !doc.IsRunning();
    }));
    EXPECT_TRUE(doc.WaitForLoad(10s));
}

TEST_F(FrameMessagesTest, ARefreshReachesTheViewUnlessQuiet) {
    CMainFrame* frame = Open();
    int refreshed = 0;
    frame->SetViewRefresh([&refreshed] { ++refreshed; });
    MessageBus::PostFrameMessage(UM_REFRESH_VIEW);
    ASSERT_TRUE(ProcessEventsUntil([&] { return refreshed == 1; }));
    EXPECT_EQ(frame->GetRefreshCount(), 1);
}

TEST_F(FrameMessagesTest, TheQuietFrameRefreshesNoView) {
    g_QuietMode.store(true);
    CMainFrame* frame = Open(true);
    int refreshed = 0;
    frame->SetViewRefresh([&refreshed] { ++refreshed; });
    MessageBus::PostFrameMessage(UM_REFRESH_VIEW);
    MessageBus::PostFrameMessage(UM_SHOW_PEER_VIEW);
    ProcessPendingEvents();
    EXPECT_EQ(refreshed, 0);
}

TEST_F(FrameMessagesTest, ThePeerFabricsMessagesAreLogged) {
    Open();
    // The address text is the frame's own: the sender's goes at once.
    {
        auto address = std::make_shared<std::string>("192.0.2.10");
        MessageBus::PostFrameMessage(PM_SEND_PEER_CONNECT, 5060, address);
    }
    MessageBus::PostFrameMessage(CM_MESSAGE_RECEIVED, 0, std::make_shared<std::string>("MESSAGE"));
    MessageBus::PostFrameMessage(CM_MESSAGE_RECEIVED, 7, std::make_shared<std::string>("MESSAGE"));
    MessageBus::PostFrameMessage(PM_DELETE_PEER_SOCKET);
    for (unsigned id : {UM_SHOW_PEER_VIEW, UM_CLOSE_PEER_VIEW, PM_PEER_SOCKET_CONNECTED,
                        UM_STOP_RECORDING, UM_CREATE_CHUNK_FILE, UM_RESTART_ANALYZER})
        MessageBus::PostFrameMessage(id);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return log.Count("MainFrame: PM_DELETE_PEER_SOCKET, no peer fabric runs") == 1; }));
    EXPECT_EQ(log.Count("MainFrame: Received PM_SEND_PEER_CONNECT for 192.0.2.10:5060"), 1);
    EXPECT_EQ(log.Count("MainFrame::CM_MESSAGE_RECEIVED: No socket."), 1);
    EXPECT_EQ(log.Count("MainFrame::CM_MESSAGE_RECEIVED: No peer object."), 1);
    EXPECT_FALSE(window->IsClosed());
    EXPECT_FALSE(doc.IsRunning());
}

TEST_F(FrameMessagesTest, MessagesQueuedWhenTheFrameGoesAreDropped) {
    CMainFrame* frame = Open();
    auto handled = std::make_shared<int>(0);
    frame->SetViewMessageHandler([handled](const ViewMessage&) { ++*handled; });
    MessageBus::PostViewMessage(UM_CALL_SUCCESS);
    MessageBus::PostFrameMessage(UM_REFRESH_VIEW);
    // The window and its frame go with the two messages still queued.
    std::weak_ptr<CMainFrameWindow> gone = window;
    sink.reset();
    window.reset();
    EXPECT_TRUE(gone.expired());
    ProcessPendingEvents();
    EXPECT_EQ(*handled, 0);
}

TEST_F(FrameMessagesTest, NewAlertsGoToTheTrapQueueOnThePostingThread) {
    Configuration.SetSNMPSendAlertTraps(true);
    g_TrapQueue.Start();
    Open();
    const size_t before = g_TrapQueue.GetCount();
    auto alert = std::make_shared<CAlertAlarm>(CAlertAlarm::KIND_ALERT);
    std::thread([alert] { MessageBus::PostViewMessage(UM_ADD_ALERT, alert); }).join();
    // Queued before the user-interface thread has seen the message.
    EXPECT_EQ(g_TrapQueue.GetCount(), before + 1);
    g_TrapQueue.Stop();
}

} // namespace
