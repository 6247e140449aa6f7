#pragma once

#include "calls/CallMedia.h"
#include "media/FinishedStream.h"
#include "media/Metric.h"
#include "platform/SpinLock.h"

#include <array>
#include <atomic>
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

class CCallMediaChannels;

// One media channel of a call, made the first time the call uses it: most calls carry audio
// only, and the video and data channels they never use (with the RTCP channels beside the
// video ones) would cost an audio call more than everything else it holds. Reaching the
// channel through ->, * or get() makes it (with its RTCP companion); Find() only looks, for the
// readers to whom a channel never made is one that carried nothing. Once made, a channel stays
// while the call lives, so a pointer to it stays valid; Find() may run on any thread.
template <class Channel>
class CCallMediaChannel {
public:
    explicit CCallMediaChannel(CCallMediaChannels& owner) : m_owner(owner) {}
    CCallMediaChannel(const CCallMediaChannel&) = delete;
    CCallMediaChannel& operator=(const CCallMediaChannel&) = delete;

    Channel* get() const;
    Channel* operator->() const { return get(); }
    Channel& operator*() const { return *get(); }
    // The channel for a holder that shares it (made if need be).
    std::shared_ptr<Channel> Shared() const {
        get();
        return m_channel;
    }
    // The channel, or null while the call has not used it.
    Channel* Find() const { return m_made.load(std::memory_order_acquire); }

private:
    friend class CCallMediaChannels;
    // The slot is not kept: the owner tells it from the holder's place, once, when it makes
    // the channel. Ten holders a call, each eight bytes smaller.
    CCallMediaChannels& m_owner;
    std::shared_ptr<Channel> m_channel; // set once, under the owner's lock, before m_made
    std::atomic<Channel*> m_made{nullptr};
};

// The media of one call: a source and a destination audio, video and data stream, an RTCP
// stream beside each audio and video stream (companions of each other), and the two one-way
// series of the call. The call owns them; they live and die with it. A stream and its RTCP
// companion are made together, when the call first uses either.
class CCallMediaChannels : public CCallMedia {
public:
    // The places of the channels, the order in which Make takes them.
    enum Slot : int {
        SLOT_SOURCE_AUDIO,
        SLOT_DEST_AUDIO,
        SLOT_SOURCE_VIDEO,
        SLOT_DEST_VIDEO,
        SLOT_SOURCE_DATA,
        SLOT_DEST_DATA,
        SLOT_SOURCE_AUDIO_RTCP,
        SLOT_DEST_AUDIO_RTCP,
        SLOT_SOURCE_VIDEO_RTCP,
        SLOT_DEST_VIDEO_RTCP,
    };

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
    // RTCP streams stopped and ends the voice-quality streams; a channel made later is made
    // stopped. Once: true the first time, later calls do nothing and give false.
    bool StopStreams();

    // The six RTP streams, source audio first; null for one the call has not used.
    std::array<CRTP_Media_Channel*, 6> RtpChannels() const;

    // Makes the channel in `slot` and its companion, unless they are made already.
    void Make(int slot);
    // The slot of one of the holders below, by its place; -1 for anything else.
    int SlotOf(const void* holder) const;

    // The most finished pieces one call keeps: a stream that changes its SSRC on every few
    // packets must not grow the call without bound.
    static constexpr size_t kMaxFinishedStreams = 32;
    // Keeps the record of a piece that ended while its channel goes on (IP thread). Past the
    // limit the record is only counted.
    void AddFinishedStream(CFinishedStream record);
    // The finished pieces in the order they ended, then the records of the pieces set aside
    // (SwitchPiece) as they stand, by start time; and how many were past the limit.
    std::vector<CFinishedStream> FinishedStreams() const;
    uint64_t GetFinishedStreamsDropped() const;

    // The most pieces of other SSRCs one call keeps set aside; past it the least recent ends.
    static constexpr size_t kMaxParkedPieces = 8;
    // The channel of `mediaType` (IP thread) takes a datagram of `ssrc`, another SSRC than the
    // one it measures: its piece is set aside and the piece of `ssrc` set aside earlier comes
    // back into it. True when one came back (the stream goes on with it); false when the
    // channel holds a fresh piece, to be started for the SSRC. First, pieces whose SSRC has
    // been silent for kSsrcSilenceUs before `now` end into finished records.
    bool SwitchPiece(int mediaType, CRTP_Media_Channel& channel, uint32_t ssrc, int64_t now);
    CCallMediaChannel<CRTP_Audio_Media_Channel> sourceAudio{*this};
    CCallMediaChannel<CRTP_Audio_Media_Channel> destAudio{*this};
    CCallMediaChannel<CRTP_Video_Media_Channel> sourceVideo{*this};
    CCallMediaChannel<CRTP_Video_Media_Channel> destVideo{*this};
    CCallMediaChannel<CRTP_Data_Media_Channel> sourceData{*this};
    CCallMediaChannel<CRTP_Data_Media_Channel> destData{*this};
    CCallMediaChannel<CRTCP_Media_Channel> sourceAudioRtcp{*this};
    CCallMediaChannel<CRTCP_Media_Channel> destAudioRtcp{*this};
    CCallMediaChannel<CRTCP_Media_Channel> sourceVideoRtcp{*this};
    CCallMediaChannel<CRTCP_Media_Channel> destVideoRtcp{*this};
    CMetric oneWayAudio;
    CMetric oneWayVideo;

private:
    template <class Channel>
    Channel& Publish(CCallMediaChannel<Channel>& holder);
    // A piece of a channel set aside for another SSRC's, of the channel's class.
    struct ParkedPiece {
        int mediaType = 0;
        std::unique_ptr<CRTP_Media_Channel> piece;
    };
    void AddFinishedLocked(CFinishedStream record);
    // Ends the parked piece at `index` into a finished record.
    void FinishParkedLocked(size_t index);
    void MakeRtp(CRTP_Media_Channel& rtp, CRTCP_Media_Channel* rtcp);

    CVoIPCall& m_call;
    // Channels are made on the IP thread as traffic uses them, and by readers that ask for one
    // (views, reports, timers): one at a time.
    SpinLock m_makeLock;
    std::atomic<bool> m_stopped{false};
    // The IP thread adds finished pieces while views and reports read them.
    mutable SpinLock m_finishedLock;
    std::vector<CFinishedStream> m_finished; // guarded by m_finishedLock
    uint64_t m_finishedDropped = 0;          // guarded by m_finishedLock
    // Written by the IP thread, read by FinishedStreams.
    std::vector<ParkedPiece> m_parked; // guarded by m_finishedLock
    // The alert and the alarm timer of one medium may fire together on two timer threads;
    // each sets the series' texts and adds its sample as one step.
    SpinLock m_oneWayLock;
};

template <class Channel>
Channel* CCallMediaChannel<Channel>::get() const {
    if (Channel* made = Find())
        return made;
    m_owner.Make(m_owner.SlotOf(this));
    return Find();
}

// The factory that start-up installs (SetCallMediaFactory).
std::unique_ptr<CCallMedia> MakeCallMedia(CVoIPCall& call);
