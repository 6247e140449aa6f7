#include "ui/mainview/MainView.h"

#include "ui/model/CallPanes.h"

#include "calls/DataConnectionList.h"
#include "calls/VoIPCall.h"
#include "capture/IPThread.h"
#include "capture/PerformanceClock.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "reports/CallSummary.h"
#include "shell/VantoraDoc.h"
#include "ui/detail/DetailTabs.h"
#include "ui/mainview/CallTracePane.h"
#include "ui/mainview/NetworkMonitorPane.h"
#include "ui/mainview/PanelStack.h"
#include "ui/mainview/ProtocolListCtrl.h"
#include "ui/mainview/StatusIcons.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/CallDetailPanel.h"
#include "ui/model/CallPanes.h"
#include "ui/model/ListCommands.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainTabs.h"
#include "ui/model/StatusPaneTexts.h"
#include "ui/model/ViewMessageQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>

namespace {

// The lists' place inside the main tab control, as the list creators set it.
const QMargins kListMargins(10, 4, 10, 10);

// Messages handled per turn of the event loop; the window repaints between batches.
constexpr size_t kMessageBatch = 256;
// The refresh of a live run (view timer 1001).
constexpr int kRefreshTimer = 1001;
constexpr int kRefreshMs = 1000;

// Ids of the tab buttons whose presses the view takes and ignores.
constexpr std::int64_t kTabButton5901 = 5901;
constexpr std::int64_t kTabButton5902 = 5902;

// The lists a display reset empties: Endpoints and the remote calls, errors and watches keep
// their rows.
constexpr int kListsEmptiedByReset[] = {kActiveCallList,  kWatchList,      kRegistrationList,
                                        kErrorList,       kRecentCallList, kAlertList,
                                        kAlarmList,       kOtherAudioList, kOtherVideoList,
                                        kRemoteAlertList, kRemoteAlarmList};

} // namespace

CMainView::CMainView(QWidget* parent)
    : QWidget(parent),
      m_lists([this](int listId, const RowObject& object) { PostListSelect(listId, object); }),
      m_display(m_lists, [this](ViewMessage message) { Deliver(std::move(message)); }),
      m_messages(m_display), m_statusIcons(MakeStatusIcons()),
      m_endpointIcons(MakeEndpointIcons()) {
    setObjectName(QStringLiteral("MainView"));
    // The wake only posts to this view's event queue; Close in the destructor stops it before
    // the view goes, so a late post from another thread reaches nothing. It posts a bare event,
    // which the view never reads: the messages cross under the queue's own lock, not inside a
    // queued call made on another thread, which only Qt's event queue would order.
    m_queue = std::make_shared<CViewMessageQueue>([this] {
        std::lock_guard lock(m_wakeLock);
        auto* wake = new QEvent(QEvent::User);
        m_wakes.push_back(wake);
        QCoreApplication::postEvent(this, wake);
    });
    m_display.SetSelectionGoneHandler([this](int listId) { OnSelectionGone(listId); });
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { OnTimer(kRefreshTimer); });
}

CMainView::~CMainView() {
    m_queue->Close();
    if (m_displayTimers)
        m_displayTimers->Shutdown();
    // The list controls read the lists' rows until they are gone, so they go before the
    // members that hold the rows.
    delete m_mainTabs;
    delete m_detailArea;
}

bool CMainView::event(QEvent* event) {
    bool wake = false;
    {
        // Qt hands a receiver its posted events in their order: the wake is the first listed.
        std::lock_guard lock(m_wakeLock);
        const auto found = std::find(m_wakes.begin(), m_wakes.end(), event);
        if (found != m_wakes.end()) {
            m_wakes.erase(m_wakes.begin(), found + 1);
            wake = true;
        }
    }
    // Every other event is handled with the lock released: a context menu runs its own event
    // loop inside QWidget::event, and a message put meanwhile (from any thread) wakes the view
    // under this lock.
    if (!wake)
        return QWidget::event(event);
    TakeMessages();
    return true;
}

void CMainView::OnInitialUpdate() {
    if (m_initialized)
        return;
    m_initialized = true;
    CreateMainTabs();
    CreateDetailPanels();
    CreateCallPanes();
    CreateCallTracePanes();
    CreateNetworkMonitor();
    CreateActiveCallList();
    CreateRecentCallList();
    CreateRegistrationList();
    CreateErrorList();
    CreateWatchList();
    CreateAlertList();
    CreateAlarmList();
    CreateEndpointList();
    CreateOtherAudioList();
    CreateOtherVideoList();
    CreateRemoteCallList();
    CreateRemoteErrorList();
    CreateRemoteWatchList();
    CreateRemoteAlertList();
    CreateRemoteAlarmList();
    LogDebug("CMainView::OnInitialUpdate - Tabs Created");
    LogDebug("CMainView::OnInitialUpdate - Lists Created");
    ResetDisplay();
    LogDebug("CMainView::OnInitialUpdate - Display Reset");
    // The first tab is chosen at creation: the Network Monitor shows, every list is hidden.
    OnMainTabChange();
    LogDebug("CMainView::OnInitialUpdate - Complete");
}

void CMainView::CreateMainTabs() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_mainTabs = new QWidget(this);
    m_mainTabs->setObjectName(QString::number(kMainTabControl));
    auto* tabLayout = new QVBoxLayout(m_mainTabs);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    m_mainTabBar = new QTabBar(m_mainTabs);
    m_mainTabBar->setExpanding(false);
    m_mainTabBar->setDrawBase(true);
    for (const std::string& caption : InsertMainTabCaptions())
        m_mainTabBar->addTab(QString::fromStdString(caption));
    tabLayout->addWidget(m_mainTabBar);
    m_listArea = new CPanelStack(m_mainTabs, kListMargins);
    m_listArea->setObjectName(QStringLiteral("MainTabPages"));
    tabLayout->addWidget(m_listArea, 1);
    layout->addWidget(m_mainTabs, 1);

    m_detailArea = new CPanelStack(this, QMargins(0, 0, 0, 0));
    m_detailArea->setObjectName(QStringLiteral("DetailArea"));
    layout->addWidget(m_detailArea, 1);

    connect(m_mainTabBar, &QTabBar::currentChanged, this, [this] { OnMainTabChange(); });
}

void CMainView::CreateDetailPanels() {
    // The sub-tab controls of the detail sets; their panels are filled in by the detail panel
    // layout. Each starts hidden; the main tab switch shows the one of its tab.
    for (const int id : DetailTabControls()) {
        auto* tabs = new QWidget;
        tabs->setObjectName(QString::number(id));
        m_detailArea->AddPanel(tabs);
        tabs->hide();
        m_detailTabs[id] = tabs;
    }
    CreateDetailSets();
}

// The "Call Trace" (or "Registration Trace") message list of every set with call panes, a tab
// beside the ladder's.
void CMainView::CreateCallTracePanes() {
    for (const CallPaneSet& set : CallPaneSets()) {
        CDetailTabs* tabs = FindDetailSet(set.detailTabs);
        if (tabs == nullptr)
            continue;
        auto* pane = new CCallTracePane(nullptr);
        if (!tabs->SetPage(DetailPageKind::CallTrace, pane)) {
            delete pane;
            continue;
        }
        ColourTextPane(pane->DecodedText(), set.tracePanes[0]);
        ColourTextPane(pane->HexDump(), set.tracePanes[1]);
        m_callTraces[set.listId] = pane;
    }
}

CCallTracePane* CMainView::FindCallTrace(int listId) const {
    const auto found = m_callTraces.find(listId);
    return found != m_callTraces.end() ? found->second : nullptr;
}

std::shared_ptr<CVoIPCall> CMainView::SelectedCall() const {
    return m_selectedObject.As<CVoIPCall>();
}

void CMainView::ShowCallTrace(int listId) {
    if (CCallTracePane* pane = FindCallTrace(listId))
        pane->List()->SetCall(listId == m_selectedListId ? SelectedCall() : nullptr);
}

void CMainView::FillCallTraces() {
    for (const auto& [listId, pane] : m_callTraces) {
        if (pane->List()->GetList().GetCall())
            pane->List()->Fill();
    }
}

void CMainView::CreateNetworkMonitor() {
    m_networkPane =
        new CNetworkMonitorPane(FindDetailTabs(MainTabAt(kNetworkMonitorTab)->detailTabs));
    m_networkMonitor = m_networkPane;
    m_listArea->AddPanel(m_networkMonitor);
}

void CMainView::CreateActiveCallList() {
    CreateList(kActiveCallList);
}
void CMainView::CreateRecentCallList() {
    CreateList(kRecentCallList);
}
void CMainView::CreateRegistrationList() {
    CreateList(kRegistrationList);
}
void CMainView::CreateErrorList() {
    CreateList(kErrorList);
}
void CMainView::CreateWatchList() {
    CreateList(kWatchList);
}
void CMainView::CreateAlertList() {
    CreateList(kAlertList);
}
void CMainView::CreateAlarmList() {
    CreateList(kAlarmList);
}
void CMainView::CreateEndpointList() {
    CreateList(kEndpointList);
}
void CMainView::CreateOtherAudioList() {
    CreateList(kOtherAudioList);
}
void CMainView::CreateOtherVideoList() {
    CreateList(kOtherVideoList);
}
void CMainView::CreateRemoteCallList() {
    CreateList(kRemoteCallList);
}
void CMainView::CreateRemoteErrorList() {
    CreateList(kRemoteErrorList);
}
void CMainView::CreateRemoteWatchList() {
    CreateList(kRemoteWatchList);
}
void CMainView::CreateRemoteAlertList() {
    CreateList(kRemoteAlertList);
}
void CMainView::CreateRemoteAlarmList() {
    CreateList(kRemoteAlarmList);
}

void CMainView::CreateList(int listId) {
    // A list the display lists made before the window was built gets its control now.
    if (m_listCtrls.count(listId))
        return;
    m_lists.Create(listId);
    CTabList* found = m_lists.Find(listId);
    if (!found)
        return;
    CTabList& list = *found;
    std::vector<QIcon> icons;
    switch (list.GetSpec().icons) {
    case ListIcons::Status:
        icons = m_statusIcons;
        break;
    case ListIcons::Endpoint:
        icons = m_endpointIcons;
        break;
    case ListIcons::None:
        break;
    }
    list.SetCommandRunner(RunListCommand);
    auto* ctrl = new CTabListCtrl(list, std::move(icons), nullptr);
    m_listArea->AddPanel(ctrl);
    ctrl->hide();
    m_listCtrls[listId] = ctrl;
}

CTabListCtrl* CMainView::FindListCtrl(int listId) const {
    const auto found = m_listCtrls.find(listId);
    return found == m_listCtrls.end() ? nullptr : found->second;
}

QWidget* CMainView::FindDetailTabs(int id) const {
    const auto found = m_detailTabs.find(id);
    return found == m_detailTabs.end() ? nullptr : found->second;
}

void CMainView::OnMainTabChange() {
    ShowMainList();
    ShowDetailTabs();
    // Rows keep the texts of their last refresh, and only the shown list is refreshed: the list
    // now shown catches up at once, or a stopped run would leave its old texts for good.
    RefreshVisibleRows();
}

void CMainView::ShowMainList() {
    const MainTab* tab = MainTabAt(m_mainTabBar ? m_mainTabBar->currentIndex() : -1);
    const int shown = tab ? tab->listId : -1;
    // Hide first, so that two lists are never visible together.
    if (m_networkPane)
        m_networkPane->ShowNetworkCharts(shown == 0);
    if (m_networkMonitor && shown != 0)
        m_networkMonitor->hide();
    for (const auto& [id, ctrl] : m_listCtrls)
        if (id != shown)
            ctrl->hide();
    if (!tab)
        return;
    if (shown == 0) {
        if (m_networkMonitor)
            m_networkMonitor->show();
        return;
    }
    if (CTabListCtrl* ctrl = FindListCtrl(shown))
        ctrl->show();
}

void CMainView::ShowDetailTabs() {
    const MainTab* tab = MainTabAt(m_mainTabBar ? m_mainTabBar->currentIndex() : -1);
    const int shown = tab ? tab->detailTabs : -1;
    for (const auto& [id, tabs] : m_detailTabs)
        if (id != shown)
            tabs->hide();
    if (QWidget* tabs = FindDetailTabs(shown))
        tabs->show();
}

void CMainView::ResetDisplay() {
    for (const int id : kListsEmptiedByReset)
        if (CTabList* list = m_lists.Find(id))
            list->Rows().DeleteAll();
    ResetActiveCallPanels();
    ResetRegistrationPanels();
    ResetErrorCallPanels();
    ResetWatchedCallPanels();
    // Its rows went with the others, so its set can show none of them any longer.
    ResetRecentCallPanels();
    ResetOtherAudioPanels();
    ResetOtherVideoPanels();
    ClearEndpointDetails();
    ClearStatisticsSnapshot();
    if (m_networkPane)
        m_networkPane->Reset();
}

void CMainView::ClearStatisticsSnapshot() {
    m_snapshot = StatisticsSnapshot{};
    m_display.ClearFirstCallTime();
    g_DisplayStatistics = DisplayStatistics{};
}

void CMainView::OnAnalyzerStarted(bool replaying, bool appendTrace) {
    m_messages.SetStopped(false);
    m_snapshot = StatisticsSnapshot{};
    m_replaying = replaying;
    // The run's display timers; the stop takes them away with every removal still pending.
    if (!m_displayTimers)
        m_displayTimers = std::make_unique<TimerQueue>("DisplayTimers");
    m_display.SetTimerQueue(m_displayTimers.get());
    m_display.SetReplaying(replaying);
    if (!(replaying && appendTrace))
        ResetDisplay();
    if (!replaying)
        m_refreshTimer->start();
    if (m_networkPane)
        m_networkPane->SetRunStartTime(std::time(nullptr));
    // The document zeroed the first and latest packet times before its threads started: done
    // here, on the user-interface thread, it could wipe the first packets of the run.
    m_elapsedCaptureTime = 0;
    StartRefreshClock(GetPerformanceCounter());
}

void CMainView::OnAnalyzerStopped() {
    OnRefreshView();
    m_messages.SetStopped(true);
    m_refreshTimer->stop();
    m_display.SetTimerQueue(nullptr);
    if (m_displayTimers) {
        m_displayTimers->ShutdownNoWait();
        m_displayTimers.reset();
    }
}

void CMainView::OnTimer(int timerId) {
    if (timerId != kRefreshTimer)
        return;
    MeasureLiveRefreshInterval(GetPerformanceCounter());
    Refresh();
    if (!m_replaying && m_document && m_document->IsRunning())
        m_document->CheckInputQueue();
}

void CMainView::OnRefreshView() {
    if (!MeasureRefreshInterval(m_replaying, g_FirstPacketTime.load(), g_LastPacketTime.load(),
                                GetPerformanceCounter(), m_elapsedCaptureTime))
        return;
    Refresh();
}

void CMainView::Refresh() {
    RebuildDisplayStatistics(g_DisplayStatistics);
    UpdateNetworkStatistics();
    ShowActiveCallCount();
    ShowSessionTexts();
    UpdateRegistrationCharts();
    RefreshVisibleRows();
    FillCallTraces();
    AddNewCallRows();
    FillCallDetails();
    ShowOtherAudioDetails();
    ShowOtherVideoDetails();
    m_snapshot.Take(g_DisplayStatistics);
}

void CMainView::ShowSessionTexts() {
    StatusPaneFigures figures;
    figures.replaying = m_replaying;
    figures.sessionStart = g_SessionStartTime.load();
    figures.sessionEnd = g_SessionEndTime.load();
    figures.now = std::time(nullptr);
    figures.firstCaptureTime = g_FirstPacketTime.load();
    figures.latestCaptureTime = g_LastPacketTime.load();
    figures.firstCallTime = m_display.GetFirstCallTime();
    figures.totalCalls = g_TotalCalls.load();
    figures.totalErrors = g_TotalErrors.load();
    figures.registrations = static_cast<int64_t>(RegistrationConnectionList().GetCount());
    const StatusPaneTexts texts = MakeStatusPaneTexts(figures);
    SetStatusText(kSessionPane, texts.session);
    SetStatusText(kCallsCompletedPane, texts.callsCompleted);
    if (texts.callRate)
        SetStatusText(kCallRatePane, *texts.callRate);
    SetStatusText(kErrorsPane, texts.errors);
    SetStatusText(kErrorRatePane, texts.errorRate);
    SetStatusText(kRegisteredPane, texts.registered);
}

void CMainView::SetStatusText(int pane, const std::string& text) {
    if (m_statusText)
        m_statusText(pane, text);
}

void CMainView::RefreshVisibleRows() {
    const MainTab* tab = MainTabAt(m_mainTabBar ? m_mainTabBar->currentIndex() : -1);
    CTabListCtrl* ctrl = tab ? FindListCtrl(tab->listId) : nullptr;
    if (!ctrl)
        return;
    const int count = ctrl->model()->rowCount();
    int first = ctrl->rowAt(0);
    int last = ctrl->rowAt(ctrl->viewport()->height() - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = count - 1;
    const int64_t now = std::time(nullptr);
    for (int row = first; row <= last && row < count; ++row)
        m_display.RefreshRow(tab->listId, row, now);
}

void CMainView::ShowActiveCallCount() {
    SetStatusText(kActiveCallsPane,
                  ActiveCallsPaneText(static_cast<int64_t>(ActiveConnectionList().GetCount())));
}

void CMainView::Deliver(ViewMessage message) {
    m_queue->Put(std::move(message));
}

namespace {

class CMainViewSink : public ViewMessageSink {
public:
    CMainViewSink(std::shared_ptr<CViewMessageQueue> queue, std::function<void(ViewMessage)> frame)
        : m_queue(std::move(queue)), m_frame(std::move(frame)) {}
    void Deliver(ViewMessage message) override {
        if (message.target == MessageTarget::MainView)
            m_queue->Put(std::move(message));
        else if (m_frame)
            m_frame(std::move(message));
    }

private:
    std::shared_ptr<CViewMessageQueue> m_queue;
    std::function<void(ViewMessage)> m_frame;
};

} // namespace

std::shared_ptr<ViewMessageSink> CMainView::MakeSink(std::function<void(ViewMessage)> frame) {
    return std::make_shared<CMainViewSink>(m_queue, std::move(frame));
}

void CMainView::TakeMessages() {
    for (const ViewMessage& message : m_queue->Take(kMessageBatch))
        WindowProc(message);
}

void CMainView::TakeWaitingMessages() {
    for (const ViewMessage& message : m_queue->Take(m_queue->GetCount()))
        WindowProc(message);
}

void CMainView::DrainMessages() {
    while (m_queue->GetCount() > 0)
        TakeMessages();
}

void CMainView::OnSelectionGone(int listId) {
    if (listId == m_selectedListId) {
        m_selectedListId = 0;
        m_selectedObject = RowObject{};
    }
    ShowCallTrace(listId);
    ShowCallInPanes(listId, RowObject{});
    ShowCallDetails(listId, RowObject{});
}

int CMainView::WindowProc(const ViewMessage& message) {
    switch (message.id) {
    case UM_ANALYZER_STARTED:
        OnAnalyzerStarted(message.wParam != 0, g_AppendTrace.load());
        return 1;
    case UM_ANALYZER_STOPPED:
        OnAnalyzerStopped();
        return 1;
    case UM_LIST_SELECT:
        // The message names the row by its mark; anything else it carries is no selection.
        if (const auto mark = message.Object<ListSelectMark>())
            OnListSelectMark(static_cast<int>(message.wParam), *mark);
        else
            OnListSelect(static_cast<int>(message.wParam), RowObject{});
        return 0;
    case UM_TAB_BUTTON:
        return message.wParam == kTabButton5901 || message.wParam == kTabButton5902 ? 1 : 0;
    default:
        return m_messages.Handle(message).value_or(0);
    }
}

void CMainView::PostListSelect(int listId, const RowObject& object) {
    const CTabList* list = m_lists.Find(listId);
    auto mark = std::make_shared<ListSelectMark>(list ? list->MarkOf(object) : ListSelectMark{});
    ViewMessage message{MessageTarget::MainView, UM_LIST_SELECT, listId, mark,
                        &typeid(ListSelectMark)};
    QPointer<CMainView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, message] {
            if (self)
                self->WindowProc(message);
        },
        Qt::QueuedConnection);
}

void CMainView::OnListSelectMark(int listId, const ListSelectMark& mark) {
    const CTabList* list = m_lists.Find(listId);
    OnListSelect(listId, list ? list->FindSelection(mark) : RowObject{});
}

void CMainView::OnListSelect(int listId, const RowObject& object) {
    m_selectedListId = listId;
    m_selectedObject = object;
    // A stream set shows the chosen stream from a blank set.
    if (listId == kOtherAudioList) {
        ResetOtherAudioPanels();
        ShowOtherAudioDetails();
    } else if (listId == kOtherVideoList) {
        ResetOtherVideoPanels();
        ShowOtherVideoDetails();
    }
    // A remote list's row shows the record it lists.
    const std::shared_ptr<CCallSummary> summary = object.As<CCallSummary>();
    if (listId == kRemoteCallList)
        ShowRemoteCallDetails(summary.get());
    else if (listId == kRemoteErrorList)
        ShowRemoteErrorDetails(summary.get());
    else if (listId == kRemoteWatchList)
        ShowRemoteWatchDetails(summary.get());
    ShowCallTrace(listId);
    ShowCallInPanes(listId, object);
    ShowCallDetails(listId, object);
}
