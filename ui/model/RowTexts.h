#pragma once

#include <cstdint>
#include <string>

// The text forms of the main lists' cells.

// Calendar seconds as local clock time "%H:%M:%S".
std::string FormatClockTime(int64_t seconds);
// A span of whole seconds as "HH:MM:SS" with its total hours: a call of 25 hours shows
// 25:00:00, never the hour of a second day.
std::string FormatSpan(int64_t seconds);
// A span of whole seconds as "%DD %H:%M:%S": total days, the letter D, then the time of day.
std::string FormatDaySpan(int64_t seconds);
// A count with ',' between groups of three digits.
std::string FormatCount(int64_t value);
