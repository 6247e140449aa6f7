// Arbitrary sample sequences through a metric series with all four threshold machines armed:
// no crash, at most one event per machine, extremes in order, a finite mean.
#include "media/AlarmThresholds.h"
#include "media/AlertAlarm.h"
#include "media/Metric.h"
#include "tests/kit/FuzzInput.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A series without a call raises events only with the rogue flags on.
    g_AlarmThresholds.SetRogueAlerts(true);
    g_AlarmThresholds.SetRogueAlarms(true);
    testkit::FuzzInput in(data, size);
    CMetric metric;
    metric.Setup("Audio Jitter", in.Take<uint8_t>() % 16, nullptr, "192.0.2.1", 1, "192.0.2.2", 2,
                 "", CClock_Time(), 1, 2, 1);
    const int16_t highAlert = in.Take<int16_t>();
    const int16_t highAlarm = in.Take<int16_t>();
    const int16_t lowAlert = in.Take<int16_t>();
    const int16_t lowAlarm = in.Take<int16_t>();
    metric.SetHighThresholds(highAlert, highAlarm);
    metric.SetLowThresholds(lowAlert, lowAlarm);
    int64_t time = 0;
    while (!in.Empty()) {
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
