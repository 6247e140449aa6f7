// The station view of quiet and station mode: in the window over a real document, with a
// small TCP listener standing in for the daemon, it counts the calls of an imported capture
// (tshark: one SIP call, INVITE to BYE), shows the daemon link come up and go down and lists
// each change once, and keeps the status bar current; screenshots of it are kept. The vantora
// program shows it in quiet and station mode with a display and runs headless, as before,
// without one.
#include "QtTestApp.h"

#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "capture/PCapAdapters.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "shell/AppGlobals.h"
#include "shell/DaemonLink.h"
#include "shell/GlobalObjects.h"
#include "shell/Installation.h"
#include "shell/StationStatus.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "shell/gui/VantoraView.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/DaemonListener.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/controls/DigitalControl.h"
#include "ui/mainview/StationViewFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>

namespace {

using namespace std::chrono_literals;

class StationViewTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetStopAnalyzerOnImportEOF(true);
        RegistrationTable().RemoveAll();
        SipCallList().Clear();
        StationLinks().Reset();
        RegisterViewConnectionLists();
        ASSERT_EQ(InstallAnalysis(), 0);
        NoCaptureAdapters = 1;
        g_QuietMode.store(true);
        window = std::make_shared<CMainFrameWindow>(true);
        ASSERT_TRUE(window->Create(doc));
        AttachStationView(*window);
        sink = std::make_unique<ScopedViewMessageSink>(window);
        frame = window->GetFrame();
        view = dynamic_cast<CVantoraView*>(frame->centralWidget());
        ASSERT_NE(view, nullptr);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    void TearDown() override {
        link.Stop();
        doc.StopAnalyzer(false);
        doc.WaitForLoad(10s);
        sink.reset();
        window.reset();
        QApplication::processEvents();
        NoCaptureAdapters = 0;
        g_QuietMode.store(false);
        StationLinks().Reset();
    }
    QString Text(int controlId) const { return view->Text(controlId)->text(); }
    // Ticks until the daemon line says `line`.
    bool TickUntilDaemon(const QString& line) {
        return QTest::qWaitFor(
            [&] {
                view->Tick();
                return Text(CVantoraView::kDaemon) == line;
            },
            20000);
    }
    void Save(const QString& name) {
        testkit::SaveScreenshot(*frame, (testkit::IsXcbRun() ? "xcb-" : "") + name);
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_INFO};
    testkit::DaemonListener daemon;
    CDaemonLink link;
    CVantoraDoc doc;
    std::shared_ptr<CMainFrameWindow> window;
    std::unique_ptr<ScopedViewMessageSink> sink;
    CMainFrame* frame = nullptr;
    CVantoraView* view = nullptr;
};

TEST_F(StationViewTest, ShowsTheRunAndTheDaemonLink) {
    EXPECT_EQ(Text(CVantoraView::kAggregator), "Not Connected");
    EXPECT_EQ(Text(CVantoraView::kDaemon), "Not Connected");
    ASSERT_NE(dynamic_cast<CDigitalControl*>(view->Gauge()), nullptr);
    Save("station-start");

    // A new trace counts its calls from none, whatever ran before it in this process.
    const int64_t completedBefore = 0;
    const int64_t totalBefore = 0;
    ASSERT_TRUE(doc.OnFileImportEtherealCapture(
        testkit::SharedTestData("heplify__sip_ipv4_tcp.pcap").string()));
    // Ticks while the import runs, as the timer gives them.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (doc.IsRunning())
                view->Tick();
            return !doc.IsRunning();
        },
        60000));
    QApplication::processEvents();
    view->Tick();
    EXPECT_EQ(g_CallsCompleted.load() - completedBefore, 1);
    EXPECT_EQ(g_TotalCalls.load() - totalBefore, 1);
    EXPECT_EQ(Text(CVantoraView::kCompletedCalls).toStdString(),
              std::to_string(g_CallsCompleted.load()));
    EXPECT_EQ(Text(CVantoraView::kActiveCalls), "0");
    EXPECT_EQ(frame->GetPaneText(3).toStdString(),
              "Errors Detected: " + std::to_string(g_TotalErrors.load()));
    // The capture's span in whole seconds (tshark: its first packet in second 1311857686, its
    // last in 1311857693).
    EXPECT_EQ(frame->GetPaneText(1).toStdString(), "Session: 00:00:07");
    EXPECT_TRUE(frame->GetPaneText(2).startsWith("Avg. Call Rate: "));
    EXPECT_TRUE(frame->GetPaneText(4).startsWith("Error Rate: "));
    EXPECT_EQ(frame->GetPaneText(5), "Registered: 0");
    EXPECT_EQ(Text(CVantoraView::kAggregator), "Comm. link down");

    // The daemon listens: the link comes up, and its connect is listed once.
    ASSERT_GT(daemon.Port(), 0);
    ASSERT_TRUE(link.Start("127.0.0.1", daemon.Port()));
    ASSERT_TRUE(daemon.Accept(10s));
    const QString address = QString("127.0.0.1:%1").arg(daemon.Port());
    ASSERT_TRUE(TickUntilDaemon("Connected on " + address))
        << Text(CVantoraView::kDaemon).toStdString();
    view->Tick();
    ASSERT_EQ(view->SessionInformation()->count(), 1);
    EXPECT_TRUE(view->SessionInformation()->item(0)->text().endsWith(": dmn. connect"));
    Save("station-daemon-up");

    // The daemon goes: down, and the disconnect follows the connect in the list.
    daemon.CloseClient();
    ASSERT_TRUE(TickUntilDaemon("Comm. link down"));
    view->Tick();
    ASSERT_EQ(view->SessionInformation()->count(), 2);
    EXPECT_TRUE(view->SessionInformation()->item(1)->text().endsWith(": dmn. disconnect"));
    // Each change is logged as it is listed.
    EXPECT_EQ(log.Count(": dmn. connect"), 1);
    EXPECT_EQ(log.Count(": dmn. disconnect"), 1);
    Save("station-daemon-down");
}

TEST_F(StationViewTest, TheGaugeTakesItsFullScaleFromTheCalls) {
    auto* gauge = dynamic_cast<CDigitalControl*>(view->Gauge());
    ASSERT_NE(gauge, nullptr);
    view->Tick();
    EXPECT_EQ(gauge->Scale().GetHigh(), 100.0);
    EXPECT_EQ(gauge->GetValue(), 0.0);
}

TEST_F(StationViewTest, TheWatchdogRestartsNothingWithRebootStationOff) {
    Configuration.SetRebootStation(false);
    view->SetClock([] { return std::time(nullptr) + 100000; });
    g_SessionStartTime.store(std::time(nullptr) - 5000);
    view->Tick();
    EXPECT_FALSE(view->Status().IsRebootAsked());
    Configuration.SetRebootStation(true);
    view->Tick();
    // Asked, and refused by the guarded system actions that no test enables.
    EXPECT_TRUE(view->Status().IsRebootAsked());
    EXPECT_EQ(log.Count("Rebooting workstation..."), 1);
    EXPECT_EQ(log.Count("the workstation's restart was refused"), 1);
    g_SessionStartTime.store(0);
}

TEST_F(StationViewTest, TheViewDrawsTheSameOnAnXServer) {
    testkit::ExpectPassesOnAnXServer("StationViewTest.Shows*", 180s);
}

// The vantora program in quiet and station mode: with a display (Qt's offscreen platform) its
// window is the station view, whose ticks list the link to the daemon stand-in; with none it
// runs headless and a station still keeps the link.
TEST(StationProgramTest, QuietAndStationModeWithAndWithoutADisplay) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    const std::vector<std::string> display = {"QT_QPA_PLATFORM=offscreen"};
    const std::vector<std::string> none = {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="};
    struct Case {
        const char* name;
        bool station; // -beacon@ the listener, else -q
        std::vector<std::string> env;
        bool window;
    } const cases[] = {
        {"station mode with a display", true, display, true},
        {"station mode without one", true, none, false},
        {"quiet mode with a display", false, display, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        testkit::DaemonListener daemon;
        ASSERT_GT(daemon.Port(), 0);
        // A live run on the loopback adapter that sees no calls: the view ticks while it runs.
        std::ofstream(dir / "Vantora.cfg")
            << "[Configuration]\nAutoStart=TRUE\nNetwork Adapter=lo\nPacket Filter=udp port 9\n"
            << "LogLevel=2\n";
        testkit::ChildProcess program;
        const std::vector<std::string> arguments =
            c.station
                ? std::vector<std::string>{"-beacon@127.0.0.1:" + std::to_string(daemon.Port()),
                                           "1"}
                : std::vector<std::string>{"-q"};
        ASSERT_TRUE(
            program.Start(VANTORA_PROGRAM, arguments, dir.Path(), dir / "program.out", c.env));
        // The window's start names its window; the headless start says how it is closed.
        const std::string started = c.window ? "vantora: window \"" : "SIGINT or SIGTERM closes it";
        std::string said;
        ASSERT_TRUE(testkit::WaitForText(dir / "program.out", started, 60s, &said))
            << said << testkit::ReadFile(dir / "Vantora.log");
        EXPECT_EQ(said.find("with its window") != std::string::npos, c.window) << said;
        std::string log;
        if (c.window)
            EXPECT_TRUE(testkit::WaitForText(dir / "Vantora.log", "VantoraView: the station view",
                                             30s, &log))
                << log;
        if (c.station) {
            ASSERT_TRUE(daemon.Accept(30s));
            EXPECT_TRUE(
                testkit::WaitForText(dir / "Vantora.log", "DaemonLink: connected", 30s, &log))
                << log;
        }
        if (c.station && c.window) {
            EXPECT_TRUE(testkit::WaitForText(dir / "Vantora.log", ": dmn. connect", 30s, &log))
                << log;
            daemon.CloseClient();
            EXPECT_TRUE(testkit::WaitForText(dir / "Vantora.log", ": dmn. disconnect", 30s, &log))
                << log;
        }
        program.Signal(SIGTERM);
        const std::optional<int> status = program.Wait(60s);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        log = testkit::ReadFile(dir / "Vantora.log");
        EXPECT_NE(log.find("Application Terminated."), std::string::npos) << log;
        // Without a daemon address no link is tried.
        EXPECT_EQ(log.find("DaemonLink:") != std::string::npos, c.station) << log;
    }
}

} // namespace
