// Two probes on loopback: this test is probe A with its window (offscreen), whose peer view
// the test drives as the operator does; B is the real program ("-q", 127.0.0.3). Each knows
// the other as its WAN peer. A's view lists B once B's hello came, with what the hello said,
// and its buttons reach B: a text message, a subscription to B's status (whose notification
// then shows B Remote after a remote start), a remote stop; the remote update command
// announces an update's name to a subscriber.
#include "PeerGuiKit.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/QueueWriterThread.h"
#include "core/ViewMessages.h"
#include "peer/EventPackages.h"
#include "peer/PeerInstall.h"
#include "peer/PeerTexts.h"
#include "peer/gui/PeerDialogs.h"
#include "peer/gui/PeerView.h"
#include "peer/gui/RemoteUpdateDlg.h"
#include "peer/gui/SendMessageDlg.h"
#include "peer/gui/SubscribeDlg.h"
#include "platform/Thread.h"
#include "shell/FrameCommands.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/FreePortRange.h"
#include "tests/kit/ProbeProcess.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using M = CPeerViewModel;

constexpr auto kStepTimeout = 30s;

// A probe's folder: options, peer file (application type Vantora) and the other as WAN peer.
void WriteProbeFolder(const testkit::TempDir& dir, const std::string& name,
                      const std::string& address, int port, const std::string& otherName,
                      const std::string& otherAddress, int otherPort,
                      const std::string& options = "") {
    std::ofstream(dir / "Vantora.cfg")
        << "[Configuration]\n"
        << options << "LogLevel=2\n"
        << "Command Port=" << port << "\n"
        << "Peer ReConnect Timer=1\n"
        << "Peer Config File=" << (dir / "Vantora.prs").string() << "\n";
    std::ofstream(dir / "Vantora.prs") << "[Instance 1]\nPeer Name=" << name << "\n"
                                       << "Peer ID=probe-" << name << "\n"
                                       << "Peer Address=" << address << "\n"
                                       << "Peer Port=" << port << "\n"
                                       << "Peer Type=0\nPeer Lifespan=0\nPeer Privacy=0\n"
                                       << "Peer Mode=8\nReporting Station=\n";
    std::ofstream(dir / "PeerAddresses.lst")
        << otherName << ":" << otherAddress << ":" << otherPort << "\n";
}

class PeerViewProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        aPort = testkit::FreePeerPort(aAddress);
        bPort = testkit::FreePeerPort(bAddress);
        if (aPort == 0 || bPort == 0)
            GTEST_SKIP() << "127.0.0.2 and 127.0.0.3 cannot be bound here";
        InstallPeerFabric();
        InstallPeerDialogs();
    }
    void TearDown() override {
        if (frame != nullptr)
            doc.StopPeerFabric();
        sink.reset();
        window.reset();
        if (queueWriter.IsRunning())
            queueWriter.Stop();
        if (probe.Running())
            probe.Stop();
        Configuration.SetDefaults();
    }

    ::testing::AssertionResult StartB() {
        WriteProbeFolder(bDir, "west", bAddress, bPort, "east", aAddress, aPort,
                         "Network Adapter=lo\nTrace Peer Messages=TRUE\n");
        const ::testing::AssertionResult started = probe.Start(VANTORA_PROGRAM);
        if (!started)
            return started;
        return WaitForB("Peer fabric: command port " + bAddress + ":" + std::to_string(bPort));
    }
    // A: the options of its folder, the thread that sends, the window, the peer fabric.
    void StartA() {
        WriteProbeFolder(aDir, "east", aAddress, aPort, "west", bAddress, bPort);
        Configuration.Load("", 1, aDir.Path().string());
        ASSERT_TRUE(StartQueueWriterThread(queueWriter, g_ActionQueue));
        window = std::make_shared<CMainFrameWindow>(true);
        ASSERT_TRUE(window->Create(doc));
        sink = std::make_unique<ScopedViewMessageSink>(window);
        window->Show(false);
        frame = window->GetFrame();
        doc.StartPeerFabric();
        ASSERT_NE(doc.GetPeerObject(), nullptr);
    }
    std::string BLog() const { return probe.Log(); }
    ::testing::AssertionResult WaitForB(const std::string& text) const {
        return probe.WaitFor(text, 1,
                             [] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
    }
    // The row of the view whose name column says `name`; -1 while there is none.
    static int RowOf(const CPeerView& view, const QString& name) {
        for (int row = 0; row < view.List()->topLevelItemCount(); ++row)
            if (view.List()->topLevelItem(row)->text(0) == name)
                return row;
        return -1;
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    const std::string aAddress = "127.0.0.2";
    const std::string bAddress = "127.0.0.3";
    int aPort = 0;
    int bPort = 0;
    testkit::TempDir aDir;
    testkit::TempDir bDir;
    testkit::ProbeProcess probe{"B", bDir.Path(), kStepTimeout};
    Thread queueWriter;
    CVantoraDoc doc;
    std::shared_ptr<CMainFrameWindow> window;
    std::unique_ptr<ScopedViewMessageSink> sink;
    CMainFrame* frame = nullptr;
};

TEST_F(PeerViewProgramTest, TheWindowedProbeListsTheOtherAndReachesItThroughTheView) {
    ASSERT_TRUE(StartB());
    StartA();
    ASSERT_NE(frame, nullptr);
    // "Peer Details" opens the view, checked while it shows.
    ASSERT_TRUE(frame->RunCommand(ID_PEER_DETAILS));
    auto* view = dynamic_cast<CPeerView*>(frame->GetPeerView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->GetAction(ID_PEER_DETAILS)->isChecked());

    // B's hello names it: the row shows what B said of itself.
    ASSERT_TRUE(testkit::ProcessUntil([&] {
        const int row = RowOf(*view, "west");
        return row >= 0 && view->List()->topLevelItem(row)->text(5) == "probe-west" &&
               view->List()->topLevelItem(row)->text(2) == "Online";
    })) << testkit::ReadFile(aDir / "Vantora.log");
    const int row = RowOf(*view, "west");
    QTreeWidgetItem* item = view->List()->topLevelItem(row);
    EXPECT_EQ(item->text(1), "Vantora");
    EXPECT_EQ(item->text(3), "Analyze Network");
    EXPECT_EQ(item->text(4).toStdString(), bAddress);
    testkit::SavePeerScreenshot(*view, "peer-view-two-probes");

    // A text message through the view's dialog reaches B.
    view->List()->clearSelection();
    item->setSelected(true);
    ASSERT_TRUE(view->Button(M::IDC_SEND_MESSAGE)->isEnabled());
    testkit::WhenModal<CSendMessageDlg>([](CSendMessageDlg& dialog) {
        dialog.Edit()->setPlainText("maintenance at noon");
        testkit::ClickControl(dialog, 1);
    });
    testkit::ClickControl(*view, M::IDC_SEND_MESSAGE);
    EXPECT_TRUE(WaitForB("(east): maintenance at noon"));

    // Subscriptions: A subscribes to B's status through the dialog.
    testkit::WhenModal<CSubscribeDlg>([](CSubscribeDlg& dialog) {
        for (int row = 0; row < dialog.List()->count(); ++row)
            if (dialog.List()->item(row)->text() == kStatusPackage)
                dialog.List()->item(row)->setCheckState(Qt::Checked);
        testkit::ClickControl(dialog, 1);
    });
    testkit::ClickControl(*view, M::IDC_SUBSCRIPTIONS);
    EXPECT_TRUE(WaitForB("Peer fabric: received SUBSCRIBE Request from probe-east (east)"));
    const CPeerObject::Handle west = doc.GetPeerObject()->FindMemberById("probe-west");
    ASSERT_NE(west, nullptr);
    EXPECT_EQ(CPeerViewModel::CurrentSubscriptions(*doc.GetPeerObject(), {west}),
              (std::vector<std::string>{kStatusPackage}));

    // Start: B, Online and a Vantora probe, is asked to run; its status notification shows it
    // Remote in A's view, and Stop ends the run.
    ASSERT_TRUE(view->Button(M::IDC_START)->isEnabled());
    testkit::ClickControl(*view, M::IDC_START);
    EXPECT_TRUE(WaitForB("Peer fabric: remote start from probe-east (east)."));
    EXPECT_TRUE(view->Button(M::IDC_STOP_ALL)->isEnabled());
    ASSERT_TRUE(testkit::ProcessUntil([&] {
        const int at = RowOf(*view, "west");
        return at >= 0 && view->List()->topLevelItem(at)->text(2) == "Remote";
    })) << testkit::ReadFile(aDir / "Vantora.log");
    testkit::SavePeerScreenshot(*view, "peer-view-remote");
    ASSERT_TRUE(view->Button(M::IDC_STOP)->isEnabled());
    testkit::ClickControl(*view, M::IDC_STOP);
    EXPECT_TRUE(WaitForB("Peer fabric: remote stop from probe-east (east)."));

    // A remote update: its name, never a path, reaches a subscriber, which runs nothing.
    doc.GetPeerObject()->AddSubscriber(kRemoteUpdatesPackage, west);
    testkit::TempDir updates;
    const std::string update = (updates / "vantora-3.13.exe").string();
    std::ofstream(update) << "update";
    testkit::WhenModal<CRemoteUpdateDlg>([&](CRemoteUpdateDlg& dialog) {
        dialog.FileEdit()->setText(QString::fromStdString(update));
        testkit::ClickControl(dialog, 1);
    });
    ASSERT_TRUE(frame->RunCommand(ID_REMOTE_SOFTWARE_UPDATES));
    EXPECT_TRUE(WaitForB("the NOTIFY of brightwell.peer.remote.updates from probe-east (east)"));
    const std::string trace = testkit::ReadFile(bDir / "PeerTrace.txt");
    EXPECT_NE(trace.find("files=\"vantora-3.13.exe\""), std::string::npos) << trace;
    EXPECT_EQ(trace.find(updates.Path().string()), std::string::npos);
    EXPECT_EQ(BLog().find(updates.Path().string()), std::string::npos);

    // Closing hides it; "Peer Details" shows the same view again.
    view->close();
    EXPECT_FALSE(view->isVisible());
    ASSERT_TRUE(frame->RunCommand(ID_PEER_DETAILS));
    EXPECT_EQ(frame->GetPeerView(), view);
    EXPECT_TRUE(view->isVisible());

    // The frame's messages: close deletes the view, show makes a new one.
    ViewMessage close;
    close.target = MessageTarget::MainFrame;
    close.id = UM_CLOSE_PEER_VIEW;
    frame->HandleMessage(close);
    EXPECT_EQ(frame->GetPeerView(), nullptr);
    EXPECT_FALSE(frame->GetAction(ID_PEER_DETAILS)->isChecked());
    ViewMessage show = close;
    show.id = UM_SHOW_PEER_VIEW;
    frame->HandleMessage(show);
    ASSERT_NE(frame->GetPeerView(), nullptr);
    EXPECT_TRUE(frame->GetPeerView()->isVisible());
    EXPECT_TRUE(testkit::ProcessUntil([&] {
        auto* again = dynamic_cast<CPeerView*>(frame->GetPeerView());
        return again != nullptr && RowOf(*again, "west") >= 0;
    }));
}

} // namespace
