#pragma once

#include "calls/CallMedia.h"
#include "media/FinishedStream.h"
#include "media/Metric.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CRTCP_Media_Channel;
class CRTP_Audio_Media_Channel;
class CRTP_Data_Media_Channel;
class CRTP_Media_Channel;
class CRTP_Video_Media_Channel;
class CVoIPCall;

// The media of one call: a source and a destination audio, video and data stream, an RTCP
// stream beside each audio and video stream (companions of each other), and the two one-way
// series of the call. The call owns them; they live and die with it.
class CCallMediaChannels : public CCallMedia {
public:
    explicit CCallMediaChannels(CVoIPCall& call);
    ~CCallMediaChannels() override;

    // "Bi-Directional Audio was not detected." and its video twin, with the call as owner and
    // the one-way thresholds.
    void Initialize(CVoIPCall& call) override;
    OneWayTraffic GetOneWayTraffic(OneWayMedium medium) const override;
    void NameOneWaySeries(OneWayMedium medium, const std::string& partyText,
                          const std::string& callId, const std::string& sourceAddress,
                          const std::string& destAddress) override;
    void AddOneWaySample(OneWayMedium medium, const std::string& description,
                         const std::string& partyName, double value, const CClock_Time& time,
                         int check) override;

    // The media of a call, null when it has none (no factory was installed when it was made).
    static CCallMediaChannels* Of(const CVoIPCall& call);

    // Stops the four audio and video streams (feeding the process-wide series), marks the four
    // RTCP streams stopped and ends the voice-quality streams. Once: true the first time, later
    // calls do nothing and give false.
    bool StopStreams();

    // The six RTP streams, source audio first.
    std::array<CRTP_Media_Channel*, 6> RtpChannels() const;

    // The most finished pieces one call keeps: a stream that changes its SSRC on every few
    // packets must not grow the call without bound.
    static constexpr size_t kMaxFinishedStreams = 32;
    // Keeps the record of a piece that ended while its channel goes on (IP thread). Past the
    // limit the record is only counted.
    void AddFinishedStream(CFinishedStream record);
    // The finished pieces in the order they ended, and how many were past the limit.
    std::vector<CFinishedStream> FinishedStreams() const;
    uint64_t GetFinishedStreamsDropped() const;

    std::shared_ptr<CRTP_Audio_Media_Channel> sourceAudio;
    std::shared_ptr<CRTP_Audio_Media_Channel> destAudio;
    std::shared_ptr<CRTP_Video_Media_Channel> sourceVideo;
    std::shared_ptr<CRTP_Video_Media_Channel> destVideo;
    std::shared_ptr<CRTP_Data_Media_Channel> sourceData;
    std::shared_ptr<CRTP_Data_Media_Channel> destData;
    std::shared_ptr<CRTCP_Media_Channel> sourceAudioRtcp;
    std::shared_ptr<CRTCP_Media_Channel> destAudioRtcp;
    std::shared_ptr<CRTCP_Media_Channel> sourceVideoRtcp;
    std::shared_ptr<CRTCP_Media_Channel> destVideoRtcp;
    CMetric oneWayAudio;
    CMetric oneWayVideo;

private:
    bool m_stopped = false;
    // The IP thread adds finished pieces while views and reports read them.
    mutable std::mutex m_finishedLock;
    std::vector<CFinishedStream> m_finished; // guarded by m_finishedLock
    uint64_t m_finishedDropped = 0;          // guarded by m_finishedLock
    // The alert and the alarm timer of one medium may fire together on two timer threads;
    // each sets the series' texts and adds its sample as one step.
    std::mutex m_oneWayLock;
};

// The factory that start-up installs (SetCallMediaFactory).
std::unique_ptr<CCallMedia> MakeCallMedia(CVoIPCall& call);
