#pragma once

#include <chrono>
#include <cstdint>

// The analyzers' high-resolution clock: the steady clock counted in ticks of one nanosecond.
inline constexpr double kTicksPerSecond = 1e9;
inline constexpr double kTicksPerMillisecond = kTicksPerSecond / 1000;
inline constexpr double kTicksPerMicrosecond = kTicksPerSecond / 1000000;

inline int64_t GetPerformanceCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The distance between two counter readings, whichever comes first.
inline double ElapsedMilliseconds(int64_t a, int64_t b) {
    return static_cast<double>(a > b ? a - b : b - a) / kTicksPerMillisecond;
}
inline double ElapsedSeconds(int64_t a, int64_t b) {
    return static_cast<double>(a > b ? a - b : b - a) / kTicksPerSecond;
}
