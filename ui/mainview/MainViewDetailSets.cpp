// The detail sets of the main view: the sub-tab control of each main tab with its pages, and
// the fill of the four call sets from the selected row of their lists.
#include "calls/QualityRollup.h"
#include "calls/VoIPCall.h"
#include "ui/detail/DetailTabs.h"
#include "ui/mainview/MainView.h"
#include "ui/model/CallDetailPanel.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainTabs.h"

#include <QVBoxLayout>

namespace {

// The sub-tab controls whose pages are built here; the Network Monitor's (2001) is its own.
constexpr int kNetworkMonitorTabs = 2001;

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
