#pragma once

#include <cstdarg>
#include <cstddef>

// printf-style formatting for code that runs inside a signal handler, where snprintf may not be
// called: no allocation, no locale, no lock, nothing but the caller's buffer and stack.
//
// The subset the crash report and the log's line prefix need, with printf's meaning:
// conversions %s %c %d %i %u %x %X %%; the flags '-' and '0'; a width; a precision (the most
// characters of a %s, the fewest digits of a number); the length modifiers hh h l ll z j t.
// A null %s prints "(null)". Anything else is copied as it stands.
//
// Writes at most `size` - 1 characters and always terminates the text (when `size` > 0);
// a longer result is cut. Returns the length written.
std::size_t SignalSafeFormat(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::size_t SignalSafeFormatV(char* out, std::size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
