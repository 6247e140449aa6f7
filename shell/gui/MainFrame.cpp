// The main frame's creation: bars, status panes, menus, the adapter check and the daemon
// settings; its messages and its close.
#include "shell/gui/MainFrame.h"

#include "capture/PCapAdapters.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/ViewMessages.h"
#include "media/AlarmThresholds.h"
#include "platform/UserPrompt.h"
#include "reports/ReportManager.h"
#include "shell/AppGlobals.h"
#include "shell/DaemonSettingsFile.h"
#include "shell/FrameCommands.h"
#include "shell/FrameMessages.h"
#include "shell/StationMessages.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/FrameDialogs.h"
#include "shell/gui/StatusDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QShortcutEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// The figures' panes: the string each shows until a view writes it.
constexpr const char* kSessionPane = "Session: 00:00:00";          // 131
constexpr const char* kActiveCallsPane = "Active Calls: 0";        // 130
constexpr const char* kCallsCompletedPane = "Calls Completed: 0";  // 132
constexpr const char* kCallRatePane = "Avg. Call Rate:  0.00/sec"; // 134
constexpr const char* kErrorsPane = "Errors Detected: 0";          // 133
constexpr const char* kErrorRatePane = "Error Rate:  0.000%";      // 135
constexpr const char* kRegisteredPane = "Registered: 0";           // 138

struct PaneSetting {
    const char* text;
    int width; // pixels at least; 0 keeps the width of the text
};

// Panes 1 to 7 of the normal frame and of the station (quiet) frame.
constexpr std::array<PaneSetting, 7> kNormalPanes{{{kSessionPane, 125},
                                                   {kActiveCallsPane, 100},
                                                   {kCallsCompletedPane, 150},
                                                   {kCallRatePane, 135},
                                                   {kErrorsPane, 125},
                                                   {kErrorRatePane, 125},
                                                   {kRegisteredPane, 100}}};
constexpr std::array<PaneSetting, 7> kStationPanes{{{kSessionPane, 125},
                                                    {kCallRatePane, 100},
                                                    {kErrorsPane, 150},
                                                    {kErrorRatePane, 135},
                                                    {kRegisteredPane, 125},
                                                    {kErrorRatePane, 0},
                                                    {kRegisteredPane, 0}}};

constexpr const char* kModeTexts[] = {"Analyze Network", "Analyze & Record", "Record Only"};

// The menu text without its accelerator part ("&Capture Call\tAlt+C").
QString MenuText(const char* text) {
    const QString full = QString::fromUtf8(text);
    const qsizetype tab = full.indexOf('\t');
    return tab < 0 ? full : full.left(tab);
}

QString Accelerator(const char* text) {
    const QString full = QString::fromUtf8(text);
    const qsizetype tab = full.indexOf('\t');
    return tab < 0 ? QString() : full.mid(tab + 1);
}

// The plain words of a menu text, for tool tips and the message pane.
QString Prompt(const QString& text) {
    QString plain = text;
    plain.remove(QRegularExpression("&(?!&)"));
    plain.replace("&&", "&");
    if (plain.endsWith("..."))
        plain.chop(3);
    return plain;
}

// The width a status pane needs to show the text whole: the text, the frame, the margins and
// the indent the label keeps on each side.
int PaneWidthFor(const QLabel& pane, const QString& text) {
    const QFontMetrics metrics = pane.fontMetrics();
    // A label with a frame and no indent of its own keeps half an "x" from its edge.
    const int indent = pane.indent() >= 0      ? pane.indent()
                       : pane.frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2
                                               : 0;
    return metrics.horizontalAdvance(text) + 2 * pane.frameWidth() + 2 * pane.margin() +
           2 * indent + 8;
}

// The adapter that the options' adapter text points at: its leading decimal number is the
// index in the capture adapter list (a device name has none and counts as 0).
bool HasSelectedAdapter(const std::string& adapters) {
    if (adapters.empty())
        return false;
    int index = 0;
    for (char c : adapters) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        index = index * 10 + (c - '0');
        if (index > 1000000)
            return false;
    }
    return PCapAdapterList.GetAt(index) != nullptr;
}

} // namespace

struct CMainFrame::ReportSnapshot {
    ReportSettingsSnapshot settings;
};

CMainFrame::CMainFrame(CVantoraDoc& document, bool quiet) : m_document(document), m_quiet(quiet) {
    setObjectName("MainFrame");
    if (!m_quiet)
        CreateToolBar();
    CreateModeBar();
    CreateStatusBar();
    SetCentralView(new QWidget(this));
    // The start's filter step edits a filter that does not compile in the adapter dialog.
    m_document.SetCaptureFilterEditor([this] { return SelectAdapter(); });
    // A member's text message: shown in a box of its own that holds nothing up, as plain text.
    m_document.SetPeerTextViewer([this](const std::string& caption, const std::string& text) {
        auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(caption),
                                    QString::fromStdString(text), QMessageBox::Ok, this);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
    // The start's recording step; without the dialog a run records with the stored options.
    m_document.SetRecordingSettingsDialog([this](int captureMode) {
        const FrameDialogs& dialogs = GetFrameDialogs();
        return !dialogs.recording || dialogs.recording(this, captureMode);
    });
    CheckAdapters();
    CreateMenus();
    LoadDaemonSettings();
    // The commands' states and the local peer's call figure, and the flow-control tick of a
    // run until a main view sits here: its one-second refresh checks the input queue from then
    // on.
    m_tick = new QTimer(this);
    connect(m_tick, &QTimer::timeout, this, [this] { OnTick(); });
    m_tick->start(1000);
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
    m_document.SetCaptureFilterEditor({});
    m_document.SetPeerTextViewer({});
    m_document.SetRecordingSettingsDialog({});
}

void CMainFrame::CreateToolBar() {
    m_toolBar = addToolBar("Toolbar");
    m_toolBar->setObjectName("ToolBar");
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 15));
}

void CMainFrame::CreateModeBar() {
    m_modeBar = addToolBar("Mode");
    m_modeBar->setObjectName("ModeBar");
    m_modeBar->setMovable(false);
    m_modeBar->addWidget(new QLabel("Mode:", m_modeBar));
    m_modeCombo = new QComboBox(m_modeBar);
    m_modeCombo->setObjectName("ModeCombo");
    m_modeCombo->setToolTip("Capture mode");
    for (const char* text : kModeTexts)
        m_modeCombo->addItem(text);
    m_modeBar->addWidget(m_modeCombo);
    m_modeCombo->setCurrentIndex(0);
    CaptureMode.store(CAPTURE_MODE_ANALYZE);
    connect(m_modeCombo, &QComboBox::currentIndexChanged, this,
            [this](int index) { OnModeChanged(index); });
    // The station analyzes only; a run from an options file on the command line takes the
    // capture mode from its "Session Mode".
    if (m_quiet) {
        m_modeCombo->setEnabled(false);
    } else if (Configuration.IsCommandLineConfiguration()) {
        const int mode = Configuration.GetSessionMode();
        if (mode >= CAPTURE_MODE_ANALYZE && mode <= CAPTURE_MODE_RECORD)
            m_modeCombo->setCurrentIndex(mode - 1);
    }
}

void CMainFrame::OnModeChanged(int index) {
    if (index >= 0 && index < 3)
        CaptureMode.store(index + 1);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    m_panes[0] = new QLabel("Ready", bar);
    bar->addWidget(m_panes[0], 1);
    const auto& settings = m_quiet ? kStationPanes : kNormalPanes;
    for (size_t i = 0; i < settings.size(); ++i) {
        auto* pane = new QLabel(settings[i].text, bar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The pane's pixel width, or the text's when the desktop's font needs more.
        pane->setFixedWidth(std::max(settings[i].width, PaneWidthFor(*pane, pane->text())));
        m_panes[i + 1] = pane;
        bar->addPermanentWidget(pane);
    }
}

void CMainFrame::SetCentralView(QWidget* view) {
    if (view == nullptr)
        return;
    if (m_centralView && m_centralView != view)
        m_centralView->deleteLater();
    m_centralView = view;
    setCentralWidget(view);
}

void CMainFrame::SetPaneText(int pane, const QString& text) {
    if (pane < 0 || pane >= kPaneCount)
        return;
    QLabel* label = m_panes[pane];
    label->setText(text);
    // A figure that outgrows its pane widens it (never narrows it, so the bar does not
    // jitter as the figures change): a cut figure reads as another number.
    if (pane != 0) {
        const int needed = PaneWidthFor(*label, text);
        if (needed > label->width())
            label->setFixedWidth(needed);
    }
    // Written with immediate redraw, as the figures of a busy run would otherwise wait.
    label->repaint();
}

QString CMainFrame::GetPaneText(int pane) const {
    return pane >= 0 && pane < kPaneCount ? m_panes[pane]->text() : QString();
}

int CMainFrame::GetPaneWidth(int pane) const {
    return pane >= 0 && pane < kPaneCount ? m_panes[pane]->width() : 0;
}

QMenu* CMainFrame::AddPopup(const char* text) {
    return menuBar()->addMenu(QString::fromUtf8(text));
}

QAction* CMainFrame::AddCommand(QMenu* menu, unsigned id, const char* text) {
    QAction* action = menu->addAction(MenuText(text));
    action->setObjectName(QString::number(id));
    const QString accelerator = Accelerator(text);
    if (!accelerator.isEmpty())
        action->setShortcut(QKeySequence(accelerator));
    action->setStatusTip(Prompt(action->text()));
    // Checkable where a check mark can show.
    switch (id) {
    case ID_CAPTURE_ERRORS:
    case ID_CAPTURE_WATCHES:
    case ID_CAPTURE_MEDIA:
    case ID_RECORD_WATCHES:
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_PEER_DETAILS:
        action->setCheckable(true);
        break;
    default:
        break;
    }
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    m_actions[id] = action;
    return action;
}

void CMainFrame::CreateMenus() {
    QMenu* file = AddPopup("&File");
    AddCommand(file, ID_START_ANALYZER, "Sta&rt Analyzer");
    AddCommand(file, ID_STOP_ANALYZER, "Sto&p Analyzer");
    file->addSeparator();
    AddCommand(file, ID_CAPTURE_CALL, "&Capture Call\tAlt+C");
    AddCommand(file, ID_RECORD_CALL, "Recor&d Call\tAlt+R");
    file->addSeparator();
    AddCommand(file, ID_FILE_REPLAY_CALL, "Repla&y Vantora Capture File...");
    AddCommand(file, ID_FILE_IMPORT_CAPTURE, "&Import libpcap Format Capture File...");
    file->addSeparator();
    AddCommand(file, ID_APP_EXIT, "E&xit");

    QMenu* edit = AddPopup("&Edit");
    AddCommand(edit, ID_SETTINGS, "&Settings...");
    AddCommand(edit, ID_DISPLAY_FILTERS, "Display &Filters...");
    AddCommand(edit, ID_ALERTS_AND_ALARMS, "A&lerts && Alarms...");
    AddCommand(edit, ID_REPORTS, "&Reports...");
    edit->addSeparator();
    AddCommand(edit, ID_WATCHES, "&Watches...");
    AddCommand(edit, ID_CALL_FILTERS, "&Call Filters...");
    edit->addSeparator();
    AddCommand(edit, ID_SELECT_ADAPTER, "Select &Adapter...");

    QMenu* capture = AddPopup("&Capture");
    AddCommand(capture, ID_CAPTURE_ERRORS, "Calls With &Errors");
    AddCommand(capture, ID_CAPTURE_WATCHES, "&Watched Calls");
    AddCommand(capture, ID_CAPTURE_MEDIA, "&Media Streams From Watched Calls");

    QMenu* record = AddPopup("&Record");
    AddCommand(record, ID_RECORD_WATCHES, "&Watched Calls");

    QMenu* view = AddPopup("&View");
    AddCommand(view, ID_SETTINGS_SUMMARY, "&Settings Summary...");
    AddCommand(view, ID_VIEW_LOG_FILE, "&Log File...");
    view->addSeparator();
    AddCommand(view, ID_VIEW_CALL_REPORT, "&Call Summary Report");
    AddCommand(view, ID_VIEW_ERROR_REPORT, "&Error Summary Report");
    AddCommand(view, ID_VIEW_WATCH_REPORT, "&Watch Summary Report");
    AddCommand(view, ID_VIEW_SESSION_REPORT, "Sessio&n Summary Report");
    AddCommand(view, ID_VIEW_ALERT_REPORT, "&Alert Summary Report");
    AddCommand(view, ID_VIEW_ALARM_REPORT, "Alar&m Summary Report");
    AddCommand(view, ID_VIEW_ENDPOINT_REPORT, "Endp&oint Summary Report");
    AddCommand(view, ID_VIEW_ROGUE_AUDIO_REPORT, "Ro&gue Audio Report");
    AddCommand(view, ID_VIEW_ROGUE_VIDEO_REPORT, "Rog&ue Video Report");
    AddCommand(view, ID_VIEW_RTCPXR_REPORT, "&RTCP XR Report");
    AddCommand(view, ID_VIEW_CDR_REPORT, "C&DR Report");
    view->addSeparator();
    AddCommand(view, ID_VIEW_TOOLBAR, "&Toolbar");
    AddCommand(view, ID_VIEW_STATUS_BAR, "Status &Bar");
    if (m_quiet) {
        view->addSeparator();
        AddCommand(view, ID_PEER_DETAILS, "&Peer Details");
        QMenu* options = AddPopup("&Options");
        AddCommand(options, ID_START_PEERING, "St&art Peering Fabric");
        AddCommand(options, ID_STOP_PEERING, "St&op Peering Fabric");
        options->addSeparator();
        AddCommand(options, ID_REMOTE_SOFTWARE_UPDATES, "&Remote Software Updates...");
    }

    QMenu* tools = AddPopup("&Tools");
    QMenu* playback = tools->addMenu("&Playback G.711 Audio...");
    AddCommand(playback, ID_PLAYBACK_G711_ALAW, "G.711 &ALaw File...");
    AddCommand(playback, ID_PLAYBACK_G711_ULAW, "G.711 &uLaw File...");

    QMenu* help = AddPopup("&Help");
    AddCommand(help, ID_HELP_TOPICS, "&Help Topics");
    AddCommand(help, ID_APP_ABOUT, "&About Vantora...");

    // The accelerators and the menu bar's mnemonics share keys: both see the key first here.
    menuBar()->installEventFilter(this);
    for (const auto& [id, action] : m_actions)
        if (!action->shortcut().isEmpty())
            action->installEventFilter(this);

    // The menus ask for their items' states before they open.
    for (QMenu* menu : findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });

    if (m_toolBar) {
        QStyle* look = style();
        const std::pair<unsigned, QStyle::StandardPixmap> buttons[] = {
            {ID_FILE_REPLAY_CALL, QStyle::SP_MediaSeekForward},
            {0, QStyle::SP_CustomBase},
            {ID_CAPTURE_CALL, QStyle::SP_DialogSaveButton},
            {ID_RECORD_CALL, QStyle::SP_DriveHDIcon},
            {0, QStyle::SP_CustomBase},
            {ID_FILE_IMPORT_CAPTURE, QStyle::SP_DialogOpenButton},
            {0, QStyle::SP_CustomBase},
            {ID_START_ANALYZER, QStyle::SP_MediaPlay},
            {ID_STOP_ANALYZER, QStyle::SP_MediaStop},
            {0, QStyle::SP_CustomBase},
            {ID_UNLOCK_CALL, QStyle::SP_DialogResetButton},
            {0, QStyle::SP_CustomBase},
            {ID_WATCHES, QStyle::SP_FileDialogDetailedView},
            {ID_APP_ABOUT, QStyle::SP_MessageBoxInformation},
        };
        for (const auto& [id, icon] : buttons) {
            if (id == 0) {
                m_toolBar->addSeparator();
                continue;
            }
            QAction* action = GetAction(id);
            if (action == nullptr) {
                // Unlock Current Call is the main view's; it has no menu item.
                action = new QAction("Unlock Current Call", this);
                action->setObjectName(QString::number(id));
                connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
                m_actions[id] = action;
            }
            action->setIcon(look->standardIcon(icon));
            action->setToolTip(Prompt(action->text()));
            m_toolBar->addAction(action);
        }
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Shortcut)
        return QMainWindow::eventFilter(watched, event);
    const QKeySequence& key = static_cast<QShortcutEvent*>(event)->key();
    for (const auto& [id, action] : m_actions) {
        if (action->shortcut() != key || !action->isEnabled())
            continue;
        RunCommand(id);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

QAction* CMainFrame::GetAction(unsigned id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

// Creation step of the adapter check: a frame that may not ask says so in the log; otherwise
// the question comes again until an adapter is chosen or the operator says No.
void CMainFrame::CheckAdapters() {
    if (NoCaptureAdapters != 0 || g_QuietMode.load())
        return;
    while (!HasSelectedAdapter(Configuration.GetNetworkAdapters())) {
        if (Configuration.IsCommandLineConfiguration()) {
            LogError("No Adapter has been selected.");
            NoCaptureAdapters = 1;
            return;
        }
        if (UserPrompt::MessageBox("To proceed, you must first select an adapter.\n\nDo you "
                                   "wish to select an adapter?",
                                   "Continue?", PromptButtons::YesNo,
                                   PromptIcon::Question) != PromptAnswer::Yes) {
            NoCaptureAdapters = 1;
            return;
        }
        if (!GetFrameDialogs().selectAdapter) {
            // Without the dialog a Yes cannot choose one, and asking again would never end.
            LogInfo("MainFrame: no adapter dialog; live capture stays off until an adapter is "
                    "selected in the options");
            NoCaptureAdapters = 1;
            return;
        }
        SelectAdapter();
        // The dialog read the device list again, and with it whether any adapter is usable.
        if (NoCaptureAdapters != 0)
            return;
    }
}

bool CMainFrame::SelectAdapter() {
    const FrameDialogs& dialogs = GetFrameDialogs();
    if (!dialogs.selectAdapter || !dialogs.selectAdapter(this))
        return false;
    // The title names the addresses of the adapters chosen now.
    m_document.RefreshTitle();
    UpdateCommandStates();
    return true;
}

void CMainFrame::OnSettings(unsigned id) {
    const FrameDialogs& dialogs = GetFrameDialogs();
    const auto& sheet = id == ID_REPORTS ? dialogs.reports : dialogs.settings;
    if (!sheet)
        return;
    SnapshotReportSettings();
    if (!sheet(this, m_document))
        return;
    // The operator chose the options held now: the files may be replaced again.
    Configuration.ClearLoadProblem();
    Configuration.Save();
    LocalReports().Save();
    ApplyReportSettings();
}

void CMainFrame::OnAlertsAndAlarms() {
    const FrameDialogs& dialogs = GetFrameDialogs();
    if (!dialogs.alertsAndAlarms || !dialogs.alertsAndAlarms(this))
        return;
    // The operator chose the thresholds and options held now: both files may be replaced.
    g_AlarmThresholds.ClearLoadProblem();
    g_AlarmThresholds.Save();
    Configuration.ClearLoadProblem();
    Configuration.Save();
}

void CMainFrame::ShowSettingsSummary(bool wait) {
    if (const FrameDialogs& dialogs = GetFrameDialogs(); dialogs.settingsSummary)
        dialogs.settingsSummary(this, wait);
}

bool CMainFrame::HasCommandDialog(unsigned id) {
    const FrameDialogs& dialogs = GetFrameDialogs();
    switch (id) {
    case ID_SETTINGS:
        return static_cast<bool>(dialogs.settings);
    case ID_REPORTS:
        return static_cast<bool>(dialogs.reports);
    case ID_SETTINGS_SUMMARY:
        return static_cast<bool>(dialogs.settingsSummary);
    case ID_DISPLAY_FILTERS:
        return static_cast<bool>(dialogs.displayFilters);
    case ID_ALERTS_AND_ALARMS:
        return static_cast<bool>(dialogs.alertsAndAlarms);
    case ID_SELECT_ADAPTER:
        return static_cast<bool>(dialogs.selectAdapter);
    case ID_WATCHES:
        return static_cast<bool>(dialogs.watches);
    case ID_CALL_FILTERS:
        return static_cast<bool>(dialogs.callFilters);
    case ID_PEER_DETAILS:
        return static_cast<bool>(dialogs.peerView);
    case ID_REMOTE_SOFTWARE_UPDATES:
        return static_cast<bool>(dialogs.remoteUpdates);
    default:
        return true;
    }
}

void CMainFrame::LoadDaemonSettings() {
    const std::string file = PrepareDaemonSettingsFile(g_StartDirectory);
    if (!file.empty())
        LogDebug("MainFrame: daemon settings in %s", file.c_str());
}

void CMainFrame::SnapshotReportSettings() {
    m_reportSnapshot = std::make_unique<ReportSnapshot>();
    m_reportSnapshot->settings = LocalReports().TakeSettingsSnapshot();
}

void CMainFrame::ApplyReportSettings() {
    if (!m_reportSnapshot)
        return;
    LocalReports().ApplySettingsChanges(m_reportSnapshot->settings, m_document.IsRunning());
    m_reportSnapshot.reset();
}

std::unique_ptr<CLoadProgress> CMainFrame::MakeStatusDialog() {
    return std::make_unique<CStatusDlg>(this);
}

void CMainFrame::OnTick() {
    // A main view checks the input queue after each refresh of a live run itself.
    if (!m_viewRefresh && m_document.IsRunning())
        m_document.CheckInputQueue();
    m_document.UpdatePeerCalls();
    PeersChanged();
    UpdateCommandStates();
}

void CMainFrame::ShowPeerView(bool show) {
    const FrameDialogs& dialogs = GetFrameDialogs();
    if (!m_peerView && show && dialogs.peerView && m_document.GetPeerObject())
        m_peerView = dialogs.peerView(this, m_document);
    if (!m_peerView)
        return;
    m_peerView->setVisible(show);
    if (show) {
        m_peerView->raise();
        m_peerView->activateWindow();
    }
    UpdateCommandStates();
}

void CMainFrame::PeersChanged() {
    const FrameDialogs& dialogs = GetFrameDialogs();
    if (m_peerView && dialogs.peersChanged)
        dialogs.peersChanged(m_peerView);
}

void CMainFrame::ClosePeerView() {
    if (m_peerView)
        delete m_peerView.data();
    UpdateCommandStates();
}

void CMainFrame::UpdateCommandStates() {
    FrameCommandState state = FrameCommandState::Current();
    state.hasPeerObject = m_document.GetPeerObject() != nullptr;
    state.peerViewVisible = m_peerView && m_peerView->isVisible();
    for (const auto& [id, action] : m_actions) {
        if (const std::optional<ReportKind> kind = ReportViewerKind(id)) {
            action->setEnabled(IsReportViewerEnabled(*kind));
            continue;
        }
        const std::optional<bool> viewEnabled =
            m_viewCommandEnabled ? m_viewCommandEnabled(id) : std::nullopt;
        action->setEnabled(viewEnabled.value_or(IsFrameCommandEnabled(id, state)) &&
                           HasCommandDialog(id));
        if (action->isCheckable() && id != ID_VIEW_TOOLBAR && id != ID_VIEW_STATUS_BAR)
            action->setChecked(IsFrameCommandChecked(id, state));
    }
    if (QAction* toolbar = GetAction(ID_VIEW_TOOLBAR)) {
        toolbar->setEnabled(m_toolBar != nullptr);
        toolbar->setChecked(m_toolBar != nullptr && m_toolBar->isVisible());
    }
    if (QAction* status = GetAction(ID_VIEW_STATUS_BAR))
        status->setChecked(statusBar()->isVisible());
    const QString title = QString::fromStdString(m_document.GetTitle());
    if (!title.isEmpty() && title != windowTitle())
        setWindowTitle(title);
}

void CMainFrame::PostMessage(ViewMessage message) {
    // Made and posted under the lock, so that the events keep the messages' order.
    std::lock_guard lock(m_postedLock);
    auto* wake = new QEvent(QEvent::User);
    m_posted.push_back({wake, std::move(message)});
    QCoreApplication::postEvent(this, wake);
}

bool CMainFrame::event(QEvent* event) {
    std::optional<ViewMessage> message;
    {
        // Qt hands a receiver its posted events in the order they were posted: the event is
        // the first queued, unless Qt dropped some before it (whose messages go with them).
        std::lock_guard lock(m_postedLock);
        const auto posted = std::find_if(m_posted.begin(), m_posted.end(),
                                         [&](const Posted& entry) { return entry.event == event; });
        if (posted != m_posted.end()) {
            message = std::move(posted->message);
            m_posted.erase(m_posted.begin(), posted + 1);
        }
    }
    if (!message)
        return QMainWindow::event(event);
    HandleMessage(*message);
    return true;
}

void CMainFrame::HandleMessage(const ViewMessage& message) {
    if (message.target == MessageTarget::MainFrame) {
        if (message.id == UM_CLOSE_PEER_VIEW)
            ClosePeerView();
        else if (message.id == UM_SHOW_PEER_VIEW)
            ShowPeerView(true);
        const FrameAction action = HandleFrameMessage(&m_document, message, m_quiet);
        switch (message.id) {
        case CM_MESSAGE_RECEIVED:
        case PM_SEND_PEER_CONNECT:
        case PM_PEER_SOCKET_CONNECTED:
        case PM_DELETE_PEER_SOCKET:
        case PM_PEER_SOCKET_CLOSED:
            PeersChanged();
            break;
        default:
            break;
        }
        switch (action) {
        case FrameAction::Close:
            close();
            return;
        case FrameAction::RefreshView:
            ++m_refreshCount;
            if (m_viewRefresh)
                m_viewRefresh();
            break;
        case FrameAction::None:
            break;
        }
        UpdateCommandStates();
        return;
    }
    if (m_viewHandler)
        m_viewHandler(message);
    else
        HandleStationMessage(&m_document, message);
    if (message.id == UM_ANALYZER_STARTED || message.id == UM_ANALYZER_STOPPED)
        UpdateCommandStates();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    const QRect frame = frameGeometry();
    Configuration.SetApplicationWindowPos(QString("%1,%2,%3,%4")
                                              .arg(frame.left())
                                              .arg(frame.top())
                                              .arg(frame.left() + frame.width())
                                              .arg(frame.top() + frame.height())
                                              .toStdString());
    m_tick->stop();
    event->accept();
    if (m_closed)
        m_closed();
}
