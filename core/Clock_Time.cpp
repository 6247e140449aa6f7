#include "core/Clock_Time.h"

#include <cinttypes>
#include <cstdio>

namespace {

// snprintf that never leaves the buffer unterminated or overrun, returning the buffer.
template <typename... Args>
char* Print(char* buffer, size_t size, const char* format, Args... args) {
    if (buffer == nullptr || size == 0)
        return buffer;
    std::snprintf(buffer, size, format, args...);
    return buffer;
}

// Room for every text form of any 64-bit value.
constexpr size_t kTimeTextSize = 64;

} // namespace

bool CClock_Time::GetSystemTime(ClockSystemTime& out) const {
    out = ClockSystemTime{};
    time_t seconds = static_cast<time_t>(GetSeconds());
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr)
        return false;
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.dayOfWeek = local.tm_wday;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    out.milliseconds = GetMicrosecondPart() / 1000;
    return true;
}

char* CClock_Time::FormatCompact(char* buffer, size_t size) const {
    ClockSystemTime t;
    GetSystemTime(t);
    return Print(buffer, size, "%02d%02d%04d%02d%02d%02d%03d", t.month, t.day, t.year, t.hour,
                 t.minute, t.second, t.milliseconds);
}

char* CClock_Time::FormatDateTime(char* buffer, size_t size) const {
    ClockSystemTime t;
    GetSystemTime(t);
    return Print(buffer, size, "%02d/%02d/%04d %02d:%02d:%02d.%03d", t.month, t.day, t.year, t.hour,
                 t.minute, t.second, t.milliseconds);
}

char* CClock_Time::FormatDuration(char* buffer, size_t size) const {
    int64_t seconds = GetSeconds();
    // Hours as a 64-bit field: a duration of any length prints whole.
    return Print(buffer, size, "%02" PRId64 ":%02d:%02d.%06d", seconds / 3600,
                 static_cast<int>((seconds % 3600) / 60), static_cast<int>(seconds % 60),
                 GetMicrosecondPart());
}

char* CClock_Time::FormatMicroseconds(char* buffer, size_t size) const {
    return Print(buffer, size, "%lld", static_cast<long long>(m_value));
}

// The seconds field is printed zero-padded to two integer digits ("07.250000"), which reads the
// same as a one-digit second behind a literal "0"; unlike that, a second that rounds up to 10
// prints as "10.00", not "010.00".
char* CClock_Time::FormatTimeOfDay(char* buffer, size_t size) const {
    ClockSystemTime t;
    GetSystemTime(t);
    double seconds = t.second + GetMicrosecondPart() / 1000000.0;
    return Print(buffer, size, "%02d:%02d:%09.6f", t.hour, t.minute, seconds);
}

char* CClock_Time::FormatTimeOfDayShort(char* buffer, size_t size) const {
    ClockSystemTime t;
    GetSystemTime(t);
    double seconds = t.second + GetMicrosecondPart() / 1000000.0;
    return Print(buffer, size, "%02d:%02d:%05.2f", t.hour, t.minute, seconds);
}

char* CClock_Time::FormatSpan(char* buffer, size_t size) const {
    int64_t whole = GetSeconds();
    double seconds = static_cast<double>(whole % 60) + GetMicrosecondPart() / 1000000.0;
    return Print(buffer, size, "%02d:%02d:%09.6f", static_cast<int>((whole / 3600) % 24),
                 static_cast<int>((whole % 3600) / 60), seconds);
}

char* CClock_Time::FormatSpanSeconds(char* buffer, size_t size) const {
    int64_t whole = GetSeconds();
    return Print(buffer, size, "%02d:%02d:%02d", static_cast<int>((whole / 3600) % 24),
                 static_cast<int>((whole % 3600) / 60), static_cast<int>(whole % 60));
}

#define VANTORA_CLOCK_TEXT(name)                                                                   \
    std::string CClock_Time::name() const {                                                        \
        char text[kTimeTextSize];                                                                  \
        return name(text, sizeof text);                                                            \
    }

VANTORA_CLOCK_TEXT(FormatCompact)
VANTORA_CLOCK_TEXT(FormatDateTime)
VANTORA_CLOCK_TEXT(FormatDuration)
VANTORA_CLOCK_TEXT(FormatMicroseconds)
VANTORA_CLOCK_TEXT(FormatTimeOfDay)
VANTORA_CLOCK_TEXT(FormatTimeOfDayShort)
VANTORA_CLOCK_TEXT(FormatSpan)
VANTORA_CLOCK_TEXT(FormatSpanSeconds)

#undef VANTORA_CLOCK_TEXT
