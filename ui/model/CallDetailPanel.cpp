#include "ui/model/CallDetailPanel.h"

#include "calls/VoIPCall.h"
#include "media/CallMediaChannels.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"
#include "ui/model/CallSummaryFill.h"

#include <algorithm>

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
    for (StreamBaseline& stream : m_baseline)
        stream = StreamBaseline{};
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
            list->SetSummary(std::string());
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
    // Every figure of the fill comes from this one reading of the call's streams.
    MediaSnapshot media;
    TakeSnapshot(*call, media);
    const bool sameCall = call == m_lastShown.lock();
    if (!sameCall)
        for (int i = 0; i < kStreamCount; ++i)
            m_baseline[i] = {media.rtp[i].lastPacketTime, media.rtp[i].packets,
                             media.rtp[i].payloadBytes};
    NoteExtremes(media, sameCall);
    // A completed call shows no interval activity: its panel stays as it ended.
    const bool complete = call->IsComplete();
    StreamBaseline now[kStreamCount];
    for (int i = 0; i < kStreamCount; ++i) {
        now[i] = {media.rtp[i].lastPacketTime, media.rtp[i].packets, media.rtp[i].payloadBytes};
        if (complete) {
            now[i].packets = now[i].bytes = 0;
            m_baseline[i].packets = m_baseline[i].bytes = 0;
        }
    }
    // The audio and video streams' intervals; a data stream's only where its statistics
    // are shown.
    for (int i = 0; i < kStreamCount; ++i) {
        const bool data = i == kSourceData || i == kDestData;
        if (media.rtp[i].packets <= 0 || (data && media.rtp[i].interval.count < 26))
            continue;
        RtpStreamSnapshot measured;
        measured.lastPacketTime = now[i].lastPacket;
        measured.packets = now[i].packets;
        measured.payloadBytes = now[i].bytes;
        media.interval[i] = MeasureInterval(measured, m_baseline[i].lastPacket,
                                            m_baseline[i].packets, m_baseline[i].bytes);
    }

    if (CDetailList* list = FindList(DetailListRole::Signaling))
        FillSignaling(*list, m_set, *call);
    if (CDetailList* list = FindList(DetailListRole::ProtocolCounts))
        FillProtocolCounts(*list, *call);
    if (CDetailList* list = FindList(DetailListRole::CallMetrics))
        FillCallMetrics(*list, *call);
    FillMedia(media);

    if (!complete)
        AddChartPoints(media);
    for (int i = 0; i < kStreamCount; ++i)
        m_baseline[i] = now[i];
    m_lastShown = call;
}

void CCallDetailPanel::FillMedia(MediaSnapshot& media) {
    using R = DetailListRole;
    if (CDetailList* list = FindList(R::AudioSummary)) {
        uint32_t destRoundTrip = media.rtcp[kDestAudioRtcp].roundTrip;
        // The Recent Calls set's one round-trip row shows the larger of the two.
        if (m_set == CallDetailSet::RecentCalls)
            destRoundTrip = std::max(destRoundTrip, media.rtcp[kSourceAudioRtcp].roundTrip);
        FillMediaSummaryBlock(*list, m_set, StreamKind::Audio, StreamPass::Source,
                              media.rtp[kSourceAudio], m_voiceQuality,
                              media.rtcp[kSourceAudioRtcp].roundTrip);
        FillMediaSummaryBlock(*list, m_set, StreamKind::Audio, StreamPass::Destination,
                              media.rtp[kDestAudio], m_voiceQuality, destRoundTrip);
    }
    if (CDetailList* list = FindList(R::VideoSummary)) {
        FillMediaSummaryBlock(*list, m_set, StreamKind::Video, StreamPass::Source,
                              media.rtp[kSourceVideo], m_voiceQuality, 0);
        FillMediaSummaryBlock(*list, m_set, StreamKind::Video, StreamPass::Destination,
                              media.rtp[kDestVideo], m_voiceQuality, 0);
    }
    FillPass(media, StreamPass::Source);
    FillPass(media, StreamPass::Destination);
}

void CCallDetailPanel::FillPass(MediaSnapshot& media, StreamPass pass) {
    using R = DetailListRole;
    const bool source = pass == StreamPass::Source;
    const int audio = source ? kSourceAudio : kDestAudio;
    const int video = source ? kSourceVideo : kDestVideo;
    const int data = source ? kSourceData : kDestData;
    const RtcpStreamSnapshot& audioRtcp = media.rtcp[source ? kSourceAudioRtcp : kDestAudioRtcp];
    const RtcpStreamSnapshot& videoRtcp = media.rtcp[source ? kSourceVideoRtcp : kDestVideoRtcp];
    const bool longRtcp =
        m_set == CallDetailSet::ActiveCalls || m_set == CallDetailSet::RecentCalls;

    if (CDetailList* list = FindList(R::AudioStatistics))
        FillStreamStatistics(*list, StreamKind::Audio, pass, media.rtp[audio],
                             m_extremeTimes[audio]);
    if (CDetailList* list = FindList(R::AudioParameters))
        FillStreamParameters(*list, StreamKind::Audio, pass, media.rtp[audio],
                             media.interval[audio].currentBandwidth,
                             m_set == CallDetailSet::ActiveCalls);
    if (CDetailList* list = FindList(source ? R::SourceDtmf : R::DestDtmf))
        FillDtmfEvents(*list, media.rtp[audio]);
    CDetailList* rtcp = FindList(source ? R::SourceRtcp : R::DestRtcp);
    CDetailList* rtcpXr = FindList(source ? R::SourceRtcpXr : R::DestRtcpXr);
    if (rtcp != nullptr)
        FillRtcpColumn(*rtcp, 1, longRtcp, audioRtcp);
    if (rtcpXr != nullptr)
        FillRtcpXrColumn(*rtcpXr, 1, audioRtcp);
    if (CDetailList* list = FindList(R::AudioQos); list != nullptr && m_voiceQuality)
        FillAudioQosColumn(*list, source ? 1 : 2, media.rtp[audio]);
    if (CDetailList* list = FindList(R::VideoStatistics))
        FillStreamStatistics(*list, StreamKind::Video, pass, media.rtp[video],
                             m_extremeTimes[video]);
    if (CDetailList* list = FindList(R::VideoParameters))
        FillStreamParameters(*list, StreamKind::Video, pass, media.rtp[video],
                             media.interval[video].currentBandwidth, false);
    if (CDetailList* list = FindList(R::DataStatistics))
        FillStreamStatistics(*list, StreamKind::Data, pass, media.rtp[data], m_extremeTimes[data]);
    if (CDetailList* list = FindList(R::DataParameters))
        FillStreamParameters(*list, StreamKind::Data, pass, media.rtp[data],
                             media.interval[data].currentBandwidth, false);
    if (rtcp != nullptr)
        FillRtcpColumn(*rtcp, 2, longRtcp, videoRtcp);
    if (rtcpXr != nullptr)
        FillRtcpXrColumn(*rtcpXr, 2, videoRtcp);
}

void CCallDetailPanel::NoteExtremes(const MediaSnapshot& media, bool sameCall) {
    for (int i = 0; i < kStreamCount; ++i) {
        const RtpStreamSnapshot& stream = media.rtp[i];
        SeenExtremes& seen = m_seenExtremes[i];
        if (!sameCall) {
            seen = SeenExtremes{};
            m_extremeTimes[i] = StreamExtremeTimes{};
        }
        // From 26 samples on, as the statistics rows show them.
        if (stream.interval.count < 26)
            continue;
        const MetricFigures* metrics[3] = {&stream.jitter, &stream.interval, &stream.bandwidth};
        ExtremeTimes* times[3] = {&m_extremeTimes[i].jitter, &m_extremeTimes[i].interval,
                                  &m_extremeTimes[i].bandwidth};
        for (int m = 0; m < 3; ++m) {
            // An extreme already reached when the call was first shown has no known time.
            if (seen.seen && metrics[m]->min != seen.min[m])
                times[m]->minAt = stream.lastPacketTime;
            if (seen.seen && metrics[m]->max != seen.max[m])
                times[m]->maxAt = stream.lastPacketTime;
            seen.min[m] = metrics[m]->min;
            seen.max[m] = metrics[m]->max;
        }
        seen.seen = true;
    }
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
            list->SetSummary(std::string());
            break;
        default:
            break;
        }
    }
    ResetCharts();
}

void CCallDetailPanel::TakeSnapshot(CVoIPCall& call, MediaSnapshot& media) {
    const CCallMediaChannels* channels = CCallMediaChannels::Of(call);
    if (channels == nullptr)
        return;
    // The DTMF events already listed are not copied again.
    const CDetailList* sourceDtmf = FindList(DetailListRole::SourceDtmf);
    const CDetailList* destDtmf = FindList(DetailListRole::DestDtmf);
    const auto shown = [](const CDetailList* list) {
        return list != nullptr ? static_cast<size_t>(list->GetRowCount()) : 0;
    };
    media.rtp[kSourceAudio] =
        TakeStreamSnapshot(channels->sourceAudio.Find(), m_voiceQuality, shown(sourceDtmf));
    media.rtp[kDestAudio] =
        TakeStreamSnapshot(channels->destAudio.Find(), m_voiceQuality, shown(destDtmf));
    media.rtp[kSourceVideo] = TakeStreamSnapshot(channels->sourceVideo.Find(), false);
    media.rtp[kDestVideo] = TakeStreamSnapshot(channels->destVideo.Find(), false);
    media.rtp[kSourceData] = TakeStreamSnapshot(channels->sourceData.Find(), false);
    media.rtp[kDestData] = TakeStreamSnapshot(channels->destData.Find(), false);
    media.rtcp[kSourceAudioRtcp] = TakeRtcpSnapshot(channels->sourceAudioRtcp.Find());
    media.rtcp[kDestAudioRtcp] = TakeRtcpSnapshot(channels->destAudioRtcp.Find());
    media.rtcp[kSourceVideoRtcp] = TakeRtcpSnapshot(channels->sourceVideoRtcp.Find());
    media.rtcp[kDestVideoRtcp] = TakeRtcpSnapshot(channels->destVideoRtcp.Find());
}

void CCallDetailPanel::AddChartPoints(const MediaSnapshot& media) {
    if (m_set != CallDetailSet::ActiveCalls && m_set != CallDetailSet::UserWatches)
        return;
    const bool watches = m_set == CallDetailSet::UserWatches;
    const auto add = [this](int id, double first, double second = CDetailChart::kNoValue) {
        if (CDetailChart* chart = FindChart(id))
            chart->AddPoint(first, second);
    };
    // Chart ids by medium: packets, bandwidth, source jitter, destination jitter, source
    // interval, destination interval; then the R and MOS charts of the audio streams.
    struct Medium {
        int source;
        int dest;
        int ids[6];
    };
    const Medium media2[] = {
        {kSourceAudio,
         kDestAudio,
         {watches ? 3364 : 3333, watches ? 3363 : 3334, watches ? 3351 : 3331,
          watches ? 3361 : 3341, watches ? 3352 : 3332, watches ? 3362 : 3342}},
        {kSourceVideo,
         kDestVideo,
         {watches ? 3368 : 3348, watches ? 3367 : 3347, watches ? 3355 : 3335,
          watches ? 3365 : 3345, watches ? 3356 : 3336, watches ? 3366 : 3346}}};
    const int rIds[2] = {watches ? 3375 : 3370, watches ? 3376 : 3371};
    const int mosIds[2] = {watches ? 3377 : 3372, watches ? 3378 : 3373};
    for (const Medium& medium : media2) {
        const StreamInterval& source = media.interval[medium.source];
        const StreamInterval& dest = media.interval[medium.dest];
        if (source.packets == 0 && dest.packets == 0)
            continue;
        add(medium.ids[1], source.currentBandwidth, dest.currentBandwidth);
        add(medium.ids[0], static_cast<double>(source.packets), static_cast<double>(dest.packets));
        for (int side = 0; side < 2; ++side) {
            const int stream = side == 0 ? medium.source : medium.dest;
            const RtpStreamSnapshot& figures = media.rtp[stream];
            if (media.interval[stream].packets == 0)
                continue;
            // The statistics list shows the series from 26 samples on; so do the charts.
            const bool shown = figures.interval.count >= 26;
            add(medium.ids[2 + side], shown ? figures.jitter.last : 0);
            add(medium.ids[4 + side], shown ? figures.interval.last : 0);
            if (stream == kSourceAudio || stream == kDestAudio) {
                const bool rated = m_voiceQuality && figures.qosPackets > 0 && figures.hasQos;
                add(rIds[side], rated ? figures.qos.listeningR : 0);
                add(mosIds[side], rated ? figures.qos.listeningMos / 256.0 : 0);
            }
        }
    }
}
