#include "ui/model/CallDetailPanel.h"

#include "calls/VoIPCall.h"
#include "ui/model/CallSummaryFill.h"

namespace {

// Charts keep half the width unit; the screen of the operator's window is taken as 1280 wide
// when the view does not say otherwise.
constexpr int kDefaultScreenWidth = 1280;

} // namespace

CCallDetailPanel::CCallDetailPanel(CallDetailSet set, bool voiceQuality)
    : m_set(set), m_voiceQuality(voiceQuality), m_pages(CallDetailPages(set, voiceQuality)) {
    const int points = DetailWidthUnit(kDefaultScreenWidth) / 2;
    for (const DetailPageSpec& page : m_pages) {
        for (const DetailListSpec& list : page.lists) {
            m_lists.push_back(std::make_unique<CDetailList>(list));
            m_listPages.push_back(page.caption);
        }
        for (const DetailChartSpec& chart : page.charts)
            m_charts.push_back(std::make_unique<CDetailChart>(chart, points));
    }
}

CDetailList* CCallDetailPanel::FindList(DetailListRole role) {
    for (const auto& list : m_lists)
        if (list->GetRole() == role)
            return list.get();
    return nullptr;
}

const CDetailList* CCallDetailPanel::FindList(DetailListRole role) const {
    return const_cast<CCallDetailPanel*>(this)->FindList(role);
}

CDetailList* CCallDetailPanel::FindList(const std::string& page, int id) {
    for (size_t i = 0; i < m_lists.size(); ++i)
        if (m_listPages[i] == page && m_lists[i]->GetId() == id)
            return m_lists[i].get();
    return nullptr;
}

CDetailChart* CCallDetailPanel::FindChart(int id) {
    for (const auto& chart : m_charts)
        if (chart->GetSpec().id == id)
            return chart.get();
    return nullptr;
}

void CCallDetailPanel::OnSelect(const std::shared_ptr<CVoIPCall>& call) {
    Reset();
    for (StreamSnapshot& stream : m_baseline)
        stream = StreamSnapshot{};
    if (call)
        if (CDetailList* metrics = FindList(DetailListRole::CallMetrics))
            RelabelCallMetrics(*metrics, m_set, *call);
    Fill(call);
}

void CCallDetailPanel::Reset() {
    for (const auto& list : m_lists) {
        switch (list->GetRole()) {
        case DetailListRole::SourceDtmf:
        case DetailListRole::DestDtmf:
            list->DeleteAllRows();
            break;
        default:
            for (int column = 1; column < list->GetColumnCount(); ++column)
                list->ClearColumn(column);
            break;
        }
    }
    ResetCharts();
}

void CCallDetailPanel::ResetCharts() {
    for (const auto& chart : m_charts)
        chart->Reset();
}

void CCallDetailPanel::Fill(const std::shared_ptr<CVoIPCall>& call) {
    if (!call) {
        ShowNoCall();
        m_lastShown.reset();
        return;
    }
    StreamSnapshot snapshot[kStreamCount];
    TakeSnapshot(*call, snapshot);
    if (call != m_lastShown.lock())
        for (int i = 0; i < kStreamCount; ++i)
            m_baseline[i] = snapshot[i];
    // A completed call shows no interval activity: its panel stays as it ended.
    if (call->IsComplete())
        for (int i = 0; i < kStreamCount; ++i)
            snapshot[i].packets = m_baseline[i].packets = 0;

    if (CDetailList* list = FindList(DetailListRole::Signaling))
        FillSignaling(*list, m_set, *call);
    if (CDetailList* list = FindList(DetailListRole::ProtocolCounts))
        FillProtocolCounts(*list, *call);
    if (CDetailList* list = FindList(DetailListRole::CallMetrics))
        FillCallMetrics(*list, *call);

    if (!call->IsComplete())
        AddChartPoints(snapshot);
    for (int i = 0; i < kStreamCount; ++i)
        m_baseline[i] = snapshot[i];
    m_lastShown = call;
}

void CCallDetailPanel::ShowNoCall() {
    using R = DetailListRole;
    for (const auto& list : m_lists) {
        switch (list->GetRole()) {
        case R::ProtocolCounts:
        case R::SourceRtcp:
        case R::DestRtcp:
            list->ClearColumn(1);
            list->ClearColumn(2);
            break;
        case R::Signaling:
        case R::AudioSummary:
        case R::VideoSummary:
        case R::CallMetrics:
            list->ClearColumn(1);
            break;
        case R::SourceDtmf:
        case R::DestDtmf:
            list->DeleteAllRows();
            break;
        default:
            break;
        }
    }
    ResetCharts();
}

void CCallDetailPanel::TakeSnapshot(CVoIPCall& call,
                                    StreamSnapshot (&snapshot)[kStreamCount]) const {
    const CCallMedia* media = call.GetMedia();
    if (media == nullptr)
        return;
    const OneWayTraffic audio = media->GetOneWayTraffic(OneWayMedium::Audio);
    const OneWayTraffic video = media->GetOneWayTraffic(OneWayMedium::Video);
    snapshot[kSourceAudio] = {audio.sourceLastPacket.GetTime(),
                              static_cast<int64_t>(audio.sourcePackets)};
    snapshot[kDestAudio] = {audio.destLastPacket.GetTime(),
                            static_cast<int64_t>(audio.destPackets)};
    snapshot[kSourceVideo] = {video.sourceLastPacket.GetTime(),
                              static_cast<int64_t>(video.sourcePackets)};
    snapshot[kDestVideo] = {video.destLastPacket.GetTime(),
                            static_cast<int64_t>(video.destPackets)};
}

void CCallDetailPanel::AddChartPoints(const StreamSnapshot (&snapshot)[kStreamCount]) {
    const auto interval = [&](int stream) {
        return static_cast<double>(snapshot[stream].packets - m_baseline[stream].packets);
    };
    // The packet activity charts, the first of each summary page's grid.
    struct Activity {
        int chartId;
        int source;
        int dest;
    };
    const bool watches = m_set == CallDetailSet::UserWatches;
    const Activity charts[] = {{watches ? 3364 : 3333, kSourceAudio, kDestAudio},
                               {watches ? 3368 : 3348, kSourceVideo, kDestVideo}};
    for (const Activity& activity : charts) {
        CDetailChart* chart = FindChart(activity.chartId);
        const double source = interval(activity.source);
        const double dest = interval(activity.dest);
        if (chart != nullptr && (source != 0 || dest != 0))
            chart->AddPoint(source, dest);
    }
}
