#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One measured interval of a CTimePiece.
struct CTimeLap {
    int64_t startTime = 0;  // calendar seconds
    int64_t stopTime = 0;   // calendar seconds
    int64_t startCount = 0; // high-resolution counter readings
    int64_t stopCount = 0;
    std::string label;

    // 0 unless the lap has a real start and a stop after it.
    int64_t GetElapsedMicroseconds() const;
};

// Measures elapsed wall-clock intervals with the high-resolution (steady) counter and keeps the
// laps. Used by one thread at a time.
class CTimePiece {
public:
    CTimePiece() = default;
    virtual ~CTimePiece() = default;

    // Zeroes the counts and times, then reads the calendar time and the counter.
    virtual void Start();
    // Reads the counter and the calendar time; records a lap (with `label`, which may be null)
    // when the counter moved on since the start.
    virtual void Stop(const char* label = nullptr);

    // The first lap, null when there is none.
    const CTimeLap* GetFirstLap() const { return m_laps.empty() ? nullptr : &m_laps.front(); }
    const std::vector<CTimeLap>& GetLaps() const { return m_laps; }

    int64_t GetStartCount() const { return m_startCount; }
    int64_t GetStopCount() const { return m_stopCount; }
    int64_t GetStartTime() const { return m_startTime; }
    int64_t GetStopTime() const { return m_stopTime; }

    // The counter: a steady clock in its own ticks, and its ticks per second.
    static int64_t ReadCounter();
    static int64_t CounterFrequency();

    // A microsecond count as text by kind: 0 the microseconds, 1 the milliseconds,
    // 2 "hh<sep>mm<sep>ss<sep>uuuuuu", 3 "hh<sep>mm<sep>ss<sep>mmm"; any other kind "".
    static std::string FormatElapsed(int64_t microseconds, int kind, const char* separator);
    // A calendar time as local "mm-dd-yyyy hh<sep>mm<sep>ss" for kinds 2 and 3; otherwise "".
    static std::string FormatDate(int64_t calendarTime, int kind, const char* separator);

private:
    int64_t m_startCount = 0;
    int64_t m_stopCount = 0;
    int64_t m_startTime = 0;
    int64_t m_stopTime = 0;
    std::vector<CTimeLap> m_laps;
};
