// The main frame offscreen: its menus, bars and panes, its commands through the menu actions,
// a replay of a SIP capture to its end message, and the close.
#include "capture/PCapAdapters.h"
#include "capture/PacketAnalyzer.h"
#include "core/ActionItem.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"
#include "shell/AppGlobals.h"
#include "shell/FrameCommands.h"
#include "shell/ReportViewers.h"
#include "tests/shell/gui/MainFrameTestKit.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

QStringList MenuTitles(CMainFrame& frame) {
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    return titles;
}

bool Enabled(CMainFrame& frame, unsigned id) {
    frame.UpdateCommandStates();
    QAction* action = frame.GetAction(id);
    return action != nullptr && action->isEnabled();
}

class MainFrameTest : public MainFrameFixture {};

TEST_F(MainFrameTest, TheNormalFrameHasItsMenusToolbarModeBarAndPanes) {
    CMainFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(MenuTitles(*frame),
              (QStringList{"&File", "&Edit", "&Capture", "&Record", "&View", "&Tools", "&Help"}));
    EXPECT_EQ(frame->GetAction(ID_FILE_REPLAY_CALL)->text(), "Repla&y Vantora Capture File...");
    EXPECT_EQ(frame->GetAction(ID_ALERTS_AND_ALARMS)->text(), "A&lerts && Alarms...");
    EXPECT_EQ(frame->GetAction(ID_CAPTURE_CALL)->shortcut(), QKeySequence("Alt+C"));
    EXPECT_EQ(frame->GetAction(ID_RECORD_CALL)->shortcut(), QKeySequence("Alt+R"));
    EXPECT_EQ(frame->GetAction(ID_PEER_DETAILS), nullptr);
    ASSERT_NE(frame->GetToolBar(), nullptr);
    EXPECT_EQ(frame->GetToolBar()->actions().size(), 14);

    QComboBox* mode = frame->GetModeCombo();
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(1), "Analyze & Record");
    EXPECT_EQ(CaptureMode.load(), CAPTURE_MODE_ANALYZE);
    mode->setCurrentIndex(2);
    EXPECT_EQ(CaptureMode.load(), CAPTURE_MODE_RECORD);
    mode->setCurrentIndex(0);

    const QStringList panes = {"Session: 00:00:00",  "Active Calls: 0",
                               "Calls Completed: 0", "Avg. Call Rate:  0.00/sec",
                               "Errors Detected: 0", "Error Rate:  0.000%",
                               "Registered: 0"};
    const int widths[] = {125, 100, 150, 135, 125, 125, 100};
    for (int pane = 1; pane < CMainFrame::kPaneCount; ++pane) {
        EXPECT_EQ(frame->GetPaneText(pane), panes[pane - 1]) << pane;
        EXPECT_GE(frame->GetPaneWidth(pane), widths[pane - 1]) << pane;
    }
    EXPECT_TRUE(
        frame->windowTitle().startsWith("Vantora (tm) Professional Edition w/QoS Version 3.12.1"))
        << frame->windowTitle().toStdString();
}

TEST_F(MainFrameTest, NoSelectedAdapterIsAskedAboutAndNoLeavesStartAnalyzerGreyed) {
    Configuration.SetNetworkAdapters("");
    CMainFrame* frame = Open();
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text,
              "To proceed, you must first select an adapter.\n\nDo you wish to select an adapter?");
    EXPECT_EQ(prompter->Requests()[0].caption, "Continue?");
    EXPECT_FALSE(Enabled(*frame, ID_START_ANALYZER));
    EXPECT_FALSE(Enabled(*frame, ID_STOP_ANALYZER));
    EXPECT_TRUE(Enabled(*frame, ID_FILE_REPLAY_CALL));
    EXPECT_FALSE(frame->RunCommand(ID_START_ANALYZER));
    // The commands whose dialogs come later, or were not handed to this frame, are there,
    // greyed.
    for (unsigned id : {ID_SETTINGS, ID_DISPLAY_FILTERS, ID_ALERTS_AND_ALARMS, ID_REPORTS,
                        ID_WATCHES, ID_CALL_FILTERS, ID_SELECT_ADAPTER, ID_SETTINGS_SUMMARY})
        EXPECT_FALSE(Enabled(*frame, id)) << id;
    for (unsigned id : {ID_CAPTURE_CALL, ID_RECORD_CALL, ID_VIEW_LOG_FILE, ID_PLAYBACK_G711_ALAW,
                        ID_PLAYBACK_G711_ULAW, ID_APP_ABOUT, ID_APP_EXIT})
        EXPECT_TRUE(Enabled(*frame, id)) << id;
}

TEST_F(MainFrameTest, TheQuietFrameHasTheStationPanesAndMenu) {
    g_QuietMode.store(true);
    CMainFrame* frame = Open(true);
    EXPECT_TRUE(prompter->Requests().empty());
    EXPECT_EQ(frame->GetToolBar(), nullptr);
    EXPECT_FALSE(frame->GetModeCombo()->isEnabled());
    EXPECT_EQ(frame->GetModeCombo()->currentText(), "Analyze Network");
    EXPECT_EQ(MenuTitles(*frame), (QStringList{"&File", "&Edit", "&Capture", "&Record", "&View",
                                               "&Options", "&Tools", "&Help"}));
    ASSERT_NE(frame->GetAction(ID_PEER_DETAILS), nullptr);
    EXPECT_EQ(frame->GetAction(ID_START_PEERING)->text(), "St&art Peering Fabric");
    const QStringList panes = {"Session: 00:00:00", "Avg. Call Rate:  0.00/sec",
                               "Errors Detected: 0", "Error Rate:  0.000%", "Registered: 0"};
    const int widths[] = {125, 100, 150, 135, 125};
    for (int pane = 1; pane <= 5; ++pane) {
        EXPECT_EQ(frame->GetPaneText(pane), panes[pane - 1]) << pane;
        EXPECT_GE(frame->GetPaneWidth(pane), widths[pane - 1]) << pane;
    }
}

TEST_F(MainFrameTest, TheToggleCommandsSwitchTheirOptionsAndShowTheCheckMark) {
    CMainFrame* frame = Open();
    const std::pair<unsigned, std::function<bool()>> toggles[] = {
        {ID_CAPTURE_ERRORS, [] { return Configuration.GetCaptureErrors(); }},
        {ID_CAPTURE_WATCHES, [] { return Configuration.GetCaptureWatches(); }},
        {ID_CAPTURE_MEDIA, [] { return Configuration.GetCaptureMedia(); }},
        {ID_RECORD_WATCHES, [] { return Configuration.GetRecordWatches(); }},
    };
    for (const auto& [id, option] : toggles) {
        const bool before = option();
        frame->GetAction(id)->trigger();
        EXPECT_NE(option(), before) << id;
        EXPECT_EQ(frame->GetAction(id)->isChecked(), option()) << id;
    }
    frame->GetAction(ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_FALSE(frame->GetAction(ID_VIEW_STATUS_BAR)->isChecked());
    frame->GetAction(ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_TRUE(frame->GetAction(ID_VIEW_STATUS_BAR)->isChecked());
}

TEST_F(MainFrameTest, ImportCommandReplaysASipCaptureToItsEndMessage) {
    CMainFrame* frame = Open();
    // The calls themselves are kept: an address alone could be the next call's once the first
    // has gone.
    std::set<std::shared_ptr<void>> calls;
    frame->SetViewMessageHandler([&calls](const ViewMessage& message) {
        if (message.id == UM_ADD_CALL)
            calls.insert(message.object);
    });
    const std::string path = testkit::SharedTestData("wiki__sip-rtp-g711.pcap").string();
    ChooseFileWhenAsked(path);
    ASSERT_TRUE(frame->RunCommand(ID_FILE_IMPORT_CAPTURE));
    EXPECT_EQ(log.Count("Loading Ethereal Capture File " + path), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return log.Count("MainFrame: UM_IMPORT_EOF, calling stop analyzer...") == 1 &&
               !doc.IsRunning();
    }));
    ASSERT_TRUE(doc.WaitForLoad(10s));
    ProcessPendingEvents();

    // Two dialogs in the capture, as tshark counts them.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_GE(frame->GetRefreshCount(), 1);
    EXPECT_TRUE(frame->windowTitle().startsWith(
        "wiki__sip-rtp-g711.pcap - Vantora (tm) Professional Edition w/QoS Version 3.12.1"))
        << frame->windowTitle().toStdString();
    auto* progress = frame->findChild<QProgressDialog*>("StatusDialog");
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(Enabled(*frame, ID_FILE_REPLAY_CALL));
    EXPECT_FALSE(Enabled(*frame, ID_STOP_ANALYZER));

    // Wide enough for every pane, as on a desktop screen.
    frame->showNormal();
    frame->resize(1400, 800);
    ProcessPendingEvents();
    const fs::path artifacts = VANTORA_ARTIFACTS_DIR;
    fs::create_directories(artifacts);
    EXPECT_TRUE(frame->grab().save(
        QString::fromStdString((artifacts / "main-frame-after-import.png").string())));

    frame->GetAction(ID_APP_EXIT)->trigger();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_FALSE(Configuration.GetApplicationWindowPos().empty());
    EXPECT_TRUE(doc.CanCloseFrame(true));
    EXPECT_EQ(log.Count("CanCloseFrame: returning true"), 1);
}

TEST_F(MainFrameTest, ReplayCommandReplaysANativeRecordingOfSipCallsToItsEndMessage) {
    const fs::path recording = dir / "calls.Vora";
    ASSERT_TRUE(
        WriteNativeRecording(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"), recording));
    CMainFrame* frame = Open();
    // The calls themselves are kept: an address alone could be the next call's once the first
    // has gone.
    std::set<std::shared_ptr<void>> calls;
    frame->SetViewMessageHandler([&calls](const ViewMessage& message) {
        if (message.id == UM_ADD_CALL)
            calls.insert(message.object);
    });
    ChooseFileWhenAsked(recording.string());
    ASSERT_TRUE(frame->RunCommand(ID_FILE_REPLAY_CALL));
    EXPECT_EQ(log.Count("Loading Vantora Capture File " + recording.string()), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return log.Count("MainFrame: UM_IMPORT_EOF, calling stop analyzer...") == 1 &&
               !doc.IsRunning();
    }));
    ASSERT_TRUE(doc.WaitForLoad(10s));
    ProcessPendingEvents();
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(frame->windowTitle().startsWith("calls.Vora - Vantora (tm)"))
        << frame->windowTitle().toStdString();
    frame->GetAction(ID_APP_EXIT)->trigger();
    EXPECT_TRUE(window->IsClosed());
}

TEST_F(MainFrameTest, TheImportDialogOffersLinuxCapturesAndReplaysARecordingChosenInIt) {
    const fs::path recording = dir / "calls.Vora";
    ASSERT_TRUE(
        WriteNativeRecording(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"), recording));
    CMainFrame* frame = Open();
    EXPECT_EQ(frame->GetAction(ID_FILE_IMPORT_CAPTURE)->text(),
              "&Import libpcap Format Capture File...");
    QString title;
    QStringList filters;
    auto* timer = new QTimer;
    // What the dialog offers is noted first; then the recording is chosen.
    QObject::connect(timer, &QTimer::timeout, timer, [&title, &filters, &recording, timer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        ChooseFileWhenAsked(recording.string());
        timer->deleteLater();
    });
    timer->start(10);
    ASSERT_TRUE(frame->RunCommand(ID_FILE_IMPORT_CAPTURE));
    EXPECT_EQ(title, "Import libpcap Format Capture File");
    ASSERT_FALSE(filters.isEmpty());
    for (const char* pattern : {"*.pcap", "*.pcapng", "*.cap", "*.Vora"})
        EXPECT_TRUE(filters.front().contains(pattern)) << filters.front().toStdString();
    EXPECT_TRUE(filters.contains("All Files (*)"));
    // The recording is no libpcap file: it is replayed, not refused.
    EXPECT_EQ(log.Count("Loading Vantora Capture File " + recording.string()), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return log.Count("MainFrame: UM_IMPORT_EOF, calling stop analyzer...") == 1 &&
               !doc.IsRunning();
    }));
    ASSERT_TRUE(doc.WaitForLoad(10s));
    for (const PromptRequest& request : prompter->Requests())
        EXPECT_NE(request.caption, "Open Failed") << request.text;
}

TEST_F(MainFrameTest, AReplayOfAFileThatIsNoRecordingSaysSoAndStopsTheRun) {
    CMainFrame* frame = Open();
    const std::string path = testkit::SharedTestData("wiki__sip-rtp-g711.pcap").string();
    ChooseFileWhenAsked(path);
    ASSERT_TRUE(frame->RunCommand(ID_FILE_REPLAY_CALL));
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return log.Count("MainFrame: UM_IMPORT_EOF, calling stop analyzer...") == 1 &&
               !doc.IsRunning();
    }));
    ASSERT_TRUE(doc.WaitForLoad(10s));
    bool told = false;
    for (const PromptRequest& request : prompter->Requests())
        told = told || request.caption == "Invalid File Format";
    EXPECT_TRUE(told);
}

TEST_F(MainFrameTest, ACancelledFileDialogStartsNothing) {
    CMainFrame* frame = Open();
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
            timer->deleteLater();
        }
    });
    timer->start(20);
    ASSERT_TRUE(frame->RunCommand(ID_FILE_IMPORT_CAPTURE));
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(log.Count("Loading Ethereal Capture File"), 0);
}

TEST_F(MainFrameTest, G711PlaybackWritesTheWavBesideTheSamples) {
    CMainFrame* frame = Open();
    const fs::path samples = dir / "call.g711u";
    std::ofstream(samples, std::ios::binary) << std::string(1500, '\x7f');
    ChooseFileWhenAsked(samples.string());
    ASSERT_TRUE(frame->RunCommand(ID_PLAYBACK_G711_ULAW));
    ASSERT_TRUE(fs::exists(dir / "call.wav"));
    EXPECT_EQ(fs::file_size(dir / "call.wav"), 1544u);
    EXPECT_EQ(log.Count("MainFrame: opening " + (dir / "call.wav").string()), 1);

    // An empty file plays nothing.
    const fs::path empty = dir / "empty.711";
    std::ofstream(empty, std::ios::binary).flush();
    ChooseFileWhenAsked(empty.string());
    ASSERT_TRUE(frame->RunCommand(ID_PLAYBACK_G711_ALAW));
    EXPECT_EQ(log.Count("MainFrame: opening " + (dir / "empty.wav").string()), 0);
}

TEST_F(MainFrameTest, AnHtmlReportIsHandedToTheConfiguredBrowserAsOneArgument) {
    CReportManager& reports = LocalReports();
    reports.SetReportBaseFolder(dir.Path().string());
    reports.SetReportFormat(ReportKind::SessionSummary, 0);
    reports.SetReportEnabled(ReportKind::SessionSummary, true);
    ASSERT_EQ(reports.Open(ReportKind::SessionSummary), 1);
    // A real program that notes the arguments it was started with.
    const fs::path browser = dir / "browser";
    const fs::path noted = dir / "browser-arguments.txt";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << noted.string() << ".tmp'\n"
                           << "mv '" << noted.string() << ".tmp' '" << noted.string() << "'\n";
    fs::permissions(browser, fs::perms::owner_all);
    reports.SetInternetBrowser(browser.string());

    CMainFrame* frame = Open();
    EXPECT_TRUE(frame->RunCommand(ID_VIEW_SESSION_REPORT));
    EXPECT_TRUE(ProcessEventsUntil([&] { return fs::exists(noted); }, 20s));
    std::ifstream file(noted);
    std::string argument;
    std::getline(file, argument);
    EXPECT_EQ(argument, FileUrl(reports.GetReportCurrentFileName(ReportKind::SessionSummary)));

    // Without a browser: the message, and nothing started.
    reports.SetInternetBrowser("");
    EXPECT_TRUE(frame->RunCommand(ID_VIEW_SESSION_REPORT));
    ASSERT_FALSE(prompter->Requests().empty());
    EXPECT_EQ(prompter->Requests().back().caption, "Cannot View Session Summary Report");
    reports.CloseReport(ReportKind::SessionSummary);
    reports.SetReportEnabled(ReportKind::SessionSummary, false);
}

} // namespace

namespace {

TEST_F(MainFrameTest, WithoutARunOnlyTheEndpointReportFollowsChangedSettings) {
    CReportManager& reports = LocalReports();
    reports.SetReportBaseFolder(dir.Path().string());
    g_ActionQueue.Start();
    g_ActionQueue.Flush();
    CMainFrame* frame = Open();
    frame->SnapshotReportSettings();
    reports.SetReportFormat(ReportKind::CallSummary, kReportFormatText);
    reports.SetReportEnabled(ReportKind::EndpointSummary, true);
    frame->ApplyReportSettings();
    std::vector<int> types;
    for (const auto& item : g_ActionQueue.TakeAll())
        types.push_back(item->GetType());
    // The Endpoint Summary's open (action 6); the Call Summary waits for a run.
    EXPECT_EQ(types, std::vector<int>{6});
    reports.SetReportEnabled(ReportKind::EndpointSummary, false);
    reports.SetReportFormat(ReportKind::CallSummary, kReportFormatHtml);
}

} // namespace

namespace {

TEST_F(MainFrameTest, TheLogFileOpensInTheDesktopsViewerAndTheViewsCommandsReachTheView) {
    CMainFrame* frame = Open();
    ASSERT_TRUE(frame->RunCommand(ID_VIEW_LOG_FILE));
    EXPECT_EQ(log.Count("MainFrame: opening " + GetLogFileName()), 1);

    std::vector<unsigned> viewCommands;
    frame->SetViewCommandHandler([&viewCommands](unsigned id) { viewCommands.push_back(id); });
    frame->GetAction(ID_CAPTURE_CALL)->trigger();
    frame->GetAction(ID_RECORD_CALL)->trigger();
    EXPECT_EQ(viewCommands, (std::vector<unsigned>{ID_CAPTURE_CALL, ID_RECORD_CALL}));
}

} // namespace
