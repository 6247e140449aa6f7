#pragma once

#include "platform/voicequality/JitterBuffer.h"
#include "platform/voicequality/LossModel.h"
#include "platform/voicequality/VQmon.h"

#include <array>
#include <cstdint>

namespace vqmon {

struct CodecInfo;

// One voice stream under analysis: follows its sequence numbers and timing through the
// emulated jitter buffer, keeps its loss pattern and rates it with the E-model. Not
// thread-safe: the stream table serialises the calls on one stream.
class VoiceStream {
public:
    VoiceStream(const CodecInfo& codec, const VQmonEndpointDesc& endpoint,
                const VQmonJitterBufferDesc& jitterBuffer, uint32_t regionCode,
                uint32_t arrivalUnitsPerSecond);

    int16_t Receive(uint32_t arrivalOffset, uint16_t sequence, uint32_t timestamp, uint8_t frames,
                    uint8_t flags);
    // Receive without its shortcut for the next voice packet in sequence: the way every other
    // packet takes, which gives the same figures (the tests hold the two together).
    int16_t ReceiveAnyOrder(uint32_t arrivalOffset, uint16_t sequence, uint32_t timestamp,
                            uint8_t frames, uint8_t flags);
    void Update(uint32_t* status);
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // How many bytes from the stream's start Receive works on: its state up to the window of
    // positions, and the window.
    uint32_t PacketBytes() const {
        return static_cast<uint32_t>(reinterpret_cast<const char*>(&m_firstArrivalUs) -
                                     reinterpret_cast<const char*>(this));
    }

    void GetG107(VQmonG107Options* options, VQmonG107Params* params) const;
    int16_t SetG107(const VQmonG107Options& options, const VQmonG107Params& params);

    void CopyProperties(VQmonStreamMetrics* metrics, VQmonPacketMetrics* packets,
                        VQmonCodecProperties* codec, VQmonBurstMetrics* bursts,
                        VQmonDelayMetrics* delays, VQmonJitterMetrics* jitter,
                        VQmonEModelTerms* terms);

private:
    // Sequence positions are remembered over this many packets; a packet may come this many
    // minus kHold positions behind the highest one and still be recognised.
    static constexpr int64_t kWindow = 1024;
    // An open position is decided (lost, unless it arrives) once this many later positions
    // are known.
    static constexpr int64_t kHold = 64;
    // Larger steps than these are a sequence discontinuity (RFC 3550 appendix A.1).
    static constexpr int64_t kMaxDropout = 3000;
    static constexpr int64_t kMaxMisorder = kWindow - kHold - 1;
    // Positions count from here, so that none ever goes below zero.
    static constexpr int64_t kFirstPosition = int64_t{1} << 32;

    enum Slot : uint8_t { kOpen = 0, kReceived = 1, kDiscarded = 2, kLost = 3 };

    int64_t ArrivalUs(uint32_t arrivalOffset);
    bool Resequence(uint16_t sequence, int64_t& position);
    // The position after m_highest: the sequence number follows m_highestSequence.
    void AdvanceByOne();
    bool Rejoin(uint16_t sequence, int64_t& position);
    void Advance(int64_t position);
    void Decide(int64_t position);
    void DecideAll();
    // Four positions share a byte: the window is the largest part of a stream. Positions never
    // go below m_first, which stays near kFirstPosition, so the remainder is taken unsigned: a
    // mask, with no sign to correct.
    Slot SlotAt(int64_t position) const {
        const auto index = static_cast<size_t>(static_cast<uint64_t>(position) % kWindow);
        return static_cast<Slot>((m_slots[index / 4] >> (index % 4 * 2)) & 3);
    }
    void SetSlot(int64_t position, Slot slot) {
        const auto index = static_cast<size_t>(static_cast<uint64_t>(position) % kWindow);
        const auto shift = static_cast<unsigned>(index % 4 * 2);
        uint8_t& packed = m_slots[index / 4];
        packed = static_cast<uint8_t>((packed & ~(3u << shift)) | (unsigned{slot} << shift));
    }
    double PacketIntervalMs() const;
    // Works the figures out of the stream's state as it stands.
    void TakeFigures();
    // Takes the figures that the stream's end left owed.
    void SettleFigures();
    // The codec block of the figures: what the stream was created with.
    VQmonCodecProperties CodecProperties() const;
    // Places a voice packet in the jitter buffer: received, or discarded as early or late.
    Slot Time(int64_t position, uint32_t timestamp, int64_t arrivalUs, bool marker);

    // Counts that leave the stream only as 32-bit figures are kept in 32 bits and stop at the
    // largest value, where the figures stop too; the lost and discarded counts, which the rates
    // divide, keep their 64 bits, as do the counts of every packet (the stream's front). With
    // them the stream fits the allocator's 1,024-byte class: a call has two.
    static void Bump(uint32_t& count) { count += count != UINT32_MAX; }

    // What Receive reads and writes for an in-order voice packet comes first (the stream, in
    // the allocator's 1,024-byte class, starts a cache line): its own state on two lines, then
    // the jitter buffer on two, the loss model and the window of positions. With a thousand
    // calls at once none of it is still in the caches at the stream's next packet, so every
    // line a packet touches is a wait for memory; the counts and figures that only the end and
    // the readers ask for come after the window.
    const CodecInfo& m_codec;

    // Arrival time, unwrapped from its 32-bit offset.
    int64_t m_arrivalRaw = 0;
    int64_t m_lastArrivalUs = 0;

    // Sequence positions: m_highest is the extended position of m_highestSequence.
    int64_t m_highest = 0;
    int64_t m_cursor = 0; // first position not yet decided

    // Media clock, unwrapped.
    int64_t m_timestamp = 0;
    int64_t m_lastTimedPosition = 0;

    // Counted in 64 bits, a plain increment each: the figures tell them as 32-bit counts that
    // stop at the largest value, which is what counting in 32 bits and stopping there gives.
    uint64_t m_received = 0;
    uint64_t m_good = 0;
    uint64_t m_frames = 0;

    uint32_t m_usPerTick; // of the media clock, when whole (WholeUsPerTick); else 0
    uint32_t m_lastArrivalRaw = 0;
    uint32_t m_lastTimestamp = 0;
    // A step of the media clock between packets in sequence, below the clock rate.
    uint32_t m_intervalTs = 0;
    uint16_t m_highestSequence = 0;

    bool m_started = false;
    bool m_terminated = false;
    bool m_newPackets = false;
    bool m_probation = false;
    bool m_timed = false;
    // The figures are those of the stream as it stands: no packet and no G.107 parameter
    // since they were taken.
    bool m_figuresCurrent = false;
    // The arrival offsets count microseconds, as they nearly always do.
    bool m_arrivalInUs;
    // What no packet in order reads fills the rest of the line.
    uint8_t m_region;
    // Whether Update has taken the figures: the codec block, made of what the stream was
    // created with, is told from then on instead of kept.
    bool m_figured = false;
    // Ended, and neither its open positions decided nor the figures of the end taken yet (see
    // Terminate).
    bool m_figuresOwed = false;
    uint16_t m_probationSequence = 0;

    JitterBuffer m_buffer;
    LossModel m_loss;

    std::array<uint8_t, kWindow / 4> m_slots{}; // two bits a position: SlotAt, SetSlot

    int64_t m_firstArrivalUs = 0;
    int64_t m_first = 0; // position of the stream's first packet
    uint64_t m_lost = 0;
    uint64_t m_discarded = 0;
    uint32_t m_arrivalUnitsPerSecond;
    // Of the endpoint, only the SSRC is reported.
    uint32_t m_ssrc;
    uint32_t m_early = 0;
    uint32_t m_late = 0;
    uint32_t m_duplicates = 0;
    uint32_t m_outOfOrder = 0;
    uint32_t m_resyncs = 0;
    uint32_t m_timestampJumps = 0;
    uint32_t m_dtmf = 0;
    uint32_t m_silence = 0;
    uint32_t m_talkSpurts = 0;
    uint32_t m_strays = 0;
    VQmonG107Options m_g107Options;
    VQmonG107Params m_g107Params;

    VQmonStreamMetrics m_metrics{};
    VQmonPacketMetrics m_packets{};
    VQmonBurstMetrics m_bursts{};
    VQmonDelayMetrics m_delays{};
    VQmonJitterMetrics m_jitter{};
    VQmonEModelTerms m_terms{};
};

} // namespace vqmon
