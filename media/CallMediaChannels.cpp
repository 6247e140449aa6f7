#include "media/CallMediaChannels.h"

#include "calls/VoIPCall.h"
#include "media/AlarmThresholds.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <typeinfo>

namespace {

void Pair(CRTP_Media_Channel& rtp, CRTCP_Media_Channel& rtcp) {
    rtp.companion = &rtcp;
    rtcp.companion = &rtp;
}

constexpr int kOneWayMetric = 11;

// A fresh piece of `channel`'s class, to hold another SSRC's measurements. Its kind is the
// channel's, so that a stream started afresh in the channel counts as the channel it is, not as
// one more channel.
std::unique_ptr<CRTP_Media_Channel> MakePiece(const CRTP_Media_Channel& channel) {
    std::unique_ptr<CRTP_Media_Channel> piece;
    switch (channel.GetClass()) {
    case CRTP_Media_Channel::Class::Audio:
        piece = std::make_unique<CRTP_Audio_Media_Channel>();
        break;
    case CRTP_Media_Channel::Class::Video:
        piece = std::make_unique<CRTP_Video_Media_Channel>();
        break;
    case CRTP_Media_Channel::Class::Data:
        piece = std::make_unique<CRTP_Data_Media_Channel>();
        break;
    case CRTP_Media_Channel::Class::Plain:
        piece = std::make_unique<CRTP_Media_Channel>();
        break;
    }
    piece->kind = channel.kind;
    piece->CopyAddressesFrom(channel);
    return piece;
}

bool EndedBefore(const CRTP_Media_Channel& piece, int64_t now) {
    return now - piece.lastPacketTime.GetTime() >= kSsrcSilenceUs;
}

} // namespace

CCallMediaChannels::CCallMediaChannels(CVoIPCall& call) : m_call(call) {}

CCallMediaChannels::~CCallMediaChannels() = default;

template <class Channel>
Channel& CCallMediaChannels::Publish(CCallMediaChannel<Channel>& holder) {
    if (Channel* made = holder.Find())
        return *made;
    holder.m_channel = std::make_shared<Channel>();
    return *holder.m_channel;
}

void CCallMediaChannels::MakeRtp(CRTP_Media_Channel& rtp, CRTCP_Media_Channel* rtcp) {
    rtp.ownerCall = &m_call;
    if (rtcp != nullptr)
        Pair(rtp, *rtcp);
    if (m_stopped.load(std::memory_order_acquire)) {
        // Made after the call stopped its streams: it starts as they were left. The audio and
        // video streams (those with an RTCP companion) are the ones a stop reaches.
        if (rtcp != nullptr) {
            rtp.Set_Stop(1);
            rtcp->SetStopped(1);
        }
        rtp.voiceQuality.CloseQOS();
    }
}

int CCallMediaChannels::SlotOf(const void* holder) const {
    // In the order of the slots.
    const void* const holders[] = {
        &sourceAudio, &destAudio,       &sourceVideo,   &destVideo,       &sourceData,
        &destData,    &sourceAudioRtcp, &destAudioRtcp, &sourceVideoRtcp, &destVideoRtcp};
    for (int slot = 0; slot < static_cast<int>(std::size(holders)); ++slot) {
        if (holders[slot] == holder)
            return slot;
    }
    return -1;
}

void CCallMediaChannels::Make(int slot) {
    std::lock_guard lock(m_makeLock);
    // A stream and its RTCP companion come together, so that each finds the other.
    const auto pair = [this](auto& rtpHolder, CCallMediaChannel<CRTCP_Media_Channel>& rtcpHolder) {
        if (rtpHolder.Find() != nullptr)
            return;
        auto& rtp = Publish(rtpHolder);
        CRTCP_Media_Channel& rtcp = Publish(rtcpHolder);
        MakeRtp(rtp, &rtcp);
        rtcpHolder.m_made.store(&rtcp, std::memory_order_release);
        rtpHolder.m_made.store(&rtp, std::memory_order_release);
    };
    const auto single = [this](auto& holder) {
        if (holder.Find() != nullptr)
            return;
        auto& rtp = Publish(holder);
        MakeRtp(rtp, nullptr);
        holder.m_made.store(&rtp, std::memory_order_release);
    };
    switch (slot) {
    case SLOT_SOURCE_AUDIO:
    case SLOT_SOURCE_AUDIO_RTCP:
        pair(sourceAudio, sourceAudioRtcp);
        break;
    case SLOT_DEST_AUDIO:
    case SLOT_DEST_AUDIO_RTCP:
        pair(destAudio, destAudioRtcp);
        break;
    case SLOT_SOURCE_VIDEO:
    case SLOT_SOURCE_VIDEO_RTCP:
        pair(sourceVideo, sourceVideoRtcp);
        break;
    case SLOT_DEST_VIDEO:
    case SLOT_DEST_VIDEO_RTCP:
        pair(destVideo, destVideoRtcp);
        break;
    case SLOT_SOURCE_DATA:
        single(sourceData);
        break;
    case SLOT_DEST_DATA:
        single(destData);
        break;
    default:
        break;
    }
}

std::array<CRTP_Media_Channel*, 6> CCallMediaChannels::RtpChannels() const {
    return {sourceAudio.Find(), destAudio.Find(),  sourceVideo.Find(),
            destVideo.Find(),   sourceData.Find(), destData.Find()};
}

void CCallMediaChannels::AddFinishedStream(CFinishedStream record) {
    std::lock_guard lock(m_finishedLock);
    AddFinishedLocked(std::move(record));
}

void CCallMediaChannels::AddFinishedLocked(CFinishedStream record) {
    if (m_finished.size() >= kMaxFinishedStreams) {
        ++m_finishedDropped;
        return;
    }
    m_finished.push_back(std::move(record));
}

void CCallMediaChannels::FinishParkedLocked(size_t index) {
    ParkedPiece parked = std::move(m_parked[index]);
    m_parked.erase(m_parked.begin() + static_cast<std::ptrdiff_t>(index));
    AddFinishedLocked(FinishStream(*parked.piece, parked.mediaType));
    parked.piece->voiceQuality.CloseQOS();
}

std::vector<CFinishedStream> CCallMediaChannels::FinishedStreams() const {
    std::lock_guard lock(m_finishedLock);
    std::vector<CFinishedStream> records = m_finished;
    std::vector<CFinishedStream> parked;
    parked.reserve(m_parked.size());
    for (const ParkedPiece& piece : m_parked)
        parked.push_back(FinishStream(*piece.piece, piece.mediaType));
    // By stable keys: the order in which pieces were set aside changes as their SSRCs turn.
    std::sort(parked.begin(), parked.end(), [](const CFinishedStream& a, const CFinishedStream& b) {
        if (a.mediaType != b.mediaType)
            return a.mediaType < b.mediaType;
        if (a.startTime.GetTime() != b.startTime.GetTime())
            return a.startTime.GetTime() < b.startTime.GetTime();
        return a.ssrc < b.ssrc;
    });
    records.insert(records.end(), std::make_move_iterator(parked.begin()),
                   std::make_move_iterator(parked.end()));
    return records;
}

bool CCallMediaChannels::SwitchPiece(int mediaType, CRTP_Media_Channel& channel, uint32_t ssrc,
                                     int64_t now) {
    std::lock_guard lock(m_finishedLock);
    for (size_t index = 0; index < m_parked.size();) {
        if (m_parked[index].mediaType == mediaType && EndedBefore(*m_parked[index].piece, now))
            FinishParkedLocked(index);
        else
            ++index;
    }
    // A piece that measured nothing has nothing to set aside; one whose SSRC fell silent as
    // long as the others' ended: it is kept as a finished record, as it stands.
    const bool holds = channel.packets != 0 && channel.pending == 0;
    const bool ended = holds && EndedBefore(channel, now);
    if (ended) {
        AddFinishedLocked(FinishStream(channel, mediaType));
        channel.voiceQuality.CloseQOS();
    }
    for (size_t index = 0; index < m_parked.size(); ++index) {
        ParkedPiece& parked = m_parked[index];
        if (parked.mediaType != mediaType || parked.piece->ssrc != ssrc)
            continue;
        channel.SwapPiece(*parked.piece);
        if (!holds || ended) {
            // What came out of the channel is kept already, or is nothing.
            m_parked.erase(m_parked.begin() + static_cast<std::ptrdiff_t>(index));
        }
        return true;
    }
    if (!holds || ended)
        return false;
    std::unique_ptr<CRTP_Media_Channel> piece = MakePiece(channel);
    piece->SwapPiece(channel);
    m_parked.push_back({mediaType, std::move(piece)});
    if (m_parked.size() > kMaxParkedPieces) {
        size_t oldest = 0;
        for (size_t index = 1; index < m_parked.size(); ++index)
            if (m_parked[index].piece->lastPacketTime.GetTime() <
                m_parked[oldest].piece->lastPacketTime.GetTime())
                oldest = index;
        FinishParkedLocked(oldest);
    }
    return false;
}

uint64_t CCallMediaChannels::GetFinishedStreamsDropped() const {
    std::lock_guard lock(m_finishedLock);
    return m_finishedDropped;
}

void CCallMediaChannels::Initialize(CVoIPCall& call) {
    // Made once: every call's two series carry them.
    static const std::string kAudioText = "Bi-Directional Audio was not detected.";
    static const std::string kVideoText = "Bi-Directional Video was not detected.";
    // Both name the call as Setup2 does, worked out once.
    const CMetric::Naming naming = CMetric::NameShort(&call);
    oneWayAudio.Reset();
    oneWayAudio.Setup(naming, kAudioText, 0, CMetric::COMPONENT_AUDIO, kOneWayMetric, -1);
    const auto audio = g_AlarmThresholds.GetThresholds(AlarmRow::OneWayAudio);
    oneWayAudio.SetHighThresholds(audio.alert, audio.alarm);
    oneWayVideo.Reset();
    oneWayVideo.Setup(naming, kVideoText, 0, CMetric::COMPONENT_VIDEO, kOneWayMetric, -1);
    const auto video = g_AlarmThresholds.GetThresholds(AlarmRow::OneWayVideo);
    oneWayVideo.SetHighThresholds(video.alert, video.alarm);
}

OneWayTraffic CCallMediaChannels::GetOneWayTraffic(OneWayMedium medium) const {
    const bool audio = medium == OneWayMedium::Audio;
    // A direction whose channel was never made carried nothing.
    const CRTP_Media_Channel* source =
        audio ? static_cast<const CRTP_Media_Channel*>(sourceAudio.Find()) : sourceVideo.Find();
    const CRTP_Media_Channel* dest =
        audio ? static_cast<const CRTP_Media_Channel*>(destAudio.Find()) : destVideo.Find();
    const AlarmRow row = audio ? AlarmRow::OneWayAudio : AlarmRow::OneWayVideo;
    OneWayTraffic traffic;
    if (source != nullptr) {
        traffic.sourcePackets = source->packets;
        traffic.sourceLastPacket = source->lastPacketTime;
    }
    if (dest != nullptr) {
        traffic.destPackets = dest->packets;
        traffic.destLastPacket = dest->lastPacketTime;
    }
    traffic.alertThreshold = g_AlarmThresholds.GetAlertThreshold(row);
    traffic.alarmThreshold = g_AlarmThresholds.GetAlarmThreshold(row);
    traffic.check = g_AlarmThresholds.IsEnabled(row) ? 1 : 0;
    return traffic;
}

void CCallMediaChannels::NameOneWaySeries(OneWayMedium medium, const std::string& partyText,
                                          const std::string& callId,
                                          const std::string& sourceAddress,
                                          const std::string& destAddress) {
    CMetric& metric = medium == OneWayMedium::Audio ? oneWayAudio : oneWayVideo;
    std::lock_guard lock(m_oneWayLock);
    metric.SetText(partyText);
    metric.SetCallID(callId);
    metric.SetSourceAddress(sourceAddress);
    metric.SetDestAddress(destAddress);
}

void CCallMediaChannels::AddOneWaySample(OneWayMedium medium, const std::string& description,
                                         const std::string& partyName, double value,
                                         const CClock_Time& time, int check) {
    CMetric& metric = medium == OneWayMedium::Audio ? oneWayAudio : oneWayVideo;
    std::lock_guard lock(m_oneWayLock);
    metric.SetDescription(description);
    metric.SetText(partyName);
    metric.AddSample(value, time, check);
}

CCallMediaChannels* CCallMediaChannels::Of(const CVoIPCall& call) {
    CCallMedia* media = call.GetMedia();
    if (media == nullptr)
        return nullptr;
    // Asked for every datagram: the class that start-up installs is known by its type alone.
    if (typeid(*media) == typeid(CCallMediaChannels))
        return static_cast<CCallMediaChannels*>(media);
    return dynamic_cast<CCallMediaChannels*>(media);
}

bool CCallMediaChannels::StopStreams() {
    // Under the lock that makes channels: one made meanwhile is made stopped, or stopped here.
    std::lock_guard lock(m_makeLock);
    if (m_stopped.exchange(true, std::memory_order_acq_rel))
        return false;
    auto* sourceAudioStream = sourceAudio.Find();
    auto* destAudioStream = destAudio.Find();
    auto* sourceVideoStream = sourceVideo.Find();
    auto* destVideoStream = destVideo.Find();
    for (CRTP_Media_Channel* stream : {static_cast<CRTP_Media_Channel*>(sourceAudioStream),
                                       static_cast<CRTP_Media_Channel*>(destAudioStream),
                                       static_cast<CRTP_Media_Channel*>(sourceVideoStream),
                                       static_cast<CRTP_Media_Channel*>(destVideoStream)}) {
        if (stream != nullptr)
            stream->Set_Stop(1);
    }
    // The files are complete when the call ends, not when the call is finally let go.
    for (auto* audio : {sourceAudioStream, destAudioStream})
        if (audio != nullptr)
            audio->CloseCaptureFile();
    for (auto* video : {sourceVideoStream, destVideoStream})
        if (video != nullptr)
            video->CloseCaptureFile();
    for (CRTCP_Media_Channel* rtcp : {sourceAudioRtcp.Find(), destAudioRtcp.Find(),
                                      sourceVideoRtcp.Find(), destVideoRtcp.Find()}) {
        if (rtcp != nullptr)
            rtcp->SetStopped(1);
    }
    for (CRTP_Media_Channel* channel : RtpChannels()) {
        if (channel != nullptr)
            channel->voiceQuality.CloseQOS();
    }
    // The pieces set aside end with the call, each as its channel does, into its record.
    std::lock_guard finishedLock(m_finishedLock);
    std::sort(m_parked.begin(), m_parked.end(), [](const ParkedPiece& a, const ParkedPiece& b) {
        return a.piece->startTime.GetTime() < b.piece->startTime.GetTime();
    });
    for (const ParkedPiece& parked : m_parked)
        if (parked.piece->GetClass() == CRTP_Media_Channel::Class::Audio ||
            parked.piece->GetClass() == CRTP_Media_Channel::Class::Video)
            parked.piece->Set_Stop(1);
    while (!m_parked.empty())
        FinishParkedLocked(0);
    return true;
}

std::unique_ptr<CCallMedia> MakeCallMedia(CVoIPCall& call) {
    return std::make_unique<CCallMediaChannels>(call);
}
