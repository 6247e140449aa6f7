#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct StreamQualityInputs;

// A process-wide running mean of one quantity over the calls of a run. Samples come from the IP
// thread and the call timers; the main view reads the mean on its refresh.
class CNetworkMetric {
public:
    void AddSample(double value);
    double GetMean() const;
    int64_t GetCount() const { return m_count.load(std::memory_order_relaxed); }
    void Reset();

private:
    mutable std::mutex m_lock;
    double m_sum = 0;
    std::atomic<int64_t> m_count{0};
};

// The network metric series the Network Monitor shows, in its rows' order. The quality series
// are percentages of the best the stream's codec can reach; the times are milliseconds.
enum class NetworkMetric : int {
    AudioJitter,
    ListeningMos,
    ListeningRFactor,
    ConversationalMos,
    ConversationalRFactor,
    InitialResponseTime,
    TeardownTime,
};
inline constexpr int kNetworkMetricCount = 7;

CNetworkMetric& NetworkMetricSeries(NetworkMetric metric);
// A new trace starts every series afresh.
void ResetNetworkMetrics();

// The final figures of one of an ended call's audio streams: its mean jitter, and the voice
// quality as a share of the codec's best where the engine rated the stream.
void AddAudioStreamMetrics(const StreamQualityInputs& in);
