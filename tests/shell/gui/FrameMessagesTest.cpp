// The main frame's window messages, posted through the message bus as the analyzer's threads
// post them, and handled on the user-interface thread.
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "media/AlertAlarm.h"
#include "media/TrapQueue.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerMessage.h"
#include "peer/PeerObject.h"
#include "peer/PeerTexts.h"
#include "shell/AppGlobals.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "tests/shell/gui/MainFrameTestKit.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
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

// A member's text message, as the peer command thread posts it: the window shows it in a box of
// its own, as plain text (markup stays text), without holding anything up, and goes on.
TEST_F(FrameMessagesTest, AMembersTextIsShownInABoxOfItsOwnAsPlainText) {
    // The probe's peer in the test's folder; no peer is listed, so no command port opens.
    std::ofstream(dir / "Vantora.cfg") << "[Configuration]\n";
    std::ofstream(dir / "Vantora.prs") << "[Instance 1]\nPeer Name=west\nPeer ID=probe-west\n"
                                       << "Peer Address=127.0.0.3\nPeer Port=998\nPeer Type=5\n"
                                       << "Peer Lifespan=0\nPeer Privacy=0\nPeer Mode=0\n";
    Configuration.Load(std::string(), 1, dir.Path().string());
    CMainFrame* frame = Open();
    doc.StartPeerFabric();
    ASSERT_NE(doc.GetPeerObject(), nullptr);
    CPeerObject::Handle east = CPeerObject::Create(nullptr, "probe-east", "127.0.0.2", "east");
    east->SetPort(998);
    doc.GetPeerObject()->AddMember(east);

    CPeerObject::Handle sender = CPeerObject::Create("Vantora", "probe-east", "127.0.0.2", "east");
    sender->SetPort(998);
    PeerRequest request;
    request.method = PeerMethod::Message;
    request.body = "Maintenance at 14:00 - <b>please</b> stop the capture on port 3.";
    request.uriAtCommandPort = true;
    const CPeerMessage message = BuildPeerRequest(*sender, *doc.GetPeerObject(), request);
    ASSERT_TRUE(message.IsValid());
    auto received = std::make_shared<CReceivedPeerMessage>();
    received->tcp = false;
    received->remoteAddress = "127.0.0.2";
    received->remotePort = 998;
    received->text = message.GetText();
    received->message = CSipMessageParser::Parse(received->text, CSipMessageParser::kDefaultLevel);
    ASSERT_TRUE(received->message);
    std::thread([received] {
        MessageBus::PostFrameMessage(CM_MESSAGE_RECEIVED, 1, received);
    }).join();

    QMessageBox* box = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        box = frame->findChild<QMessageBox*>();
        return box != nullptr && box->isVisible();
    }));
    EXPECT_EQ(box->windowTitle().toStdString(), "Message from east");
    EXPECT_EQ(box->text().toStdString(), request.body);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(log.Count("Peer fabric: message from probe-east (east): " + request.body), 1);
    // The window goes on meanwhile: a refresh is handled with the box still open.
    MessageBus::PostFrameMessage(UM_REFRESH_VIEW);
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->GetRefreshCount() == 1; }));
    EXPECT_TRUE(box->isVisible());

    const std::filesystem::path artifacts = VANTORA_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(
        box->grab().save(QString::fromStdString((artifacts / "peer-text-message.png").string())));
    box->button(QMessageBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->findChild<QMessageBox*>(), nullptr);
    doc.StopPeerFabric();
}

} // namespace
