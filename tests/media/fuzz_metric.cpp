// Arbitrary sample sequences through a metric series with all four threshold machines armed:
// no crash, at most one event per machine, extremes in order, a finite mean.
#include "media/AlarmThresholds.h"
#include "media/AlertAlarm.h"
#include "media/Metric.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Reads fixed-size fields off the input; zeros once it is used up.
class Fields {
public:
    Fields(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    template <class T>
    T Take() {
        T value{};
        const size_t n = m_size - m_at < sizeof(T) ? m_size - m_at : sizeof(T);
        std::memcpy(&value, m_data + m_at, n);
        m_at += n;
        return value;
    }
    bool Done() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A series without a call raises events only with the rogue flags on.
    g_AlarmThresholds.SetRogueAlerts(true);
    g_AlarmThresholds.SetRogueAlarms(true);
    Fields in(data, size);
    CMetric metric;
    metric.Setup("Audio Jitter", in.Take<uint8_t>() % 16, nullptr, "192.0.2.1", 1, "192.0.2.2", 2,
                 "", CClock_Time(), 1, 2, 1);
    metric.SetHighThresholds(in.Take<int16_t>(), in.Take<int16_t>());
    metric.SetLowThresholds(in.Take<int16_t>(), in.Take<int16_t>());
    int64_t time = 0;
    while (!in.Done()) {
        // Whole and half values, times that mostly advance by up to about two seconds.
        const double value = in.Take<int16_t>() / 2.0;
        time += static_cast<int64_t>(in.Take<int16_t>()) * 64;
        const int check = in.Take<uint8_t>() % 3;
        CClock_Time at;
        at.SetTime(time);
        metric.AddSample(value, at, check);
        if (metric.GetEventCount() > 4 || !std::isfinite(metric.GetMean()) ||
            metric.GetMin() > metric.GetMax())
            std::abort();
    }
    return 0;
}
