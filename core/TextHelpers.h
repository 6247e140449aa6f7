#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text, number and validation helpers. Texts are plain 8-bit strings; a "digit" is '0'-'9' and
// letters are ASCII letters. Tests return false for a null text unless they say otherwise.
// Functions that write into a caller's buffer take its size, never write past it (the text is
// cut and always terminated when size > 0) and return the buffer.

// ---- Character and text tests ----------------------------------------------------------------

bool IsHexDigit(char c);
// 'A'-'Z' folded to 'a'-'z', every other byte as it is. Names in protocols and option files are
// ASCII, and the C library's tolower is a call per character on paths every message takes.
constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// Equal but for the case of ASCII letters. Names are mostly written as they are spelled where
// they are compared, so the bytes are compared before they are folded.
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}
// Not empty, and every character a digit.
bool IsAllDigits(const char* text);
bool IsAllDigits(std::string_view text);
// Every character a digit except at most one '.'; the empty text passes.
bool IsDecimalNumber(const char* text);
bool IsDecimalNumber(std::string_view text);
bool IsNumber(const char* text);
bool IsNumber(std::string_view text);
bool HasAllFlags(uint32_t value, uint32_t mask);

// Every character 'A'-'Z' / 'a'-'z' / a letter / a letter or digit (the empty text passes).
bool IsUpperCaseText(const char* text);
bool IsLowerCaseText(const char* text);
bool IsAlphaText(const char* text);
bool IsAlphaNumericText(const char* text);
// Not empty, an even number of characters, all hex digits.
bool IsHexText(const char* text);
// Every character a hex digit or '-'.
bool IsHexOrDashText(const char* text);
// One of $ & + , / : ; = ? @ [ ].
bool IsUriReserved(char c);
bool IsNotUriReserved(char c);
// All digits and low <= value <= high.
bool IsNumberInRange(const char* text, long long low, long long high);
// Every character printable ASCII (the blank included) other than '!'.
bool IsPlainText(const char* text);
// Some character is not plain; false for a null text.
bool HasOtherCharacter(const char* text);

// ---- Addresses and names ---------------------------------------------------------------------

// Letters, digits, '.' and '-' only, with a '.', not ending in '.', whose last label is not a
// number: "a.example" is valid, "localhost", "10.0.0.1" and "a.example." are not.
bool IsValidHostName(const char* text);
bool IsValidHostName(std::string_view text);
// Four dotted groups of up to three digits, each at most 255 (an empty group counts as 0,
// characters other than digits and dots are passed over); never "0.0.0.0", "255.255.255.255"
// or "127.0.0.1".
bool IsValidIPAddress(const char* text);
// One to four groups by the same rules ("10", "10.1", "10.1.2.3"); never "0.0.0.0" or
// "127.0.0.1".
bool IsValidPartialIPAddress(const char* text);
// Hex groups of up to four digits and colons, then an IPv4 address after the last ':'.
bool IsValidMixedIPv6Address(const char* text);
// A local telephone number: digits, '-', '.', '*', '#', 'A'-'D', 'p', 'w', optionally with
// ";isub=" (digits, '-', '.') or ";postd=" (the local set) up to the end. Not empty.
bool IsLocalTelephoneNumber(const char* text);
// A global one: an optional leading '+', then digits, '-' and '.', with the same parameters.
bool IsGlobalTelephoneNumber(const char* text);
// "user@host": not starting with '@', and what follows the first '@' a valid host name.
bool IsUserAtHost(const char* text);
// Splits "a.b.c.d" into four bytes (atoi of each part, parts of at most three characters);
// true when the text had exactly four parts. The output is zeroed first.
bool ParseDottedQuad(const char* text, uint8_t out[4]);

// ---- Times of day and durations (milliseconds) -----------------------------------------------

// The local time of day in milliseconds.
uint32_t GetMillisecondsOfDay();
// "%02d:%02d:%02d:%03d" with milliseconds, "%02d:%02d:%02d" without; hours are not wrapped.
char* FormatMillisecondsOfDay(uint32_t milliseconds, char* buffer, size_t size,
                              bool withMilliseconds);
// "h:m:s" or "h:m:s.ms" (':' or '.' between fields) to milliseconds, carrying overfull fields;
// 0 for invalid text and for hours above 99.
uint32_t ParseTimeOfDay(const char* text);
// A duration as typed in the settings: a number whose value is 0, or "h:m:s" with at most 99
// hours after carrying.
bool IsValidDurationText(const char* text);
// The local time as "%02d:%02d:%02d:%03d".
char* FormatCurrentTimeOfDay(char* buffer, size_t size);

// ---- Number texts ----------------------------------------------------------------------------

// "%d" with a ',' before every group of three digits from 1000 up (1234567: "1,234,567").
char* FormatThousands(int32_t value, char* buffer, size_t size);
const char* FormatThousandsString(int32_t value, std::string& out);
char* FormatThousands64(int64_t value, char* buffer, size_t size);
const char* FormatThousands64String(int64_t value, std::string& out);
// `decimals` places, separators in the integer part from 1000 up.
char* FormatDecimalThousands(double value, int decimals, char* buffer, size_t size);
const char* FormatDecimalThousandsString(double value, int decimals, std::string& out);
// "%6.2f" of a 16.16 fixed-point value.
char* FormatFixed16(int32_t value, char* buffer, size_t size);
const char* FormatFixed16String(int32_t value, std::string& out);
// "%5.2f" of a fraction in 256ths, as a percentage.
char* FormatFixed8Percent(uint32_t value, char* buffer, size_t size);
const char* FormatFixed8PercentString(uint32_t value, std::string& out);
// A level byte with the sign in bit 7: up to 126 the value, 127 "(Unavailable)", from 128 "-"
// and the low seven bits.
const char* FormatSignedLevel(int level, std::string& out);
// Adds one to the decimal number in the text, in place ("129" -> "130", "999" -> "1000").
void IncrementDecimalText(std::string& text);

// `seconds` since the epoch as local time in the strftime `format`; empty when the time cannot
// be converted or the text would not fit 64 characters.
std::string FormatLocalTime(int64_t seconds, const char* format);
// Lower-cases the text and adds one to the hex number in it; a carry out of the first character
// is dropped ("ff" -> "00").
void IncrementHexText(std::string& text);

// ---- Scores, percentages, random numbers -----------------------------------------------------

// Half-up rounding to `decimals` places (2.345 -> 2.35) of a non-negative value.
double RoundToDecimals(double value, int decimals);
// RoundToDecimals(a, 2) / b * 100; a zero divisor gives a non-finite result.
double PercentOfRounded(double a, double b);
double Percentage(int64_t a, int64_t b);
// A voice-quality score in 256ths as a percentage of the top score 4.45.
double ScoreToPercent(int score256);
// a / 95 * 100.
double PercentOf95(int64_t a);
// "A+" from 98 down to "F" below 60.
const char* ScoreToGrade(double score);
// a + (b - a) * r / 32767 for a random r in 0..32767, truncated toward zero; b only for r 32767.
int RandomInRange(int a, int b);

const char* BoolToText(bool flag);
// strchr; null for a null text.
const char* FindChar(const char* text, char c);

// Blanks, tabs, carriage returns, line feeds, vertical tabs and form feeds.
bool IsBlankChar(char c);
// The text without the blank characters at either end.
std::string_view TrimBlanks(std::string_view text);
