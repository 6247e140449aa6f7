#include "platform/voicequality/JitterBuffer.h"

#include "platform/voicequality/VQmon.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vqmon {

namespace {

// How fast the playout reference follows the transit of on-time packets (per packet).
constexpr double kReferenceFollow = 1.0 / 512.0;
// How fast an adaptive buffer grows toward, and shrinks toward, its target delay (per packet).
constexpr double kGrowRate = 1.0 / 4.0;
constexpr double kShrinkRate = 1.0 / 16.0;
// The adaptive buffer aims at this many times the interarrival jitter.
constexpr double kJitterMultiple = 4.0;
// A late packet pushes an adaptive buffer this far beyond the lateness it saw (ms).
constexpr double kLateMarginMs = 2.0;

} // namespace

JitterBuffer::JitterBuffer(const VQmonJitterBufferDesc& desc) {
    m_fixed = desc.mode == VQMON_JB_FIXED;
    m_nominalMs = desc.nominalDelay;
    m_configuredMax = desc.maxDelay;
    if (m_fixed) {
        m_minMs = m_maxMs = desc.nominalDelay;
        m_capacityPackets = desc.maxDelay;
    } else {
        // Settings that contradict each other are put in order rather than refused: the
        // stream is still worth rating.
        m_minMs = std::min(desc.minDelay, desc.maxDelay);
        m_maxMs = std::max(desc.minDelay, desc.maxDelay);
    }
    m_delayMs = std::clamp(static_cast<double>(desc.nominalDelay), MinMs(), MaxMs());
}

double JitterBuffer::AverageDelayMs() const {
    return m_samples ? m_sumDelayMs / static_cast<double>(m_samples) : m_delayMs;
}

double JitterBuffer::MeanAbsPdvUs() const {
    return m_samples ? m_sumAbsPdvUs / static_cast<double>(m_samples) : 0.0;
}

double JitterBuffer::TargetDelayMs() const {
    return std::clamp(kJitterMultiple * m_jitterUs / 1000.0, MinMs(), MaxMs());
}

void JitterBuffer::Record() {
    ++m_samples;
    m_sumDelayMs += m_delayMs;
    m_minSeenMs = std::min(m_minSeenMs, m_delayMs);
    m_maxSeenMs = std::max(m_maxSeenMs, m_delayMs);
}

Playout JitterBuffer::Place(int64_t transitUs, bool talkSpurt, bool discontinuity,
                            double packetIntervalMs) {
    if (!m_started || discontinuity) {
        m_started = true;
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
    double capacityMs = MaxMs();
    if (m_fixed) {
        capacityMs = m_capacityPackets == 0
                         ? std::numeric_limits<double>::infinity()
                         : static_cast<double>(m_capacityPackets) * std::max(packetIntervalMs, 1.0);
    }
    if (waitUs > capacityMs * 1000.0) {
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
