// The detail sets of the main view that show one stream or one reported call: the Other Audio
// and Other Video sets of the selected rogue stream, and the remote-probe summary pages; and
// the Registrations set's charts.
#include "calls/QualityRollup.h"
#include "calls/RegistrationTable.h"
#include "capture/IPThread.h"
#include "core/InstanceCounters.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "media/StreamSnapshot.h"
#include "reports/CallSummary.h"
#include "ui/detail/DetailTabs.h"
#include "ui/mainview/MainView.h"
#include "ui/model/ChannelDetailFill.h"
#include "ui/model/DetailChart.h"
#include "ui/model/DetailList.h"
#include "ui/model/ListIds.h"
#include "ui/model/RemoteCallSummaryFill.h"
#include "ui/model/StreamDetailFill.h"

#include <cstdlib>

namespace {

constexpr int kRegistrationTabs = 2201;
constexpr int kOtherAudioTabs = 2901;
constexpr int kOtherVideoTabs = 3001;
// The remote-probe summary pages and their three lists.
constexpr int kRemoteCallTabs = 2801;
constexpr int kRemoteErrorTabs = 2802;
constexpr int kRemoteWatchTabs = 2803;
constexpr int kRemoteSignaling = 5561;
constexpr int kRemoteAudio = 5562;
constexpr int kRemoteVideo = 5563;

// The tables and charts of one stream set.
struct ChannelSet {
    int tabs;
    ChannelKind kind;
    int metrics, parameters, quality, dtmf;
    int packetChart, bandwidthChart, jitterChart, intervalChart, rChart, mosChart;
};

constexpr ChannelSet kAudioSet{kOtherAudioTabs,
                               ChannelKind::Audio,
                               5701,
                               5702,
                               5703,
                               5704,
                               3401,
                               3402,
                               3403,
                               3404,
                               3405,
                               3406};
constexpr ChannelSet kVideoSet{
    kOtherVideoTabs, ChannelKind::Video, 5801, 5802, 0, 0, 3407, 3408, 3409, 3410, 0, 0};

void AddPoint(CDetailTabs& tabs, int id, double value) {
    if (CDetailChart* chart = id != 0 ? tabs.FindOwnChart(id) : nullptr)
        chart->AddPoint(value);
}

} // namespace

std::shared_ptr<CRTP_Media_Channel> CMainView::GetSelectedChannel(int listId) {
    CTabList* list = m_lists.Find(listId);
    if (list == nullptr)
        return nullptr;
    const int row = list->Rows().GetSelectedRow();
    const std::shared_ptr<CRTP_Media_Channel> channel =
        list->Rows().GetObject(row).As<CRTP_Media_Channel>();
    if (!channel) {
        ChannelBaseline& last = listId == kOtherAudioList ? m_lastAudioChannel : m_lastVideoChannel;
        last.channel.reset();
        return nullptr;
    }
    // The row's stream only while the rogue list still holds it under the row's addresses.
    const CListRows& rows = list->Rows();
    const std::shared_ptr<CRTP_Media_Channel> listed =
        RogueChannelList().Find(rows.GetText(row, 0), std::atoi(rows.GetText(row, 1).c_str()),
                                rows.GetText(row, 2), std::atoi(rows.GetText(row, 3).c_str()));
    return listed == channel ? channel : nullptr;
}

std::shared_ptr<CRTP_Media_Channel> CMainView::GetSelectedAudioChannel() {
    return GetSelectedChannel(kOtherAudioList);
}

std::shared_ptr<CRTP_Media_Channel> CMainView::GetSelectedVideoChannel() {
    return GetSelectedChannel(kOtherVideoList);
}

void CMainView::ShowOtherAudioDetails() {
    ShowChannelDetails(kOtherAudioList, m_lastAudioChannel);
}

void CMainView::ShowOtherVideoDetails() {
    ShowChannelDetails(kOtherVideoList, m_lastVideoChannel);
}

void CMainView::ShowChannelDetails(int listId, ChannelBaseline& baseline) {
    const ChannelSet& set = listId == kOtherAudioList ? kAudioSet : kVideoSet;
    CDetailTabs* tabs = FindDetailSet(set.tabs);
    if (tabs == nullptr)
        return;
    CRTP_Media_Channel_List& rogues = RogueChannelList();
    if (!rogues.Lock())
        return;
    const std::shared_ptr<CRTP_Media_Channel> channel = GetSelectedChannel(listId);
    if (!channel) {
        rogues.Unlock();
        return;
    }
    const bool audio = set.kind == ChannelKind::Audio;
    const bool voiceQuality = audio && IsVoiceQualityAvailable();
    CDetailList* dtmf = set.dtmf != 0 ? tabs->FindOwnList(set.dtmf) : nullptr;
    const size_t shownEvents = dtmf != nullptr ? static_cast<size_t>(dtmf->GetRowCount()) : 0;
    const RtpStreamSnapshot stream = TakeStreamSnapshot(channel.get(), voiceQuality, shownEvents);
    const bool complete = channel->ownerCall != nullptr && channel->IsComplete();
    rogues.Unlock();

    int64_t timeDelta = 0;
    if (baseline.channel.lock() == channel) {
        timeDelta = stream.lastPacketTime - baseline.lastPacket;
    } else {
        baseline = {channel, stream.lastPacketTime, stream.packets, stream.payloadBytes};
    }
    const int64_t packetDelta = stream.packets - baseline.packets;
    const double currentBandwidth =
        timeDelta != 0 && packetDelta != 0 ? stream.bandwidth.mean : 0.0;

    if (CDetailList* metrics = tabs->FindOwnList(set.metrics))
        FillChannelMetrics(*metrics, set.kind, stream);
    if (CDetailList* parameters = tabs->FindOwnList(set.parameters))
        FillChannelParameters(*parameters, set.kind, stream, currentBandwidth);
    if (dtmf != nullptr)
        FillDtmfEvents(*dtmf, stream);
    if (CDetailList* quality = set.quality != 0 ? tabs->FindOwnList(set.quality) : nullptr)
        FillAudioQosColumn(*quality, 1, stream);

    if (!complete && packetDelta != 0) {
        AddPoint(*tabs, set.packetChart, static_cast<double>(packetDelta));
        AddPoint(*tabs, set.bandwidthChart, currentBandwidth);
        AddPoint(*tabs, set.jitterChart, stream.jitter.last);
        AddPoint(*tabs, set.intervalChart, stream.interval.last);
        if (voiceQuality) {
            const bool rated = stream.qosPackets > 0 && stream.hasQos;
            AddPoint(*tabs, set.rChart, rated ? stream.qos.listeningR : 0);
            AddPoint(*tabs, set.mosChart, rated ? stream.qos.listeningMos / 256.0 : 0);
        }
    }
    baseline = {channel, stream.lastPacketTime, stream.packets, stream.payloadBytes};
    tabs->Sync();
}

int CMainView::AddRemoteCallSummary(int listId, std::shared_ptr<CCallSummary> summary) {
    CTabList* list = m_lists.Find(listId);
    if (list == nullptr || !summary ||
        (listId != kRemoteCallList && listId != kRemoteErrorList && listId != kRemoteWatchList))
        return -1;
    const CCallSummary& s = *summary;
    CListRows& rows = list->Rows();
    const int row = rows.AppendRow(RowObject::Of(summary), s[CCallSummary::result]);
    const CCallSummary::Field columns[] = {
        CCallSummary::reportedBy,  CCallSummary::protocol,      CCallSummary::callId,
        CCallSummary::sourceId,    CCallSummary::sourceAddress, CCallSummary::destId,
        CCallSummary::destAddress, CCallSummary::startTime,     CCallSummary::duration,
        CCallSummary::terminator,  CCallSummary::sourceName,    CCallSummary::destName};
    int column = 1;
    for (const CCallSummary::Field field : columns)
        rows.SetText(row, column++, s[field]);
    return row;
}

std::shared_ptr<CCallSummary> CMainView::GetSelectedRemoteCall() const {
    const CTabList* list = m_lists.Find(kRemoteCallList);
    return list ? list->GetSelectedObject().As<CCallSummary>() : nullptr;
}

std::shared_ptr<CCallSummary> CMainView::GetSelectedRemoteError() const {
    const CTabList* list = m_lists.Find(kRemoteErrorList);
    return list ? list->GetSelectedObject().As<CCallSummary>() : nullptr;
}

std::shared_ptr<CCallSummary> CMainView::GetSelectedRemoteWatch() const {
    const CTabList* list = m_lists.Find(kRemoteWatchList);
    return list ? list->GetSelectedObject().As<CCallSummary>() : nullptr;
}

void CMainView::ShowRemoteCallDetails(const CCallSummary* summary) {
    const std::shared_ptr<CCallSummary> selected = summary ? nullptr : GetSelectedRemoteCall();
    ShowRemoteSummary(kRemoteCallTabs, summary ? summary : selected.get());
}

void CMainView::ShowRemoteErrorDetails(const CCallSummary* summary) {
    const std::shared_ptr<CCallSummary> selected = summary ? nullptr : GetSelectedRemoteError();
    ShowRemoteSummary(kRemoteErrorTabs, summary ? summary : selected.get());
}

void CMainView::ShowRemoteWatchDetails(const CCallSummary* summary) {
    const std::shared_ptr<CCallSummary> selected = summary ? nullptr : GetSelectedRemoteWatch();
    ShowRemoteSummary(kRemoteWatchTabs, summary ? summary : selected.get());
}

void CMainView::ShowRemoteSummary(int detailTabs, const CCallSummary* summary) {
    CDetailTabs* tabs = FindDetailSet(detailTabs);
    if (tabs == nullptr)
        return;
    CDetailList* signaling = tabs->FindOwnList(kRemoteSignaling);
    CDetailList* audio = tabs->FindOwnList(kRemoteAudio);
    CDetailList* video = tabs->FindOwnList(kRemoteVideo);
    if (signaling == nullptr || audio == nullptr || video == nullptr)
        return;
    // Each record is shown from blank values; the captions it changes stay.
    FillRemoteCallSummary(*signaling, *audio, *video, nullptr);
    if (summary != nullptr)
        FillRemoteCallSummary(*signaling, *audio, *video, summary);
    tabs->Sync();
}

void CMainView::UpdateRegistrationCharts() {
    CDetailTabs* tabs = FindDetailSet(kRegistrationTabs);
    if (tabs == nullptr)
        return;
    if (CDetailChart* chart = tabs->FindOwnChart(std::string("Registrations")))
        chart->AddPoint(static_cast<double>(RegistrationTable().GetCount()));
    const int64_t added = ReadCounter(InstanceCounter::RegistrationsAdded);
    if (added <= 0) {
        tabs->Sync();
        return;
    }
    // Capture time, live or replayed: a replay runs faster than the clock.
    const int64_t now = g_LastPacketTime.load() / 1'000'000;
    const int64_t elapsed = now - m_registrationSecond;
    const double rate = elapsed > 0 ? static_cast<double>(added - m_registrationCount) /
                                          static_cast<double>(elapsed)
                                    : 0.0;
    m_registrationSecond = now;
    m_registrationCount = added;
    if (CDetailChart* chart = tabs->FindOwnChart(std::string("Registration Rate")))
        chart->AddPoint(rate);
    tabs->Sync();
}
