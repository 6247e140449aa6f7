#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

struct VQmonJitterBufferDesc;

namespace vqmon {

enum class Playout { OnTime, Early, Late };

// The receiving endpoint's jitter buffer, emulated: decides for each timed packet whether it
// would have been played, or discarded for arriving too late (after its playout time) or too
// early (more waiting than the buffer holds), and keeps the buffer's delay and the stream's
// interarrival jitter.
//
// Packets are placed by their transit time (arrival minus media time). The playout reference
// is the transit of the talk spurt's first packet, and follows the on-time packets slowly so
// that a sender clock drifting against ours does not end in a run of discards. A fixed buffer
// plays every packet its nominal delay after the reference; an adaptive one starts at its
// nominal delay and moves between its minimum and maximum with the jitter it sees.
class JitterBuffer {
public:
    explicit JitterBuffer(const VQmonJitterBufferDesc& desc);

    // `talkSpurt`: the packet starts a talk spurt (the buffer takes a new reference and, when
    // adaptive, its new delay). `discontinuity`: the media clock jumped; timing starts over,
    // as it starts with the first packet placed, which must say so.
    // In line (below), in the stream's receive: every voice packet is placed, and as a call of
    // its own it made the receive save and restore six registers for it.
    Playout Place(int64_t transitUs, bool talkSpurt, bool discontinuity, double packetIntervalMs);

    bool Fixed() const { return m_fixed; }
    // Whether Place reads its packet interval: a fixed buffer that holds so many packets.
    bool CountsPackets() const { return m_capacityPackets != 0; }
    uint16_t ConfiguredNominal() const { return m_nominalMs; }
    uint16_t ConfiguredMax() const { return m_configuredMax; }

    double CurrentDelayMs() const { return m_delayMs; }
    double MinDelayMs() const { return m_samples ? m_minSeenMs : 0.0; }
    double MaxDelayMs() const { return m_samples ? m_maxSeenMs : 0.0; }
    double AverageDelayMs() const;

    // The transit time of the last packet placed.
    int64_t LastTransitUs() const { return m_lastTransitUs; }
    double JitterUs() const { return m_jitterUs; }
    double MaxJitterUs() const { return m_maxJitterUs; }
    double MeanAbsPdvUs() const;
    double MaxAbsPdvUs() const { return m_maxAbsPdvUs; }

private:
    // How fast the playout reference follows the transit of on-time packets (per packet).
    static constexpr double kReferenceFollow = 1.0 / 512.0;
    // How fast an adaptive buffer grows toward, and shrinks toward, its target delay (per packet).
    static constexpr double kGrowRate = 1.0 / 4.0;
    static constexpr double kShrinkRate = 1.0 / 16.0;
    // The adaptive buffer aims at this many times the interarrival jitter.
    static constexpr double kJitterMultiple = 4.0;
    // A late packet pushes an adaptive buffer this far beyond the lateness it saw (ms).
    static constexpr double kLateMarginMs = 2.0;

    void Record();
    double TargetDelayMs() const;
    double MinMs() const { return static_cast<double>(m_minMs); }
    double MaxMs() const { return static_cast<double>(m_maxMs); }

    // Every member but the configured figures is read or written for nearly every voice
    // packet; with the configured figures, whole milliseconds (and packets) of 16 bits, the
    // buffer takes 112 bytes, as a voice stream has one and a call two streams.
    bool m_fixed = false;
    uint16_t m_nominalMs = 0;
    uint16_t m_configuredMax = 0;
    uint16_t m_capacityPackets = 0; // fixed mode; 0 = unbounded
    // The bounds of the delay, whole milliseconds below 65,536 kept as the floats that hold
    // them exactly, which a packet reads as doubles without a conversion from an integer.
    float m_minMs = 0;
    float m_maxMs = 0;
    // How long a packet may wait (us) before it is early, when that does not follow the
    // packet interval: the maximum of an adaptive buffer, no bound for a fixed one. Worked
    // out once rather than for every packet; a float holds it exactly, for a whole number of
    // milliseconds below 65,536 is at most 65,535 * 125 * 8 us, and 65,535 * 125 is below
    // 2^24.
    float m_capacityUs = 0;

    double m_referenceUs = 0;
    int64_t m_lastTransitUs = 0;
    double m_delayMs = 0;

    double m_jitterUs = 0;
    double m_maxJitterUs = 0;
    double m_sumAbsPdvUs = 0;
    double m_maxAbsPdvUs = 0;

    uint64_t m_samples = 0;
    double m_sumDelayMs = 0;
    // Start beyond any delay, so that the first sample sets both without a test; read only
    // once there is a sample.
    double m_minSeenMs = std::numeric_limits<double>::infinity();
    double m_maxSeenMs = -std::numeric_limits<double>::infinity();
};

inline double JitterBuffer::TargetDelayMs() const {
    return std::clamp(kJitterMultiple * m_jitterUs / 1000.0, MinMs(), MaxMs());
}

inline void JitterBuffer::Record() {
    ++m_samples;
    m_sumDelayMs += m_delayMs;
    m_minSeenMs = std::min(m_minSeenMs, m_delayMs);
    m_maxSeenMs = std::max(m_maxSeenMs, m_delayMs);
}

[[gnu::always_inline]] inline Playout JitterBuffer::Place(int64_t transitUs, bool talkSpurt,
                                                          bool discontinuity,
                                                          double packetIntervalMs) {
    if (discontinuity) {
        m_referenceUs = static_cast<double>(transitUs);
        m_lastTransitUs = transitUs;
        Record();
        return Playout::OnTime;
    }

    // RFC 3550 section 6.4.1 interarrival jitter, in microseconds.
    const double step = std::fabs(static_cast<double>(transitUs - m_lastTransitUs));
    m_lastTransitUs = transitUs;
    m_jitterUs += (step - m_jitterUs) / 16.0;
    m_maxJitterUs = std::max(m_maxJitterUs, m_jitterUs);

    if (talkSpurt) {
        if (!m_fixed) {
            m_delayMs = TargetDelayMs();
        }
        m_referenceUs = static_cast<double>(transitUs);
        Record();
        return Playout::OnTime;
    }

    const double offsetUs = static_cast<double>(transitUs) - m_referenceUs;
    const double waitUs = m_delayMs * 1000.0 - offsetUs;
    if (waitUs < 0.0) {
        if (!m_fixed) {
            m_delayMs = std::min(MaxMs(), m_delayMs - waitUs / 1000.0 + kLateMarginMs);
        }
        return Playout::Late;
    }
    double capacityUs = static_cast<double>(m_capacityUs);
    if (m_capacityPackets != 0) {
        capacityUs =
            static_cast<double>(m_capacityPackets) * std::max(packetIntervalMs, 1.0) * 1000.0;
    }
    if (waitUs > capacityUs) {
        return Playout::Early;
    }

    m_sumAbsPdvUs += std::fabs(offsetUs);
    m_maxAbsPdvUs = std::max(m_maxAbsPdvUs, std::fabs(offsetUs));
    m_referenceUs += offsetUs * kReferenceFollow;
    if (!m_fixed) {
        const double target = TargetDelayMs();
        const double rate = target > m_delayMs ? kGrowRate : kShrinkRate;
        m_delayMs += (target - m_delayMs) * rate;
    }
    Record();
    return Playout::OnTime;
}

} // namespace vqmon
