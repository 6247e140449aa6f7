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
    // How many bytes from the stream's start Receive works on for the next packet in sequence:
    // its own state, the jitter buffer and the loss model's state for its steady case.
    uint32_t PacketBytes() const {
        return static_cast<uint32_t>(reinterpret_cast<const char*>(&m_loss) -
                                     reinterpret_cast<const char*>(this)) +
               LossModel::SteadyBytes();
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

    // What a placed packet makes of its position.
    enum Slot : uint8_t { kReceived, kDiscarded };

    int64_t ArrivalUs(uint32_t arrivalOffset);
    bool Resequence(uint16_t sequence, int64_t& position);
    bool Rejoin(uint16_t sequence, int64_t& position);
    void Advance(int64_t position);
    // Decides the position at the cursor and moves the cursor on.
    void DecideNext();
    // DecideNext for any position but a received one inside a word of lost bits: a call apart.
    void DecideAt(int64_t position);
    void DecideAll();

    // The window. A position not yet decided (m_cursor to m_highest, fewer than kHold) is held
    // as one bit, position % 64, of two words on the stream's front: received, or discarded;
    // in neither, open (or taken as lost, in a third word that only a long step sets: see
    // Advance). A decided one is lost or not, one bit, position % kWindow, of
    // m_lostBits. Deciding a position gives its held bit back for the position kHold on, and
    // the cursor clears each word of lost bits as it enters it: what the word held was a window
    // back, where no packet is recognised any more. So a packet in sequence touches no line
    // beyond the front but one of lost bits every 64 positions. Positions never go below
    // m_first, which stays near kFirstPosition, so remainders are taken unsigned: masks, with
    // no sign to correct.
    static_assert(kHold == 64 && kWindow % 64 == 0);
    static uint64_t Bit(int64_t position) {
        return uint64_t{1} << (static_cast<uint64_t>(position) % 64);
    }
    uint64_t& LostWord(int64_t position) {
        return m_lostBits[static_cast<uint64_t>(position) % kWindow / 64];
    }
    bool Held(int64_t position) const {
        return ((m_heldReceived | m_heldDiscarded | m_heldLost) & Bit(position)) != 0;
    }
    void Hold(int64_t position, Slot slot) {
        (slot == kReceived ? m_heldReceived : m_heldDiscarded) |= Bit(position);
    }
    void Open(int64_t position) {
        m_heldReceived &= ~Bit(position);
        m_heldDiscarded &= ~Bit(position);
        m_heldLost &= ~Bit(position);
    }
    double PacketIntervalMs() const;
    // Works the figures out of the stream's state as it stands.
    void TakeFigures();
    // The loss pattern with the positions still held told as they stand (received, or lost or
    // discarded so far), without deciding them: the figures of a stream that goes on rate
    // every loss seen, its last packets' too.
    LossSummary LossSoFar() const;
    // Takes the figures that the stream's end left owed.
    void SettleFigures();
    // The codec block of the figures: what the stream was created with.
    VQmonCodecProperties CodecProperties() const;
    // Places a voice packet in the jitter buffer: received, or discarded as early or late.
    template <bool kUnderWay>
    Slot Time(int64_t position, uint32_t timestamp, int64_t arrivalUs, bool marker);
    bool UnderWay() const;
    // The end of Receive for a packet in sequence whose window decides an unusual position.
    [[gnu::noinline]] int16_t DecideThenHold(int64_t position, Slot decision);

    // Counts that leave the stream only as 32-bit figures are kept in 32 bits and stop at the
    // largest value, where the figures stop too; the lost and discarded counts, which the rates
    // divide, keep their 64 bits, as do the counts of every packet (the stream's front). With
    // them the stream fits the allocator's 1,024-byte class: a call has two.
    static void Bump(uint32_t& count) { count += count != UINT32_MAX; }

    // What Receive reads and writes for the next voice packet in sequence comes first (the
    // stream, in the allocator's 1,024-byte class, starts a cache line): its own state on two
    // lines, then the jitter buffer and the loss model's state for its steady case on two more
    // (PacketBytes). With a thousand calls at once none of it is still in the caches at the
    // stream's next packet, so every line a packet touches is a wait for memory; the decided
    // positions, and the counts and figures that only the end and the readers ask for, come
    // after.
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

    // The positions held (see Bit).
    uint64_t m_heldReceived = 0;
    uint64_t m_heldDiscarded = 0;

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
    // So do they, and the media clock has a whole number of them a tick.
    bool m_wholeMicroseconds;

    JitterBuffer m_buffer;
    LossModel m_loss;

    std::array<uint64_t, kWindow / 64> m_lostBits{}; // see Bit
    uint64_t m_heldLost = 0;

    int64_t m_firstArrivalUs = 0;
    int64_t m_first = 0; // position of the stream's first packet
    // Whether Update has taken the figures: the codec block, made of what the stream was
    // created with, is told from then on instead of kept.
    bool m_figured = false;
    // Ended, and neither its open positions decided nor the figures of the end taken yet (see
    // Terminate).
    bool m_figuresOwed = false;
    uint8_t m_region;
    uint16_t m_probationSequence = 0;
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
