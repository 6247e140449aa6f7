#pragma once

#include <cstdarg>
#include <string>

// printf-style formatting into a std::string. The result is exactly what printf would write,
// however long: fixed formats such as "%-24.24s" come out byte for byte, and nothing is cut.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Appends the formatted text to `out` (no temporary string).
void StrAppendFormat(std::string& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
