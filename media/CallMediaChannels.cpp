#include "media/CallMediaChannels.h"

#include "calls/VoIPCall.h"
#include "media/AlarmThresholds.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"

namespace {

void Pair(CRTP_Media_Channel& rtp, CRTCP_Media_Channel& rtcp) {
    rtp.companion = &rtcp;
    rtcp.companion = &rtp;
}

constexpr int kOneWayMetric = 11;

} // namespace

CCallMediaChannels::CCallMediaChannels(CVoIPCall& call)
    : sourceAudio(std::make_shared<CRTP_Audio_Media_Channel>()),
      destAudio(std::make_shared<CRTP_Audio_Media_Channel>()),
      sourceVideo(std::make_shared<CRTP_Video_Media_Channel>()),
      destVideo(std::make_shared<CRTP_Video_Media_Channel>()),
      sourceData(std::make_shared<CRTP_Data_Media_Channel>()),
      destData(std::make_shared<CRTP_Data_Media_Channel>()),
      sourceAudioRtcp(std::make_shared<CRTCP_Media_Channel>()),
      destAudioRtcp(std::make_shared<CRTCP_Media_Channel>()),
      sourceVideoRtcp(std::make_shared<CRTCP_Media_Channel>()),
      destVideoRtcp(std::make_shared<CRTCP_Media_Channel>()) {
    for (CRTP_Media_Channel* channel : RtpChannels())
        channel->ownerCall = &call;
    Pair(*sourceAudio, *sourceAudioRtcp);
    Pair(*destAudio, *destAudioRtcp);
    Pair(*sourceVideo, *sourceVideoRtcp);
    Pair(*destVideo, *destVideoRtcp);
}

CCallMediaChannels::~CCallMediaChannels() = default;

std::array<CRTP_Media_Channel*, 6> CCallMediaChannels::RtpChannels() const {
    return {sourceAudio.get(), destAudio.get(),  sourceVideo.get(),
            destVideo.get(),   sourceData.get(), destData.get()};
}

void CCallMediaChannels::AddFinishedStream(CFinishedStream record) {
    std::lock_guard lock(m_finishedLock);
    if (m_finished.size() >= kMaxFinishedStreams) {
        ++m_finishedDropped;
        return;
    }
    m_finished.push_back(std::move(record));
}

std::vector<CFinishedStream> CCallMediaChannels::FinishedStreams() const {
    std::lock_guard lock(m_finishedLock);
    return m_finished;
}

uint64_t CCallMediaChannels::GetFinishedStreamsDropped() const {
    std::lock_guard lock(m_finishedLock);
    return m_finishedDropped;
}

void CCallMediaChannels::Initialize(CVoIPCall& call) {
    const CClock_Time start = call.GetStamp(CVoIPCall::STAMP_START);
    oneWayAudio.Reset();
    oneWayAudio.Setup2("Bi-Directional Audio was not detected.", &call, start,
                       CMetric::COMPONENT_AUDIO, kOneWayMetric, -1);
    oneWayAudio.SetHighThresholds(g_AlarmThresholds.GetAlertThreshold(AlarmRow::OneWayAudio),
                                  g_AlarmThresholds.GetAlarmThreshold(AlarmRow::OneWayAudio));
    oneWayVideo.Reset();
    oneWayVideo.Setup2("Bi-Directional Video was not detected.", &call, start,
                       CMetric::COMPONENT_VIDEO, kOneWayMetric, -1);
    oneWayVideo.SetHighThresholds(g_AlarmThresholds.GetAlertThreshold(AlarmRow::OneWayVideo),
                                  g_AlarmThresholds.GetAlarmThreshold(AlarmRow::OneWayVideo));
}

OneWayTraffic CCallMediaChannels::GetOneWayTraffic(OneWayMedium medium) const {
    const bool audio = medium == OneWayMedium::Audio;
    const CRTP_Media_Channel& source =
        audio ? static_cast<const CRTP_Media_Channel&>(*sourceAudio) : *sourceVideo;
    const CRTP_Media_Channel& dest =
        audio ? static_cast<const CRTP_Media_Channel&>(*destAudio) : *destVideo;
    const AlarmRow row = audio ? AlarmRow::OneWayAudio : AlarmRow::OneWayVideo;
    OneWayTraffic traffic;
    traffic.sourcePackets = source.packets;
    traffic.destPackets = dest.packets;
    traffic.sourceLastPacket = source.lastPacketTime;
    traffic.destLastPacket = dest.lastPacketTime;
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
    return dynamic_cast<CCallMediaChannels*>(call.GetMedia());
}

bool CCallMediaChannels::StopStreams() {
    if (m_stopped)
        return false;
    m_stopped = true;
    sourceAudio->Set_Stop(1);
    destAudio->Set_Stop(1);
    sourceVideo->Set_Stop(1);
    destVideo->Set_Stop(1);
    // The files are complete when the call ends, not when the call is finally let go.
    sourceAudio->CloseCaptureFile();
    destAudio->CloseCaptureFile();
    sourceVideo->CloseCaptureFile();
    destVideo->CloseCaptureFile();
    for (auto* rtcp :
         {sourceAudioRtcp.get(), destAudioRtcp.get(), sourceVideoRtcp.get(), destVideoRtcp.get()})
        rtcp->SetStopped(1);
    for (CRTP_Media_Channel* channel : RtpChannels())
        channel->voiceQuality.CloseQOS();
    return true;
}

std::unique_ptr<CCallMedia> MakeCallMedia(CVoIPCall& call) {
    return std::make_unique<CCallMediaChannels>(call);
}
