#pragma once

#include <cstdint>

// A UTC calendar time to the millisecond; day of week 0 is Sunday.
struct NtpCalendarTime {
    int year = 1900;
    int month = 1;
    int dayOfWeek = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Julian Day Number of a Gregorian date (1 January 1900 is 2415021) and back, for every date
// from 1 January 1900 on.
int64_t DateToJulianDay(int year, int month, int day);
void JulianDayToDate(int64_t julianDay, int& year, int& month, int& day);

// The fraction of an NTP time stamp (1/2^32 s) from milliseconds and back.
uint32_t MsToNtpFraction(unsigned milliseconds);
uint16_t NtpFractionToMs(uint32_t fraction);
double NtpFractionToSeconds(uint32_t fraction);

// The 64-bit NTP time stamp: whole seconds since 1 January 1900 00:00:00 UTC in the high 32
// bits (era 0, which ends in February 2036), a fraction of a second in the low 32.
class CNtpTimestamp {
public:
    CNtpTimestamp() = default;
    // From the two words as they travel, in network byte order: seconds, then fraction.
    CNtpTimestamp(uint32_t secondsNetworkOrder, uint32_t fractionNetworkOrder);
    explicit CNtpTimestamp(const NtpCalendarTime& utc);
    static CNtpTimestamp FromValue(uint64_t value);

    // The system's time in UTC.
    static CNtpTimestamp Now();

    void Clear() { m_value = 0; }
    uint32_t Seconds() const { return static_cast<uint32_t>(m_value >> 32); }
    uint32_t Fraction() const { return static_cast<uint32_t>(m_value); }
    uint64_t Value() const { return m_value; }
    // Writes the two words big-endian, seconds first, at `out` (8 bytes).
    void ToNetworkOrder(uint8_t* out) const;
    NtpCalendarTime ToSystemTime() const;
    // The difference in seconds, negative when `other` is later.
    double operator-(const CNtpTimestamp& other) const;
    CNtpTimestamp AddSeconds(double seconds) const;
    bool operator==(const CNtpTimestamp& other) const = default;

private:
    uint64_t m_value = 0;
};
