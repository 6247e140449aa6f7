#include "calls/NetworkMetrics.h"

#include "calls/QualityRollup.h"

#include <array>

void CNetworkMetric::AddSample(double value) {
    std::lock_guard lock(m_lock);
    m_sum += value;
    m_count.fetch_add(1, std::memory_order_relaxed);
}

double CNetworkMetric::GetMean() const {
    std::lock_guard lock(m_lock);
    const int64_t count = m_count.load(std::memory_order_relaxed);
    return count == 0 ? 0.0 : m_sum / static_cast<double>(count);
}

void CNetworkMetric::Reset() {
    std::lock_guard lock(m_lock);
    m_sum = 0;
    m_count.store(0, std::memory_order_relaxed);
}

namespace {

std::array<CNetworkMetric, kNetworkMetricCount>& AllSeries() {
    static std::array<CNetworkMetric, kNetworkMetricCount> series;
    return series;
}

// A value the engine did not give (0) or a codec without a best value (0) adds no sample: a
// share of nothing would pull the mean down for a stream that was never rated.
void AddShare(NetworkMetric metric, double value, double best) {
    if (value != 0 && best != 0)
        NetworkMetricSeries(metric).AddSample(value / best * 100);
}

} // namespace

CNetworkMetric& NetworkMetricSeries(NetworkMetric metric) {
    return AllSeries()[static_cast<size_t>(metric)];
}

void ResetNetworkMetrics() {
    for (CNetworkMetric& series : AllSeries())
        series.Reset();
}

void AddAudioStreamMetrics(const StreamQualityInputs& in) {
    if (in.packets == 0)
        return;
    NetworkMetricSeries(NetworkMetric::AudioJitter).AddSample(in.meanJitter);
    if (!in.hasVoiceQuality || !IsVoiceQualityAvailable())
        return;
    AddShare(NetworkMetric::ListeningMos, in.listeningMos / 256.0, in.perfectListeningMos);
    AddShare(NetworkMetric::ListeningRFactor, in.listeningR, in.perfectListeningR);
    AddShare(NetworkMetric::ConversationalMos, in.conversationalMos / 256.0,
             in.perfectConversationalMos);
    AddShare(NetworkMetric::ConversationalRFactor, in.conversationalR, in.perfectConversationalR);
}
