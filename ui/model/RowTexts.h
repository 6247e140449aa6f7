#pragma once

#include <cstdint>
#include <string>

// The text forms of the main lists' cells.

// Calendar seconds as local clock time "%H:%M:%S".
std::string FormatClockTime(int64_t seconds);
// A span of whole seconds as "%H:%M:%S", hours of the day (a call of 25 hours shows 01:...).
std::string FormatSpan(int64_t seconds);
// A span of whole seconds as "%DD %H:%M:%S": total days, the letter D, then the time of day.
std::string FormatDaySpan(int64_t seconds);
// A count with ',' between groups of three digits.
std::string FormatCount(int64_t value);
