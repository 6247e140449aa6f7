#include "platform/voicequality/VoiceStream.h"

#include "platform/voicequality/CodecTable.h"
#include "platform/voicequality/EModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vqmon {

// The library makes one stream for each voice stream of a call, two a call; the allocator's
// classes go 1,024 then 1,280 bytes.
static_assert(sizeof(VoiceStream) <= 1024);

namespace {

// A change of transit time larger than this is a jump of the media clock (a sender that
// restarted its timestamps, or did not advance them over a silence), not network delay.
constexpr int64_t kTimestampJumpUs = 2'000'000;

template <typename T>
T Saturate(double value) {
    static_assert(std::numeric_limits<T>::max() <= UINT32_MAX);
    if (!(value > 0.0)) {
        return 0;
    }
    const double top = static_cast<double>(std::numeric_limits<T>::max());
    if (value >= top) {
        return std::numeric_limits<T>::max();
    }
    // Rounded half away from zero, as std::round does, without a call to it (the figures take
    // some twenty a stream): below the top the integer fits, and what is left over after it
    // is exact.
    const auto whole = static_cast<uint64_t>(value);
    const double rest = value - static_cast<double>(whole);
    return static_cast<T>(whole + (rest >= 0.5 ? 1 : 0));
}

template <typename T>
T SaturateSigned(double value) {
    const double low = static_cast<double>(std::numeric_limits<T>::min());
    const double top = static_cast<double>(std::numeric_limits<T>::max());
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<T>(std::clamp(std::round(value), low, top));
}

uint32_t Count32(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// Media times below this many ticks (either way) fit 64 bits in microseconds.
constexpr int64_t kExactLimit = std::numeric_limits<int64_t>::max() / 1'000'000;

// The whole microseconds of one tick of a clock whose rate divides a million, else 0.
uint32_t WholeUsPerTick(uint32_t clockRate) {
    return clockRate != 0 && 1'000'000 % clockRate == 0 ? 1'000'000 / clockRate : 0;
}

// A media time in microseconds, truncated toward zero. While the product fits 64 bits (some 36
// years of an 8 kHz clock) integers give the very value the extended-precision quotient does:
// that quotient is off by less than half of 1/rate, and a fraction of it is at least 1/rate
// away from the next whole number, so both truncate alike. With a whole number of microseconds
// a tick (`usPerTick`, WholeUsPerTick) the quotient has no remainder: the product alone gives it.
//
// The extended-precision ways are calls apart (ScaleToUs): in line they made every voice packet
// set up a stack frame for them.
[[gnu::noinline]] int64_t ScaleToUs(int64_t value, uint32_t unitsPerSecond) {
    return static_cast<int64_t>(static_cast<long double>(value) * 1'000'000.0L / unitsPerSecond);
}

int64_t TimestampToUs(int64_t timestamp, uint32_t clockRate, uint32_t usPerTick) {
    const bool exact = timestamp > -kExactLimit && timestamp < kExactLimit;
    // A whole number of microseconds a tick is a clock rate that is not 0.
    if (usPerTick != 0 && exact) [[likely]] {
        return timestamp * usPerTick;
    }
    if (clockRate != 0 && exact) {
        return timestamp * 1'000'000 / static_cast<int64_t>(clockRate);
    }
    return ScaleToUs(timestamp, clockRate);
}

} // namespace

VoiceStream::VoiceStream(const CodecInfo& codec, const VQmonEndpointDesc& endpoint,
                         const VQmonJitterBufferDesc& jitterBuffer, uint32_t regionCode,
                         uint32_t arrivalUnitsPerSecond)
    : m_codec(codec), m_usPerTick(WholeUsPerTick(codec.clockRate)),
      m_arrivalInUs(arrivalUnitsPerSecond == 1'000'000),
      m_wholeMicroseconds(m_arrivalInUs && m_usPerTick != 0), m_buffer(jitterBuffer),
      m_region(static_cast<uint8_t>(regionCode)), m_arrivalUnitsPerSecond(arrivalUnitsPerSecond),
      m_ssrc(endpoint.ssrc) {
    const EModelInputs defaults;
    m_g107Options = {0, static_cast<int16_t>(defaults.a), static_cast<uint16_t>(defaults.qdu),
                     static_cast<uint16_t>(defaults.wepl)};
    m_g107Params = {static_cast<int16_t>(defaults.slr),  static_cast<int16_t>(defaults.rlr),
                    static_cast<int16_t>(defaults.stmr), 0,
                    static_cast<int16_t>(defaults.telr), static_cast<int16_t>(defaults.ps),
                    static_cast<int16_t>(defaults.pr),   static_cast<int16_t>(defaults.nc),
                    static_cast<int16_t>(defaults.nfor)};
}

int64_t VoiceStream::ArrivalUs(uint32_t arrivalOffset) {
    // The offset is 32 bits wide and wraps (every 71.6 minutes in microseconds); steps are
    // taken as signed so that a capture slightly out of time order goes back, not forward.
    if (!m_started) {
        m_arrivalRaw = arrivalOffset;
    } else {
        m_arrivalRaw += static_cast<int32_t>(arrivalOffset - m_lastArrivalRaw);
    }
    m_lastArrivalRaw = arrivalOffset;
    if (m_arrivalInUs) {
        return m_arrivalRaw;
    }
    return ScaleToUs(m_arrivalRaw, m_arrivalUnitsPerSecond);
}

[[gnu::always_inline]] inline double VoiceStream::PacketIntervalMs() const {
    if (m_intervalTs > 0) {
        return static_cast<double>(m_intervalTs) * 1000.0 / m_codec.clockRate;
    }
    return m_codec.frameMs;
}

// Maps the 16-bit sequence number to its position; false when the packet is to be ignored
// (a first packet after a sequence discontinuity, waiting for a second to confirm it).
inline bool VoiceStream::Resequence(uint16_t sequence, int64_t& position) {
    const int64_t step = static_cast<int16_t>(static_cast<uint16_t>(sequence - m_highestSequence));
    if (step <= kMaxDropout && step >= -kMaxMisorder) {
        m_probation = false;
        position = m_highest + step;
        return true;
    }
    return Rejoin(sequence, position);
}

// A step too large to be the same numbering (Resequence).
bool VoiceStream::Rejoin(uint16_t sequence, int64_t& position) {
    if (!m_probation || sequence != m_probationSequence) {
        m_probation = true;
        m_probationSequence = static_cast<uint16_t>(sequence + 1);
        return false;
    }
    // Two packets in sequence after the jump: the sender restarted its numbering. What is
    // open is decided, and the new numbers continue where the old ones ended.
    m_probation = false;
    Bump(m_resyncs);
    DecideAll();
    m_highest = m_cursor;
    m_highestSequence = sequence;
    position = m_highest;
    Open(position);
    m_timed = false;
    return true;
}

// The positions passed over are open: each one's held bit was given back as the position
// kHold before it was decided, which the window's span makes happen first. `position` itself
// the caller holds once the packet is placed (nothing in between reads it).
//
// A step of more than a window passes over positions a window on from some of those held, and
// takes their places in the window: those held are open again, and decided lost. Those
// decided lost in turn take the places of the positions a window on from them, which are left
// held as lost: a packet that comes for one is a copy.
inline void VoiceStream::Advance(int64_t position) {
    const int64_t cursor = m_cursor;
    const int64_t overtaken = std::min(m_highest, position - 1 - kWindow);
    for (int64_t held = cursor; held <= overtaken; ++held) {
        Open(held);
    }
    const int64_t highest = std::max(m_highest, position);
    while (highest - m_cursor >= kHold) {
        DecideNext();
    }
    m_highest = highest;
    for (int64_t taken = std::max(m_cursor, cursor + kWindow); taken < position; ++taken) {
        m_heldLost |= Bit(taken);
    }
}

// Nearly every position decided was received, and told to the loss model without a call.
inline void VoiceStream::DecideNext() {
    const int64_t position = m_cursor++;
    const uint64_t bit = Bit(position);
    if ((m_heldReceived & bit) != 0 && static_cast<uint64_t>(position) % 64 != 0) {
        m_heldReceived &= ~bit;
        m_loss.AddReceived();
        return;
    }
    DecideAt(position);
}

void VoiceStream::DecideAt(int64_t position) {
    uint64_t& lost = LostWord(position);
    if (static_cast<uint64_t>(position) % 64 == 0) {
        lost = 0;
    }
    const uint64_t bit = Bit(position);
    const bool received = (m_heldReceived & bit) != 0;
    const bool discarded = (m_heldDiscarded & bit) != 0;
    Open(position);
    if (received) {
        m_loss.AddReceived();
        return;
    }
    if (!discarded) {
        lost |= bit;
        ++m_lost;
    }
    m_loss.Add(true);
}

void VoiceStream::DecideAll() {
    while (m_cursor <= m_highest) {
        DecideNext();
    }
}

// Forced in line: with the jitter buffer's placing in it, GCC would keep it apart, a call for
// every voice packet. `kUnderWay`: the stream is timed already and its media time is a whole
// number of microseconds a tick, far within exact reach (UnderWay): the tests of those are
// left out.
template <bool kUnderWay>
[[gnu::always_inline]] inline VoiceStream::Slot
VoiceStream::Time(int64_t position, uint32_t timestamp, int64_t arrivalUs, bool marker) {
    const bool timed = kUnderWay || m_timed;
    bool discontinuity = !timed;
    if (timed) {
        const int64_t step = static_cast<int32_t>(timestamp - m_lastTimestamp);
        if (position == m_lastTimedPosition + 1 && step > 0 &&
            step < static_cast<int64_t>(m_codec.clockRate)) {
            m_intervalTs = static_cast<uint32_t>(step);
        }
        m_timestamp += step;
    } else {
        m_timestamp = timestamp;
    }
    m_lastTimestamp = timestamp;
    m_lastTimedPosition = position;

    const int64_t mediaUs = kUnderWay ? m_timestamp * m_usPerTick
                                      : TimestampToUs(m_timestamp, m_codec.clockRate, m_usPerTick);
    const int64_t transitUs = arrivalUs - mediaUs;
    // The buffer placed the last timed packet, and keeps its transit.
    if (timed && std::llabs(transitUs - m_buffer.LastTransitUs()) > kTimestampJumpUs) {
        // The media clock jumped against the arrival clock: timing starts over.
        Bump(m_timestampJumps);
        discontinuity = true;
    }
    m_timed = true;

    // Only a fixed buffer of so many packets asks for the packet interval.
    const double intervalMs = m_buffer.CountsPackets() ? PacketIntervalMs() : 0.0;
    switch (m_buffer.Place(transitUs, marker, discontinuity, intervalMs)) {
    case Playout::OnTime:
        return kReceived;
    case Playout::Early:
        Bump(m_early);
        return kDiscarded;
    case Playout::Late:
        Bump(m_late);
        return kDiscarded;
    }
    return kReceived;
}

// Timed with arrival offsets in microseconds and a media clock of whole microseconds a tick,
// whose time, a step of 32 bits on, still gives its microseconds exactly as integers
// (TimestampToUs).
// Timed, the stream has started.
inline bool VoiceStream::UnderWay() const {
    constexpr int64_t kReach = kExactLimit - (int64_t{1} << 31);
    return m_timed && m_wholeMicroseconds && m_timestamp > -kReach && m_timestamp < kReach;
}

int16_t VoiceStream::Receive(uint32_t arrivalOffset, uint16_t sequence, uint32_t timestamp,
                             uint8_t frames, uint8_t flags) {
    // Nearly every packet is the next voice packet of a stream under way: it passes none of
    // the tests of packets out of order, its position only moves the window on by one, and its
    // timing none of the tests of a start or of unusual clocks. The rest of the work is the
    // same, in the same order; whatever is unusual is a call apart, the last thing done, so
    // that the usual way keeps nothing over a call.
    if (m_terminated || sequence != static_cast<uint16_t>(m_highestSequence + 1) ||
        (flags & (VQMON_PKT_DTMF_EVENT | VQMON_PKT_AMR_SID)) != 0 || !UnderWay()) {
        return ReceiveAnyOrder(arrivalOffset, sequence, timestamp, frames, flags);
    }
    // ArrivalUs, for a stream started whose offsets are microseconds.
    m_arrivalRaw += static_cast<int32_t>(arrivalOffset - m_lastArrivalRaw);
    m_lastArrivalRaw = arrivalOffset;
    const int64_t arrivalUs = m_arrivalRaw;
    ++m_received;
    m_newPackets = true;
    m_figuresCurrent = false;
    m_frames += frames;
    const bool marker = (flags & VQMON_PKT_MARKER) != 0;
    if (marker) {
        Bump(m_talkSpurts);
    }
    m_probation = false;
    m_lastArrivalUs = std::max(m_lastArrivalUs, arrivalUs);
    m_highestSequence = sequence;
    const int64_t position = m_highest + 1;

    const Slot decision = Time<true>(position, timestamp, arrivalUs, marker);
    if (decision == kReceived) {
        ++m_good;
    } else {
        ++m_discarded;
    }
    // After the timing, though the general way advances before it: the two touch nothing of
    // each other's. The position decided gives back the bit this one is held by.
    //
    // Every advance leaves fewer than kHold positions open, and nothing else opens more (a
    // rejoin leaves none, a stream that starts earlier than thought opens those within kHold
    // of m_highest), so the position after m_highest, which no step opens, decides one more
    // position at most: nearly always a received one, told to the loss model in its steady
    // state.
    ++m_highest;
    if (m_highest - m_cursor >= kHold) {
        const int64_t decided = m_cursor;
        const uint64_t bit = Bit(decided);
        if ((m_heldReceived & bit) == 0 || static_cast<uint64_t>(decided) % 64 == 0 ||
            !m_loss.Steady()) {
            return DecideThenHold(position, decision);
        }
        m_cursor = decided + 1;
        m_heldReceived &= ~bit;
        m_loss.AddReceived();
    }
    Hold(position, decision);
    return VQMON_OK;
}

int16_t VoiceStream::DecideThenHold(int64_t position, Slot decision) {
    DecideNext();
    Hold(position, decision);
    return VQMON_OK;
}

[[gnu::noinline]] int16_t VoiceStream::ReceiveAnyOrder(uint32_t arrivalOffset, uint16_t sequence,
                                                       uint32_t timestamp, uint8_t frames,
                                                       uint8_t flags) {
    if (m_terminated) {
        return VQMON_ERR_STREAM_TERMINATED;
    }
    const int64_t arrivalUs = ArrivalUs(arrivalOffset);
    ++m_received;
    m_newPackets = true;
    m_figuresCurrent = false;
    m_frames += frames;
    const bool dtmf = (flags & VQMON_PKT_DTMF_EVENT) != 0;
    const bool marker = (flags & VQMON_PKT_MARKER) != 0;
    if (dtmf) {
        Bump(m_dtmf);
    }
    if ((flags & VQMON_PKT_AMR_SID) != 0) {
        Bump(m_silence);
    }
    if (marker && !dtmf) {
        Bump(m_talkSpurts);
    }

    int64_t position = kFirstPosition;
    if (!m_started) {
        m_started = true;
        m_firstArrivalUs = m_lastArrivalUs = arrivalUs;
        m_highestSequence = sequence;
        m_first = m_highest = m_cursor = position;
        Open(position);
    } else if (!Resequence(sequence, position)) {
        Bump(m_strays);
        return VQMON_OK;
    }
    if (position < m_first) {
        if (m_cursor != m_first || m_highest - position >= kHold) {
            // From before the first packet, after positions were already decided: it was
            // never expected, so it counts nowhere.
            Bump(m_strays);
            return VQMON_OK;
        }
        // The stream's first packets arrived out of order: it starts earlier than thought.
        while (m_first > position) {
            Open(--m_first);
        }
        m_cursor = m_first;
    }
    m_lastArrivalUs = std::max(m_lastArrivalUs, arrivalUs);

    if (position < m_cursor) {
        // Already decided: a lost packet that turns up after all was discarded, for it came
        // too late to be played; anything else is a copy.
        uint64_t& lost = LostWord(position);
        if ((lost & Bit(position)) != 0) {
            lost &= ~Bit(position);
            --m_lost;
            ++m_discarded;
            Bump(m_late);
        } else {
            Bump(m_duplicates);
        }
        return VQMON_OK;
    }
    if (position <= m_highest && Held(position)) {
        Bump(m_duplicates);
        return VQMON_OK;
    }
    const bool inOrder = position >= m_highest;
    if (!inOrder) {
        Bump(m_outOfOrder);
    }
    if (position > m_highest) {
        m_highestSequence = sequence;
    }
    Advance(position);

    // Telephone events share the sequence numbers but keep their event's timestamp, so only
    // voice packets are timed.
    const Slot decision = dtmf ? kReceived : Time<false>(position, timestamp, arrivalUs, marker);
    Hold(position, decision);
    if (decision == kReceived) {
        ++m_good;
    } else {
        ++m_discarded;
    }
    return VQMON_OK;
}

void VoiceStream::Terminate() {
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    // The ended stream's open positions are decided and its figures taken when first asked
    // for: nothing they are made of changes any more but the G.107 parameters, which take them
    // first. A stream ended just before it is destroyed, the usual end, never does either.
    m_figuresOwed = true;
}

void VoiceStream::SettleFigures() {
    if (!m_figuresOwed) {
        return;
    }
    m_figuresOwed = false;
    DecideAll();
    TakeFigures();
    m_metrics.state = 2;
}

void VoiceStream::GetG107(VQmonG107Options* options, VQmonG107Params* params) const {
    if (options != nullptr) {
        *options = m_g107Options;
    }
    if (params != nullptr) {
        *params = m_g107Params;
    }
}

int16_t VoiceStream::SetG107(const VQmonG107Options& options, const VQmonG107Params& params) {
    SettleFigures();
    // The permitted ranges of G.107 Table 3; the round-trip delay may be anything measured.
    const bool valid =
        InRange(options.advantageFactor, 0, 20) && InRange(options.quantizingUnits, 1, 14) &&
        InRange(options.weightedEchoPathLoss, 5, 110) && InRange(params.sendLoudness, 0, 18) &&
        InRange(params.receiveLoudness, -5, 14) && InRange(params.sidetoneMasking, 10, 20) &&
        InRange(params.talkerEchoLoss, 5, 65) && InRange(params.sendRoomNoise, 35, 85) &&
        InRange(params.receiveRoomNoise, 35, 85) && InRange(params.circuitNoise, -80, -40) &&
        InRange(params.noiseFloor, -80, -40);
    if (!valid) {
        return VQMON_ERR_BAD_ARGUMENT;
    }
    m_g107Options = options;
    m_g107Params = params;
    m_figuresCurrent = false;
    return VQMON_OK;
}

void VoiceStream::Update(uint32_t* status) {
    if (status != nullptr) {
        *status = m_newPackets ? 1 : 0;
    }
    m_newPackets = false;
    // Figures already taken of the same state stay as they are: the call's end asks twice in a
    // row, once to rate the call and once as its streams stop.
    if (!m_terminated && !m_figuresCurrent) {
        TakeFigures();
    }
}

LossSummary VoiceStream::LossSoFar() const {
    if (!m_started || m_cursor > m_highest) {
        return m_loss.Summary();
    }
    LossModel told = m_loss;
    for (int64_t position = m_cursor; position <= m_highest; ++position) {
        told.Add((m_heldReceived & Bit(position)) == 0);
    }
    return told.Summary();
}

void VoiceStream::TakeFigures() {
    const LossSummary loss = LossSoFar();
    const double ppl = loss.LossPercent();
    const double burstR = loss.BurstRatio();
    const double packetMs = PacketIntervalMs();

    EModelInputs in;
    in.slr = m_g107Params.sendLoudness;
    in.rlr = m_g107Params.receiveLoudness;
    in.stmr = m_g107Params.sidetoneMasking;
    in.telr = m_g107Params.talkerEchoLoss;
    in.ps = m_g107Params.sendRoomNoise;
    in.pr = m_g107Params.receiveRoomNoise;
    in.nc = m_g107Params.circuitNoise;
    in.nfor = m_g107Params.noiseFloor;
    in.a = m_g107Options.advantageFactor;
    in.qdu = m_g107Options.quantizingUnits;
    in.wepl = m_g107Options.weightedEchoPathLoss;
    in.ie = m_codec.ie;
    in.bpl = m_codec.bpl;
    in.ppl = ppl;
    in.burstR = burstR;

    // Listening quality leaves delay out; the conversational score adds the one-way delay of
    // the network (half the round trip), the jitter buffer and the codec's look-ahead.
    const EModelResult listening = ComputeRFactor(in);
    const double networkMs = m_g107Params.roundTripDelay / 2.0;
    const double bufferMs = m_buffer.AverageDelayMs();
    const double oneWayMs = networkMs + bufferMs + m_codec.lookaheadMs;
    in.t = oneWayMs;
    in.ta = oneWayMs;
    in.tr = 2.0 * oneWayMs;
    const EModelResult conversational = ComputeRFactor(in);

    const double listeningMos = RFactorToReportedMos(listening.r, m_codec.wideband);
    const double conversationalMos = RFactorToReportedMos(conversational.r, m_codec.wideband);
    const double decided = static_cast<double>(loss.decided);
    const double lossFraction = decided > 0 ? static_cast<double>(m_lost) / decided : 0.0;
    const double discardFraction = decided > 0 ? static_cast<double>(m_discarded) / decided : 0.0;
    const double burstMs = loss.bursts ? static_cast<double>(loss.burstPackets) /
                                             static_cast<double>(loss.bursts) * packetMs
                                       : 0.0;
    const double gapMs =
        loss.gaps ? static_cast<double>(loss.gapPackets) / static_cast<double>(loss.gaps) * packetMs
                  : 0.0;
    const double durationMs = static_cast<double>(m_lastArrivalUs - m_firstArrivalUs) / 1000.0;
    const double jitterMs = m_buffer.JitterUs() / 1000.0;
    const double maxJitterMs = m_buffer.MaxJitterUs() / 1000.0;
    const int64_t expected = m_started ? m_highest - m_first + 1 : 0;
    m_figured = true;
    m_figuresCurrent = true;

    VQmonStreamMetrics& m = m_metrics;
    m = {};
    m.state = m_received ? 1 : 0;
    m.codec = m_codec.number;
    m.receivedPackets = Count32(m_received);
    m.expectedPackets = Count32(static_cast<uint64_t>(expected));
    m.lossRate = Saturate<uint16_t>(lossFraction * 100.0 * 256.0);
    m.discardRate = Saturate<uint16_t>(discardFraction * 100.0 * 256.0);
    m.burstDensity = Saturate<uint8_t>(loss.BurstDensity() * 256.0);
    m.gapDensity = Saturate<uint8_t>(loss.GapDensity() * 256.0);
    m.burstDuration = Saturate<uint16_t>(burstMs);
    m.gapDuration = Saturate<uint16_t>(gapMs);
    m.oneWayDelay = Saturate<uint16_t>(oneWayMs);
    m.roundTripDelay = m_g107Params.roundTripDelay;
    m.endSystemDelay = Saturate<uint16_t>(bufferMs + m_codec.lookaheadMs);
    m.jitter = Saturate<uint16_t>(jitterMs);
    m.maxJitter = Saturate<uint16_t>(maxJitterMs);
    m.gmin = LossModel::kGmin;
    if (m_received > 0) {
        m.listeningR = Saturate<uint8_t>(std::clamp(listening.r, 0.0, 100.0));
        m.conversationalR = Saturate<uint8_t>(std::clamp(conversational.r, 0.0, 100.0));
        m.conversationalMos = Saturate<uint16_t>(conversationalMos * 256.0);
        m.listeningMos = Saturate<uint16_t>(listeningMos * 256.0);
        m.p862RawMos = Saturate<uint16_t>(MosToP862Raw(listeningMos) * 256.0);
    }
    m.burstLossRate = Saturate<uint16_t>(loss.BurstDensity() * 100.0 * 256.0);
    m.gapLossRate = Saturate<uint16_t>(loss.GapDensity() * 100.0 * 256.0);
    m.burstRatio = Saturate<uint16_t>(burstR * 256.0);
    m.duplicatePackets = Count32(m_duplicates);
    m.goodPackets = Count32(m_good);
    m.lostPackets = Count32(m_lost);
    m.discardedPackets = Count32(m_discarded);
    m.outOfOrderPackets = Count32(m_outOfOrder);
    m.sequenceResyncs = Count32(m_resyncs);
    m.durationMs = Saturate<uint32_t>(durationMs);
    m.bursts = Count32(loss.bursts);
    m.strayPackets = Count32(m_strays);

    VQmonPacketMetrics& p = m_packets;
    p = {};
    p.receivedPackets = Count32(m_received);
    p.lostPackets = Count32(m_lost);
    p.discardedPackets = Count32(m_discarded);
    p.duplicatePackets = Count32(m_duplicates);
    p.outOfOrderPackets = Count32(m_outOfOrder);
    p.goodPackets = Count32(m_good);
    p.earlyPackets = Count32(m_early);
    p.latePackets = Count32(m_late);
    p.dtmfPackets = Count32(m_dtmf);
    p.silencePackets = Count32(m_silence);
    p.talkSpurts = Count32(m_talkSpurts);
    p.timestampJumps = Count32(uint64_t{m_timestampJumps} + m_resyncs);
    p.jitterBufferMode = m_buffer.Fixed() ? VQMON_JB_FIXED : VQMON_JB_ADAPTIVE;
    p.jbMinDelay = Saturate<uint16_t>(m_buffer.MinDelayMs());
    p.jbMaxDelay = Saturate<uint16_t>(m_buffer.MaxDelayMs());
    p.jbAvgDelay = Saturate<uint16_t>(bufferMs);
    p.jbCurrentDelay = Saturate<uint16_t>(m_buffer.CurrentDelayMs());
    p.jbNominalDelay = m_buffer.ConfiguredNominal();
    p.jbMaxConfigured = m_buffer.ConfiguredMax();
    p.jitter = m.jitter;
    p.maxJitter = m.maxJitter;
    p.packetIntervalUs = Saturate<uint32_t>(packetMs * 1000.0);
    p.highestSequence = Count32(static_cast<uint64_t>(std::max<int64_t>(m_highest, 0)));
    p.framesReceived = Count32(m_frames);
    p.durationMs = m.durationMs;

    VQmonBurstMetrics& b = m_bursts;
    b = {};
    b.lossRate = Saturate<uint8_t>(std::min(lossFraction * 256.0, 255.0));
    b.discardRate = Saturate<uint8_t>(std::min(discardFraction * 256.0, 255.0));
    b.burstDensity = m.burstDensity;
    b.gapDensity = m.gapDensity;
    b.burstDuration = m.burstDuration;
    b.gapDuration = m.gapDuration;
    b.gmin = LossModel::kGmin;
    b.bursts = Count32(loss.bursts);
    b.burstPackets = Count32(loss.burstPackets);
    b.burstLosses = Count32(loss.burstLosses);
    b.gapPackets = Count32(loss.gapPackets);
    b.gapLosses = Count32(loss.gapLosses);
    if (loss.afterLoss > 0) {
        b.lossToLossX65536 = Saturate<uint32_t>(static_cast<double>(loss.lossToLoss) /
                                                static_cast<double>(loss.afterLoss) * 65536.0);
    }
    if (loss.afterReceived > 0) {
        b.receivedToLossX65536 =
            Saturate<uint32_t>(static_cast<double>(loss.receivedToLoss) /
                               static_cast<double>(loss.afterReceived) * 65536.0);
    }
    b.lossRuns = Count32(loss.lossRuns);
    b.longestLossRun = Count32(loss.longestRun);
    b.decidedPackets = Count32(loss.decided);

    VQmonDelayMetrics& d = m_delays;
    d = {};
    d.roundTripDelay = m_g107Params.roundTripDelay;
    d.networkOneWay = Saturate<uint16_t>(networkMs);
    d.jitterBufferAvg = Saturate<uint16_t>(bufferMs);
    d.codecDelay = Saturate<uint16_t>(m_codec.lookaheadMs);
    d.endSystemDelay = m.endSystemDelay;
    d.oneWayDelay = Saturate<uint16_t>(oneWayMs);
    d.absoluteDelay = Saturate<uint16_t>(in.ta);
    d.echoRoundTrip = Saturate<uint16_t>(in.tr);
    d.jitterUs = Saturate<uint32_t>(m_buffer.JitterUs());
    d.maxJitterUs = Saturate<uint32_t>(m_buffer.MaxJitterUs());

    VQmonJitterMetrics& j = m_jitter;
    j = {};
    j.jitterTimestampUnits = Saturate<uint32_t>(m_buffer.JitterUs() * m_codec.clockRate / 1e6);
    j.meanAbsPdvUs = Saturate<uint32_t>(m_buffer.MeanAbsPdvUs());
    j.maxAbsPdvUs = Saturate<uint32_t>(m_buffer.MaxAbsPdvUs());

    VQmonEModelTerms& t = m_terms;
    t = {};
    t.r0 = SaturateSigned<int16_t>(conversational.ro * 100.0);
    t.is = SaturateSigned<int16_t>(conversational.is * 100.0);
    t.id = SaturateSigned<int16_t>(conversational.id * 100.0);
    t.ieEff = SaturateSigned<int16_t>(conversational.ieEff * 100.0);
    t.advantage = SaturateSigned<int16_t>(in.a * 100.0);
    t.pplX100 = Saturate<uint16_t>(ppl * 100.0);
    t.burstRX100 = Saturate<uint16_t>(burstR * 100.0);
}

VQmonCodecProperties VoiceStream::CodecProperties() const {
    VQmonCodecProperties c{};
    c.codec = m_codec.number;
    c.clockRate = m_codec.clockRate;
    c.frameUs = Saturate<uint16_t>(m_codec.frameMs * 1000.0);
    c.lookaheadUs = Saturate<uint16_t>(m_codec.lookaheadMs * 1000.0);
    c.wideband = m_codec.wideband ? 1 : 0;
    c.regionCode = m_region;
    c.ieX100 = SaturateSigned<int16_t>(m_codec.ie * 100.0);
    c.bplX100 = Saturate<uint16_t>(m_codec.bpl * 100.0);
    c.ssrc = m_ssrc;
    return c;
}

void VoiceStream::CopyProperties(VQmonStreamMetrics* metrics, VQmonPacketMetrics* packets,
                                 VQmonCodecProperties* codec, VQmonBurstMetrics* bursts,
                                 VQmonDelayMetrics* delays, VQmonJitterMetrics* jitter,
                                 VQmonEModelTerms* terms) {
    SettleFigures();
    if (metrics != nullptr) {
        *metrics = m_metrics;
    }
    if (packets != nullptr) {
        *packets = m_packets;
    }
    if (codec != nullptr) {
        *codec = m_figured ? CodecProperties() : VQmonCodecProperties{};
    }
    if (bursts != nullptr) {
        *bursts = m_bursts;
    }
    if (delays != nullptr) {
        *delays = m_delays;
    }
    if (jitter != nullptr) {
        *jitter = m_jitter;
    }
    if (terms != nullptr) {
        *terms = m_terms;
    }
}

} // namespace vqmon
