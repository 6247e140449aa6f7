#include "platform/voicequality/JitterBuffer.h"

#include "platform/voicequality/VQmon.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vqmon {

JitterBuffer::JitterBuffer(const VQmonJitterBufferDesc& desc) {
    m_fixed = desc.mode == VQMON_JB_FIXED;
    m_nominalMs = desc.nominalDelay;
    m_configuredMax = desc.maxDelay;
    if (m_fixed) {
        m_minMs = m_maxMs = static_cast<float>(desc.nominalDelay);
        m_capacityPackets = desc.maxDelay;
    } else {
        // Settings that contradict each other are put in order rather than refused: the
        // stream is still worth rating.
        m_minMs = static_cast<float>(std::min(desc.minDelay, desc.maxDelay));
        m_maxMs = static_cast<float>(std::max(desc.minDelay, desc.maxDelay));
    }
    m_capacityUs =
        m_fixed ? std::numeric_limits<float>::infinity() : static_cast<float>(MaxMs() * 1000.0);
    m_delayMs = std::clamp(static_cast<double>(desc.nominalDelay), MinMs(), MaxMs());
}

double JitterBuffer::AverageDelayMs() const {
    return m_samples ? m_sumDelayMs / static_cast<double>(m_samples) : m_delayMs;
}

double JitterBuffer::MeanAbsPdvUs() const {
    return m_samples ? m_sumAbsPdvUs / static_cast<double>(m_samples) : 0.0;
}

} // namespace vqmon
