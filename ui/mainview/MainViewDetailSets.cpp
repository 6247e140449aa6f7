// The detail sets of the main view: the sub-tab control of each main tab with its pages, and
// the fill of the four call sets from the selected row of their lists.
#include "calls/Endpoint.h"
#include "calls/QualityRollup.h"
#include "calls/VoIPCall.h"
#include "core/Configuration.h"
#include "ui/detail/DetailTabs.h"
#include "ui/mainview/CallTracePane.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/ProtocolListCtrl.h"
#include "ui/model/CallDetailPanel.h"
#include "ui/model/DetailChart.h"
#include "ui/model/DetailList.h"
#include "ui/model/EndpointDetailFill.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainTabs.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

// The sub-tab controls whose pages are built here; the Network Monitor's (2001) is its own.
constexpr int kNetworkMonitorTabs = 2001;

// The Endpoints set and its lists.
constexpr int kEndpointTabs = 2501;
constexpr int kEndpointSummary = 5601;
constexpr int kEndpointHistory = 5602;
constexpr int kTopTalkers = 5603;
// The Other Audio and Other Video sets: their metrics and parameter tables and timelines.
constexpr int kOtherAudioTabs = 2901;
constexpr int kOtherVideoTabs = 3001;
constexpr int kAudioChannelMetrics = 5701;
constexpr int kAudioChannelParameters = 5702;
constexpr int kAudioChannelQos = 5703;
constexpr int kAudioChannelDtmf = 5704;
constexpr int kVideoChannelMetrics = 5801;
constexpr int kVideoChannelParameters = 5802;
// View timers 1003 (top talkers) and 1004 (endpoint details).
constexpr int kTopTalkersMs = 5000;
constexpr int kEndpointDetailsMs = 1000;

// The refresh fills the call sets in this order.
constexpr int kCallSetLists[] = {kActiveCallList, kWatchList, kErrorList, kRecentCallList};

} // namespace

void CMainView::CreateDetailSets() {
    // Decided once for the life of the view: the voice-quality tabs, lists and captions exist
    // only when the library was set up at start-up.
    const bool voiceQuality = IsVoiceQualityAvailable();
    for (const int listId : kCallSetLists) {
        const std::optional<CallDetailSet> set = CallDetailSetOfList(listId);
        if (set)
            m_callDetails[listId] = std::make_unique<CCallDetailPanel>(*set, voiceQuality);
    }
    for (const int id : DetailTabControls()) {
        QWidget* holder = FindDetailTabs(id);
        if (holder == nullptr || id == kNetworkMonitorTabs)
            continue;
        CDetailTabs* tabs = nullptr;
        for (const auto& [listId, panel] : m_callDetails)
            if (CallDetailTabsId(panel->GetSet()) == id)
                tabs = new CDetailTabs(*panel, holder);
        if (tabs == nullptr)
            tabs = new CDetailTabs(id, voiceQuality, holder);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tabs);
        m_detailSets[id] = tabs;
    }
    m_topTalkersTimer = new QTimer(this);
    m_topTalkersTimer->setInterval(kTopTalkersMs);
    connect(m_topTalkersTimer, &QTimer::timeout, this, [this] { ShowTopTalkers(); });
    m_topTalkersTimer->start();
    m_endpointTimer = new QTimer(this);
    m_endpointTimer->setInterval(kEndpointDetailsMs);
    connect(m_endpointTimer, &QTimer::timeout, this, [this] { ShowEndpointDetails(); });
    m_endpointTimer->start();
}

CDetailTabs* CMainView::FindDetailSet(int detailTabs) const {
    const auto found = m_detailSets.find(detailTabs);
    return found == m_detailSets.end() ? nullptr : found->second;
}

CCallDetailPanel* CMainView::FindCallDetails(int listId) const {
    const auto found = m_callDetails.find(listId);
    return found == m_callDetails.end() ? nullptr : found->second.get();
}

void CMainView::ShowCallDetails(int listId, const RowObject& object) {
    CCallDetailPanel* panel = FindCallDetails(listId);
    if (panel == nullptr)
        return;
    panel->OnSelect(object.As<CVoIPCall>());
    if (CDetailTabs* tabs = FindDetailSet(CallDetailTabsId(panel->GetSet())))
        tabs->Sync();
}

void CMainView::FillCallDetails() {
    for (const int listId : kCallSetLists) {
        CCallDetailPanel* panel = FindCallDetails(listId);
        const CTabList* list = m_lists.Find(listId);
        if (panel == nullptr)
            continue;
        // The list's selected row now, not a pointer kept from the click: a call that left
        // the list, or a selection mark that names no row, shows no call.
        panel->Fill(list ? list->GetSelectedObject().As<CVoIPCall>() : nullptr);
    }
    SyncDetailSets();
}

void CMainView::SyncDetailSets() {
    for (const auto& [id, tabs] : m_detailSets)
        tabs->Sync();
}

void CMainView::ShowEndpointDetails() {
    CDetailTabs* tabs = FindDetailSet(kEndpointTabs);
    const CTabList* list = m_lists.Find(kEndpointList);
    const std::shared_ptr<CEndpoint> endpoint =
        list ? list->GetSelectedObject().As<CEndpoint>() : nullptr;
    // No endpoint chosen: the lists keep what they show.
    if (tabs == nullptr || !endpoint)
        return;
    if (CDetailList* summary = tabs->FindOwnList(kEndpointSummary))
        FillEndpointSummary(*summary, *endpoint);
    if (CDetailList* history = tabs->FindOwnList(kEndpointHistory))
        FillEndpointHistory(*history, *endpoint);
    tabs->Sync();
}

void CMainView::ShowTopTalkers() {
    CDetailTabs* tabs = FindDetailSet(kEndpointTabs);
    CDetailList* top = tabs ? tabs->FindOwnList(kTopTalkers) : nullptr;
    if (top == nullptr)
        return;
    EndpointList().BuildTopList(Configuration.GetTopTalkerSort());
    FillTopTalkers(*top, EndpointList().GetTopList(), Configuration.GetTopTalkerCount());
    tabs->Sync();
}

void CMainView::ClearEndpointDetails() {
    CDetailTabs* tabs = FindDetailSet(kEndpointTabs);
    if (tabs == nullptr)
        return;
    if (CDetailList* summary = tabs->FindOwnList(kEndpointSummary))
        summary->ClearColumn(1);
    if (CDetailList* history = tabs->FindOwnList(kEndpointHistory))
        history->DeleteAllRows();
    tabs->Sync();
}

void CMainView::ResetCallPanels(int listId) {
    if (CCallTracePane* trace = FindCallTrace(listId))
        trace->List()->SetCall(nullptr);
    ShowCallInPanes(listId, RowObject{});
    ShowCallDetails(listId, RowObject{});
}

void CMainView::ResetActiveCallPanels() {
    ResetCallPanels(kActiveCallList);
}

void CMainView::ResetRegistrationPanels() {
    ResetCallPanels(kRegistrationList);
}

void CMainView::ResetErrorCallPanels() {
    ResetCallPanels(kErrorList);
}

void CMainView::ResetRecentCallPanels() {
    ResetCallPanels(kRecentCallList);
}

void CMainView::ResetWatchedCallPanels() {
    ResetCallPanels(kWatchList);
}

void CMainView::ResetChannelPanels(int detailTabs, int metricsId,
                                   std::initializer_list<int> parameterIds,
                                   std::initializer_list<int> chartIds) {
    CDetailTabs* tabs = FindDetailSet(detailTabs);
    if (tabs == nullptr)
        return;
    // Every value column of the metrics table, Average too: one stream's average must not
    // stay beside the next one's lows and highs.
    if (CDetailList* metrics = tabs->FindOwnList(metricsId))
        for (int column = 1; column < metrics->GetColumnCount(); ++column)
            metrics->ClearColumn(column);
    for (const int id : parameterIds)
        if (CDetailList* parameters = tabs->FindOwnList(id))
            parameters->ClearColumn(1);
    for (const int id : chartIds)
        if (CDetailChart* chart = tabs->FindOwnChart(id))
            chart->Reset();
    tabs->Sync();
}

void CMainView::ResetOtherAudioPanels() {
    // The QoS table and its two timelines exist only with the voice-quality library; the
    // lookups find none without it.
    ResetChannelPanels(kOtherAudioTabs, kAudioChannelMetrics,
                       {kAudioChannelParameters, kAudioChannelQos},
                       {3401, 3402, 3403, 3404, 3405, 3406});
    // The digits of one stream are no other stream's.
    if (CDetailTabs* tabs = FindDetailSet(kOtherAudioTabs))
        if (CDetailList* dtmf = tabs->FindOwnList(kAudioChannelDtmf)) {
            dtmf->DeleteAllRows();
            dtmf->SetSummary(std::string());
            tabs->Sync();
        }
    // The stream chosen again is measured from nothing: its first fill charts all it carried.
    m_lastAudioChannel.lastPacket = m_lastAudioChannel.packets = m_lastAudioChannel.bytes = 0;
}

void CMainView::ResetOtherVideoPanels() {
    ResetChannelPanels(kOtherVideoTabs, kVideoChannelMetrics, {kVideoChannelParameters},
                       {3407, 3408, 3409, 3410});
    m_lastVideoChannel.lastPacket = m_lastVideoChannel.packets = m_lastVideoChannel.bytes = 0;
}
