#pragma once

#include "core/Clock_Time.h"
#include "media/Metric.h"
#include "media/VQMon.h"
#include "platform/voicequality/VQmon.h"

#include <atomic>
#include <cstdint>
#include <string>

class CRTP_Media_Channel;

// The voice-quality stream of one RTP stream: created from the stream's endpoints and codec,
// fed with every packet, and asked now and then for its R factors and MOS, which go to four
// series (listening R factor and MOS with their threshold checks, conversational ones without).
// Every RTP channel holds one; video streams create it (as G.711 A-law) without feeding it, so
// that RTCP XR reports about them can be decoded against it.
class CAudioQOS : public CVQMon,
                  private InstanceCounted<InstanceCounter::AudioQosChannelsCreated,
                                          InstanceCounter::AudioQosChannelsDeleted> {
public:
    CAudioQOS() = default;
    ~CAudioQOS();
    CAudioQOS(const CAudioQOS&) = delete;
    CAudioQOS& operator=(const CAudioQOS&) = delete;

    // The library codec of one of our codec numbers, -1 for a codec the library cannot rate.
    static int MapCodec(int audioType);

    // What the stream hands the library for a packet: the arrival offset is the low 32 bits of
    // the time since the stream's first packet (the library follows it across the wrap), and
    // the frame count saturates at 255 rather than wrapping on a large packet.
    static uint32_t ArrivalOffset(const CClock_Time& packetTime, const CClock_Time& firstTime) {
        return ArrivalOffset(packetTime.GetTime(), firstTime.GetTime());
    }
    static uint32_t ArrivalOffset(int64_t packetTime, int64_t firstTime) {
        // The difference is taken in 64 bits and only then cut to 32.
        const uint64_t elapsed =
            static_cast<uint64_t>(packetTime) - static_cast<uint64_t>(firstTime);
        return static_cast<uint32_t>(elapsed);
    }
    static uint8_t FrameCount(int64_t frames) {
        if (frames <= 0)
            return 0;
        return frames > 255 ? 255 : static_cast<uint8_t>(frames);
    }

    // 1 when a library stream exists afterwards (also when one existed already), 0 when the
    // codec has no library codec or the library refused the stream. Without a library stream
    // the figures start afresh first.
    int CreateStream(const std::string& sourceAddress, int sourcePort,
                     const std::string& destAddress, int destPort, uint32_t ssrc, int adapter,
                     int audioType, int rogue);
    // What a create does to the figures, without a library stream: for a restarted stream that
    // waits for its first speech packet before it creates one. Nothing while a stream exists.
    void ClearFigures();
    // 1 when the library took the packet. After one refusal the stream takes no more packets.
    int AudioPacketReceived(const CRTP_Media_Channel* channel, uint32_t arrivalOffset,
                            uint16_t sequence, uint32_t timestamp, uint8_t frames,
                            const CClock_Time& arrivalTime, uint8_t flags);
    // AudioPacketReceived for a stream that its caller found not stopped. Inline: every datagram
    // of an audio stream comes here, and a call of its own would cost a good part of the work.
    int TakePacket(uint32_t arrivalOffset, uint16_t sequence, uint32_t timestamp, uint8_t frames,
                   int64_t arrivalTime, uint8_t flags) {
        // Nearly always the lock is free: taken at once, the arguments stay in their registers;
        // the wait, when a reader holds it, is a way apart.
        if (!TryLock())
            return TakeWaiting(arrivalOffset, sequence, timestamp, frames, arrivalTime, flags);
        const int taken =
            TakeLocked(arrivalOffset, sequence, timestamp, frames, arrivalTime, flags);
        Unlock();
        return taken;
    }
    // Ends the library stream; 1 when no stream is left.
    int CloseQOS();
    // Exchanges the library streams, their figures and the four series of the two objects: a
    // stream that sets one SSRC's piece aside for another's keeps each piece's voice quality
    // with it.
    void SwapStream(CAudioQOS& other);
    // Brings the figures up to date, adds one sample to each of the four series and copies the
    // first properties block to `out`; true when at least one packet was taken. A stream that
    // is not active or has failed gives its last block without asking the library.
    bool GetQOSInfo(VQmonStreamMetrics& out);
    // The same figures brought up to date for a reader (a report, a listing) without adding a
    // sample to the series: their counts follow the traffic, not how often someone looks.
    bool PeekQOSInfo(VQmonStreamMetrics& out);
    // The round trip (ms) that the conversational scores assume.
    void SetG107Params(uint16_t roundTripMs);
    // Copies of the G.107 parameters and the packet block; false before the first packet.
    bool GetG107Params(VQmonG107Params& out);
    bool GetVoiceQualityBlock(VQmonPacketMetrics& out);

    bool IsActive();
    bool HasError();
    void SetError();
    uint32_t GetPacketCount();
    // Whether the stream's figures rate anything: the library took two packets or more. One
    // packet has no interval, loss or jitter to rate, and a stream of telephone events or of
    // video gives the library none.
    bool IsRated() { return GetPacketCount() >= 2; }
    uint32_t GetStreamHandle();
    // Asks for the library's state of the stream ahead of a packet (see
    // CRTP_Media_Channel::FetchAhead). Any thread, without the lock: it reads only where the
    // state lies, noted when the stream was made.
    void FetchAhead() const;
    int GetAudioType();

    CMetric& ListeningRFactor() { return m_listeningR; }
    CMetric& ListeningMOS() { return m_listeningMos; }
    CMetric& ConversationalRFactor() { return m_conversationalR; }
    CMetric& ConversationalMOS() { return m_conversationalMos; }

private:
    [[gnu::always_inline]] int TakeLocked(uint32_t arrivalOffset, uint16_t sequence,
                                          uint32_t timestamp, uint8_t frames, int64_t arrivalTime,
                                          uint8_t flags) {
        if (!ActiveLocked() || m_error != 0)
            return 0;
        m_figuresFresh = false;
        const int16_t code = VQmonSAVoiceStreamPacketRcv(m_handle, arrivalOffset, sequence,
                                                         timestamp, frames, flags);
        if (code != 0) {
            RefuseLocked(code);
            return 0;
        }
        ++m_packetCount;
        m_lastPacketTime.SetTime(arrivalTime);
        return 1;
    }
    // TakePacket when the lock was not free at once.
    [[gnu::noinline]] int TakeWaiting(uint32_t arrivalOffset, uint16_t sequence, uint32_t timestamp,
                                      uint8_t frames, int64_t arrivalTime, uint8_t flags);
    // What a refusal of the library does: logged, and the stream takes no more packets.
    [[gnu::noinline]] void RefuseLocked(int16_t code);
    // Asks the library for the stream's figures; false (and the stream failed) on an error.
    bool UpdateLocked();
    void ClearFiguresLocked();
    void NoteLibraryLines();
    bool ActiveLocked() const { return m_created != 0 && m_handle != 0; }
    const char* RogueText() const { return m_rogue != 0 ? "(Rogue)" : " "; }

    // Guarded by the CVQMon lock. What each datagram reads and writes comes first, on the
    // lock's own cache line.
    uint32_t m_ssrc = 0;
    uint32_t m_packetCount = 0;
    int m_audioType = 0;
    uint32_t m_handle = 0;
    // The figures and the packet block are the library's as they stand: no packet went to it
    // and no G.107 parameter changed since they were read, so reading them again gives the same.
    bool m_figuresFresh = false;
    CClock_Time m_lastPacketTime;
    int m_libraryCodec = -1;
    int m_created = 0;
    int m_error = 0;
    int m_rogue = 0;
    // Where the library keeps the stream's packet state: an address for FetchAhead only.
    std::atomic<const void*> m_libraryStart{nullptr};
    // The 64-byte lines the state spans from there.
    std::atomic<uint32_t> m_libraryLines{0};
    VQmonStreamMetrics m_metrics{};
    VQmonPacketMetrics m_packets{};
    VQmonG107Options m_g107Options{};
    VQmonG107Params m_g107Params{};
    // Each series takes its own lock.
    CMetric m_listeningR;
    CMetric m_listeningMos;
    CMetric m_conversationalR;
    CMetric m_conversationalMos;
};

// The number of library streams that exist.
int64_t GetVoiceQualityStreamCount();

// Start-up and shut-down of the voice-quality library. When it cannot be set up the system
// runs on without quality values (IsVoiceQualityAvailable in calls/QualityRollup.h is false).
bool StartVoiceQuality();
void StopVoiceQuality();
// Start-up's set-up for the region of "Telchemy Internalization Code" (0-6): the library's
// result, 0 on success. Replaces an earlier set-up (no stream may exist yet). On failure the
// system runs on without quality values.
int16_t InitializeVoiceQuality(int regionCode);
