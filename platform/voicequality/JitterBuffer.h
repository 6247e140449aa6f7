#pragma once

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
    // adaptive, its new delay). `discontinuity`: the media clock jumped; timing starts over.
    Playout Place(int64_t transitUs, bool talkSpurt, bool discontinuity, double packetIntervalMs);

    bool Fixed() const { return m_fixed; }
    // Whether Place reads its packet interval: a fixed buffer that holds so many packets.
    bool CountsPackets() const { return m_fixed && m_capacityPackets != 0; }
    uint16_t ConfiguredNominal() const { return m_nominalMs; }
    uint16_t ConfiguredMax() const { return m_configuredMax; }

    double CurrentDelayMs() const { return m_delayMs; }
    double MinDelayMs() const { return m_samples ? m_minSeenMs : 0.0; }
    double MaxDelayMs() const { return m_samples ? m_maxSeenMs : 0.0; }
    double AverageDelayMs() const;

    double JitterUs() const { return m_jitterUs; }
    double MaxJitterUs() const { return m_maxJitterUs; }
    double MeanAbsPdvUs() const;
    double MaxAbsPdvUs() const { return m_maxAbsPdvUs; }

private:
    void Record();
    double TargetDelayMs() const;
    double MinMs() const { return m_minMs; }
    double MaxMs() const { return m_maxMs; }

    // The configured figures are whole milliseconds (and packets) of 16 bits: kept so, in
    // 16 bytes with the flags, as a voice stream has one buffer and a call two streams.
    bool m_fixed = false;
    bool m_started = false;
    uint16_t m_nominalMs = 0;
    uint16_t m_configuredMax = 0;
    uint16_t m_minMs = 0;
    uint16_t m_maxMs = 0;
    uint32_t m_capacityPackets = 0; // fixed mode; 0 = unbounded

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

} // namespace vqmon
