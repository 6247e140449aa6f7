#pragma once

#include "core/InstanceCounters.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// The local calendar time of a CClock_Time, broken down.
struct ClockSystemTime {
    int year = 1970;
    int month = 1;     // 1-12
    int dayOfWeek = 4; // 0 Sunday
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// A time stamp on the capture clock: microseconds since 1970-01-01 00:00 UTC for capture times,
// plain microseconds for differences and durations. Seconds are value / 1,000,000 and the
// microsecond part value % 1,000,000 (both truncating).
//
// Made and formatted for every packet, so nothing here allocates except the std::string forms
// of the texts; the buffer forms write at most `size` bytes (always terminated when size > 0)
// and return the buffer.
class CClock_Time : private InstanceCounted<InstanceCounter::ClockTimesCreated,
                                            InstanceCounter::ClockTimesDeleted> {
public:
    CClock_Time() = default;
    CClock_Time(uint32_t low, uint32_t high) { SetTime(low, high); }
    CClock_Time(const CClock_Time&) = default;
    CClock_Time& operator=(const CClock_Time&) = default;
    CClock_Time& operator=(int64_t value) {
        m_value = value;
        return *this;
    }

    void SetTime(uint32_t low, uint32_t high) {
        m_value = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    }
    void SetTime(int64_t value) { m_value = value; }

    void Add(const CClock_Time& other) { m_value = Wrap(Bits(m_value) + Bits(other.m_value)); }
    void Subtract(const CClock_Time& other) { m_value = Wrap(Bits(m_value) - Bits(other.m_value)); }
    // The distance between a and b, never negative.
    int64_t SetDifference(int64_t a, int64_t b) {
        m_value = a > b ? Wrap(Bits(a) - Bits(b)) : (b > a ? Wrap(Bits(b) - Bits(a)) : 0);
        return m_value;
    }
    int64_t SetSum(int64_t a, int64_t b) {
        m_value = Wrap(Bits(a) + Bits(b));
        return m_value;
    }
    // A capture header's time stamp.
    void SetFromTimeval(int32_t seconds, int32_t microseconds) {
        m_value = static_cast<int64_t>(seconds) * 1000000 + microseconds;
    }
    void SetAbsolute(int64_t value) { m_value = value < 0 ? Wrap(0 - Bits(value)) : value; }

    int64_t GetTime() const { return m_value; }
    int64_t GetMilliseconds(int64_t& milliseconds) const {
        milliseconds = m_value / 1000;
        return milliseconds;
    }
    void GetSecondsAndMicroseconds(int32_t& seconds, int32_t& microseconds) const {
        seconds = static_cast<int32_t>(m_value / 1000000);
        microseconds = static_cast<int32_t>(m_value % 1000000);
    }
    int64_t GetSeconds() const { return m_value / 1000000; }
    int32_t GetMicrosecondPart() const { return static_cast<int32_t>(m_value % 1000000); }
    // The calendar time of the whole seconds.
    void GetCTime(time_t& time) const { time = static_cast<time_t>(GetSeconds()); }
    // The local calendar time of the seconds; false (and the epoch) when the C library cannot
    // convert the value.
    bool GetSystemTime(ClockSystemTime& out) const;

    // "%02d%02d%04d%02d%02d%02d%03d": local month, day, year, hour, minute, second, ms.
    char* FormatCompact(char* buffer, size_t size) const;
    // "%02d/%02d/%04d %02d:%02d:%02d.%03d": local date and time.
    char* FormatDateTime(char* buffer, size_t size) const;
    // "%02d:%02d:%02d.%06d": the value as a duration; hours are not wrapped.
    char* FormatDuration(char* buffer, size_t size) const;
    // The raw value.
    char* FormatMicroseconds(char* buffer, size_t size) const;
    // Local hour, minute and second with six decimals ("14:05:07.250000").
    char* FormatTimeOfDay(char* buffer, size_t size) const;
    // Local hour, minute and second with two decimals ("14:05:08.50").
    char* FormatTimeOfDayShort(char* buffer, size_t size) const;
    // The value as a span: hours modulo 24, minutes, seconds with six decimals.
    char* FormatSpan(char* buffer, size_t size) const;
    // "%02d:%02d:%02d": the value as a span, hours modulo 24.
    char* FormatSpanSeconds(char* buffer, size_t size) const;

    std::string FormatCompact() const;
    std::string FormatDateTime() const;
    std::string FormatDuration() const;
    std::string FormatMicroseconds() const;
    std::string FormatTimeOfDay() const;
    std::string FormatTimeOfDayShort() const;
    std::string FormatSpan() const;
    std::string FormatSpanSeconds() const;

    friend bool operator==(const CClock_Time& a, const CClock_Time& b) {
        return a.m_value == b.m_value;
    }
    friend auto operator<=>(const CClock_Time& a, const CClock_Time& b) {
        return a.m_value <=> b.m_value;
    }

private:
    // Arithmetic wraps like the two 32-bit halves with carry it stands for, never overflowing.
    static uint64_t Bits(int64_t value) { return static_cast<uint64_t>(value); }
    static int64_t Wrap(uint64_t bits) { return static_cast<int64_t>(bits); }

    int64_t m_value = 0;
};
