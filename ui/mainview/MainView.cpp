#include "ui/mainview/MainView.h"

#include "core/Log.h"
#include "core/ViewMessages.h"
#include "ui/mainview/PanelStack.h"
#include "ui/mainview/StatusIcons.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainTabs.h"

#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The lists' place inside the main tab control, as the list creators set it.
const QMargins kListMargins(10, 4, 10, 10);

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
      m_statusIcons(MakeStatusIcons()), m_endpointIcons(MakeEndpointIcons()) {
    setObjectName(QStringLiteral("MainView"));
}

CMainView::~CMainView() {
    // The list controls read the lists' rows until they are gone, so they go before the
    // members that hold the rows.
    delete m_mainTabs;
    delete m_detailArea;
}

void CMainView::OnInitialUpdate() {
    if (m_initialized)
        return;
    m_initialized = true;
    CreateMainTabs();
    CreateDetailPanels();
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
}

void CMainView::CreateNetworkMonitor() {
    m_networkMonitor = new QWidget;
    m_networkMonitor->setObjectName(QStringLiteral("NetworkMonitorPanel"));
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
    if (m_listCtrls.count(listId) || !m_lists.Create(listId))
        return;
    CTabList& list = *m_lists.Find(listId);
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
}

void CMainView::ShowMainList() {
    const MainTab* tab = MainTabAt(m_mainTabBar ? m_mainTabBar->currentIndex() : -1);
    const int shown = tab ? tab->listId : -1;
    // Hide first, so that two lists are never visible together.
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
}

void CMainView::OnAnalyzerStarted(bool replaying, bool appendTrace) {
    m_analyzerStopped = false;
    if (!(replaying && appendTrace))
        ResetDisplay();
}

void CMainView::OnAnalyzerStopped() {
    m_analyzerStopped = true;
}

int CMainView::WindowProc(const ViewMessage& message) {
    switch (message.id) {
    case UM_LIST_SELECT:
        OnListSelect(static_cast<int>(message.wParam),
                     RowObject{message.object, message.objectType});
        return 0;
    case UM_TAB_BUTTON:
        return message.wParam == kTabButton5901 || message.wParam == kTabButton5902 ? 1 : 0;
    default:
        return 0;
    }
}

void CMainView::PostListSelect(int listId, const RowObject& object) {
    ViewMessage message{MessageTarget::MainView, UM_LIST_SELECT, listId, object.object,
                        object.type};
    QPointer<CMainView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, message] {
            if (self)
                self->WindowProc(message);
        },
        Qt::QueuedConnection);
}

void CMainView::OnListSelect(int listId, const RowObject& object) {
    m_selectedListId = listId;
    m_selectedObject = object;
}
