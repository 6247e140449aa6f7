#include "peer/NtpTimestamp.h"

#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

constexpr int64_t kJulianDay1900 = 2415021;
constexpr double kFractionScale = 4294967295.0; // 2^32 - 1, as the conversions to seconds use

constexpr std::array<uint32_t, 1000> MakeFractionTable() {
    std::array<uint32_t, 1000> table{};
    for (uint64_t n = 0; n < table.size(); ++n)
        table[n] = static_cast<uint32_t>(((n << 32) + 500) / 1000);
    return table;
}

constexpr std::array<uint32_t, 1000> kMsToFraction = MakeFractionTable();

double DifferenceSeconds(uint64_t d) {
    return static_cast<double>(d >> 32) + NtpFractionToSeconds(static_cast<uint32_t>(d));
}

uint64_t SecondsToValue(double seconds) {
    double whole = 0;
    const double part = std::modf(seconds, &whole);
    return (static_cast<uint64_t>(whole) << 32) + static_cast<uint64_t>(part * kFractionScale);
}

} // namespace

int64_t DateToJulianDay(int year, int month, int day) {
    const int64_t a = month <= 2 ? 1 : 0;
    const int64_t y = year - a;
    return (153 * month + 1836 * a - 457) / 5 + (y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 +
           day + 1721119;
}

void JulianDayToDate(int64_t julianDay, int& year, int& month, int& day) {
    const int64_t a = 4 * julianDay - 6884477;
    const int64_t b = (a % 146097) / 4 * 4 + 3;
    const int64_t c = ((b % 1461) + 4) / 4 * 5 - 3;
    const int64_t k = c / 153;
    day = static_cast<int>((c % 153 + 5) / 5);
    month = static_cast<int>(k < 10 ? k + 3 : k - 9);
    year = static_cast<int>((a / 146097) * 100 + b / 1461 + (k > 9 ? 1 : 0));
}

uint32_t MsToNtpFraction(unsigned milliseconds) {
    return milliseconds < kMsToFraction.size() ? kMsToFraction[milliseconds] : 0;
}

uint16_t NtpFractionToMs(uint32_t fraction) {
    return static_cast<uint16_t>(static_cast<double>(fraction) * 1000.0 / kFractionScale + 0.5);
}

double NtpFractionToSeconds(uint32_t fraction) {
    return static_cast<double>(fraction) / kFractionScale;
}

CNtpTimestamp::CNtpTimestamp(uint32_t secondsNetworkOrder, uint32_t fractionNetworkOrder)
    : m_value((static_cast<uint64_t>(ntohl(secondsNetworkOrder)) << 32) |
              ntohl(fractionNetworkOrder)) {}

CNtpTimestamp::CNtpTimestamp(const NtpCalendarTime& utc) {
    const int64_t days = DateToJulianDay(utc.year, utc.month, utc.day) - kJulianDay1900;
    const int64_t seconds = ((days * 24 + utc.hour) * 60 + utc.minute) * 60 + utc.second;
    m_value = (static_cast<uint64_t>(seconds) << 32) +
              MsToNtpFraction(static_cast<unsigned>(utc.millisecond));
}

CNtpTimestamp CNtpTimestamp::FromValue(uint64_t value) {
    CNtpTimestamp stamp;
    stamp.m_value = value;
    return stamp;
}

CNtpTimestamp CNtpTimestamp::Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const time_t seconds = static_cast<time_t>(sinceEpoch / 1000);
    tm utc{};
    gmtime_r(&seconds, &utc);
    NtpCalendarTime calendar;
    calendar.year = utc.tm_year + 1900;
    calendar.month = utc.tm_mon + 1;
    calendar.dayOfWeek = utc.tm_wday;
    calendar.day = utc.tm_mday;
    calendar.hour = utc.tm_hour;
    calendar.minute = utc.tm_min;
    calendar.second = utc.tm_sec;
    calendar.millisecond = static_cast<int>(sinceEpoch % 1000);
    return CNtpTimestamp(calendar);
}

void CNtpTimestamp::ToNetworkOrder(uint8_t* out) const {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(m_value >> (56 - 8 * i));
}

NtpCalendarTime CNtpTimestamp::ToSystemTime() const {
    const int64_t s = Seconds();
    const int64_t days = s / 86400;
    NtpCalendarTime t;
    t.dayOfWeek = static_cast<int>((days + kJulianDay1900 + 1) % 7);
    JulianDayToDate(days + kJulianDay1900, t.year, t.month, t.day);
    t.hour = static_cast<int>(s / 3600 % 24);
    t.minute = static_cast<int>(s / 60 % 60);
    t.second = static_cast<int>(s % 60);
    t.millisecond = NtpFractionToMs(Fraction());
    return t;
}

double CNtpTimestamp::operator-(const CNtpTimestamp& other) const {
    if (m_value < other.m_value)
        return -DifferenceSeconds(other.m_value - m_value);
    return DifferenceSeconds(m_value - other.m_value);
}

CNtpTimestamp CNtpTimestamp::AddSeconds(double seconds) const {
    if (seconds >= 0)
        return FromValue(m_value + SecondsToValue(seconds));
    return FromValue(m_value - SecondsToValue(-seconds));
}
