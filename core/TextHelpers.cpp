#include "core/TextHelpers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsLetter(char c) {
    return IsUpper(c) || IsLower(c);
}

template <typename Predicate>
bool AllOf(const char* text, Predicate predicate) {
    if (text == nullptr)
        return false;
    for (; *text; ++text)
        if (!predicate(*text))
            return false;
    return true;
}

// Copies `text` into the caller's buffer, cut to fit.
char* CopyOut(const char* text, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return buffer;
    size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

// Room for any number these helpers print, separators included (the largest double has 309
// integer digits).
constexpr size_t kNumberTextSize = 512;
constexpr int kMaxDecimals = 40;

// Copies `plain` to `out` with a ',' before every group of three digits of its leading digit
// run (the integer part). `out` holds kNumberTextSize bytes.
void InsertThousands(const char* plain, char* out) {
    size_t digits = 0;
    while (IsDigit(plain[digits]))
        ++digits;
    size_t o = 0;
    for (size_t i = 0; i < digits && o + 2 < kNumberTextSize; ++i) {
        if (i > 0 && (digits - i) % 3 == 0)
            out[o++] = ',';
        out[o++] = plain[i];
    }
    for (const char* rest = plain + digits; *rest && o + 1 < kNumberTextSize; ++rest)
        out[o++] = *rest;
    out[o] = '\0';
}

struct LocalNow {
    struct tm time {};
    int millisecond = 0;
};

LocalNow ReadLocalNow() {
    using namespace std::chrono;
    auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    time_t seconds = static_cast<time_t>(sinceEpoch / 1000);
    LocalNow now;
    localtime_r(&seconds, &now.time);
    now.millisecond = static_cast<int>(sinceEpoch % 1000);
    return now;
}

// The dotted-group scan shared by the full and the partial IPv4 address tests.
struct QuadScan {
    bool bad = false;
    int dots = 0;
    int groupDigits = 0;
    unsigned groupValue = 0;
};

QuadScan ScanQuad(const char* text) {
    QuadScan scan;
    size_t length = std::strlen(text);
    for (size_t i = 0; i < length && scan.dots < 4; ++i) {
        char c = text[i];
        if (IsDigit(c)) {
            if (++scan.groupDigits > 3) {
                scan.bad = true;
                break;
            }
            scan.groupValue = scan.groupValue * 10 + static_cast<unsigned>(c - '0');
        } else if (c == '.') {
            // The text from a dot on must hold at least one more character: no dot comes last.
            if (scan.groupValue > 255 || length - i < 2) {
                scan.bad = true;
                break;
            }
            ++scan.dots;
            scan.groupDigits = 0;
            scan.groupValue = 0;
        }
    }
    return scan;
}

bool LastGroupIsByte(const QuadScan& scan) {
    return !scan.bad && scan.groupDigits >= 1 && scan.groupValue <= 255;
}

bool IsLocalNumberChar(char c) {
    return IsDigit(c) || std::strchr("-.*#ABCDpw", c) != nullptr;
}
bool IsGlobalNumberChar(char c) {
    return IsDigit(c) || c == '-' || c == '.';
}
bool IsSubaddressChar(char c) {
    return IsDigit(c) || c == '-' || c == '.';
}

// At least one character, and every one passing.
template <typename Predicate>
bool NonEmptyAllOf(const char* text, Predicate predicate) {
    return *text != '\0' && AllOf(text, predicate);
}

bool IsTelephoneNumber(const char* text, bool global) {
    if (text == nullptr)
        return false;
    const char* p = text;
    if (global && *p == '+')
        ++p;
    size_t numberChars = 0;
    while (*p) {
        if (*p == ';') {
            if (std::strncmp(p, ";isub=", 6) == 0)
                return numberChars > 0 && NonEmptyAllOf(p + 6, IsSubaddressChar);
            if (std::strncmp(p, ";postd=", 7) == 0)
                return numberChars > 0 && NonEmptyAllOf(p + 7, IsLocalNumberChar);
            ++p; // another parameter's separator is passed over
            continue;
        }
        if (!(global ? IsGlobalNumberChar(*p) : IsLocalNumberChar(*p)))
            return false;
        ++numberChars;
        ++p;
    }
    return numberChars > 0;
}

// Reads up to `maxFields` digit fields separated by ':' or '.'; false for any other character,
// a field longer than `maxDigits`, or one field too many. Values saturate, so any length of
// digits is safe; an empty field is 0.
bool ReadTimeFields(const char* text, int maxFields, size_t maxDigits, uint64_t* fields,
                    int& count) {
    constexpr uint64_t kSaturated = 1000000000000000ull;
    std::fill(fields, fields + maxFields, 0);
    count = 1;
    size_t digits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ':' || *p == '.') {
            if (count == maxFields)
                return false;
            ++count;
            digits = 0;
        } else if (IsDigit(*p)) {
            if (++digits > maxDigits)
                return false;
            uint64_t& field = fields[count - 1];
            field = std::min(field * 10 + static_cast<uint64_t>(*p - '0'), kSaturated);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- Character and text tests ----------------------------------------------------------------

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsAllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsAllDigits(const char* text) {
    return text != nullptr && IsAllDigits(std::string_view(text));
}

bool IsDecimalNumber(std::string_view text) {
    int dots = 0;
    for (char c : text) {
        if (c == '.') {
            if (++dots > 1)
                return false;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

bool IsDecimalNumber(const char* text) {
    return text != nullptr && IsDecimalNumber(std::string_view(text));
}

bool IsNumber(std::string_view text) {
    return IsAllDigits(text) || IsDecimalNumber(text);
}

bool IsNumber(const char* text) {
    return text != nullptr && IsNumber(std::string_view(text));
}

bool HasAllFlags(uint32_t value, uint32_t mask) {
    return (value & mask) == mask;
}

bool IsUpperCaseText(const char* text) {
    return AllOf(text, IsUpper);
}
bool IsLowerCaseText(const char* text) {
    return AllOf(text, IsLower);
}
bool IsAlphaText(const char* text) {
    return AllOf(text, IsLetter);
}
bool IsAlphaNumericText(const char* text) {
    return AllOf(text, [](char c) { return IsLetter(c) || IsDigit(c); });
}

bool IsHexText(const char* text) {
    return text != nullptr && *text && std::strlen(text) % 2 == 0 && AllOf(text, IsHexDigit);
}

bool IsHexOrDashText(const char* text) {
    return AllOf(text, [](char c) { return IsHexDigit(c) || c == '-'; });
}

bool IsUriReserved(char c) {
    return c != '\0' && std::strchr("$&+,/:;=?@[]", c) != nullptr;
}
bool IsNotUriReserved(char c) {
    return !IsUriReserved(c);
}

bool IsNumberInRange(const char* text, long long low, long long high) {
    if (!IsAllDigits(text))
        return false;
    long long value = std::strtoll(text, nullptr, 10); // saturates on overflow
    return low <= value && value <= high;
}

bool IsPlainText(const char* text) {
    return AllOf(text, [](char c) { return c >= ' ' && c <= '~' && c != '!'; });
}

bool HasOtherCharacter(const char* text) {
    return text != nullptr && !IsPlainText(text);
}

// ---- Addresses and names ---------------------------------------------------------------------

bool IsValidHostName(std::string_view text) {
    auto hostChar = [](char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '-'; };
    if (!std::all_of(text.begin(), text.end(), hostChar))
        return false;
    size_t lastDot = text.rfind('.');
    if (lastDot == std::string_view::npos || lastDot + 1 == text.size())
        return false;
    return !IsNumber(text.substr(lastDot + 1));
}

bool IsValidHostName(const char* text) {
    return text != nullptr && IsValidHostName(std::string_view(text));
}

bool IsValidIPAddress(const char* text) {
    if (text == nullptr || *text == '\0')
        return false;
    if (std::strcmp(text, "0.0.0.0") == 0 || std::strcmp(text, "255.255.255.255") == 0 ||
        std::strcmp(text, "127.0.0.1") == 0)
        return false;
    QuadScan scan = ScanQuad(text);
    return scan.dots == 3 && LastGroupIsByte(scan);
}

bool IsValidPartialIPAddress(const char* text) {
    if (text == nullptr || *text == '\0')
        return false;
    if (std::strcmp(text, "0.0.0.0") == 0 || std::strcmp(text, "127.0.0.1") == 0)
        return false;
    QuadScan scan = ScanQuad(text);
    return scan.dots < 4 && LastGroupIsByte(scan);
}

bool IsValidMixedIPv6Address(const char* text) {
    if (text == nullptr)
        return false;
    const char* lastColon = std::strrchr(text, ':');
    if (lastColon == nullptr || !IsValidIPAddress(lastColon + 1))
        return false;
    int groupDigits = 0;
    for (const char* p = text; p < lastColon; ++p) {
        if (*p == ':') {
            groupDigits = 0;
        } else if (!IsHexDigit(*p) || ++groupDigits > 4) {
            return false;
        }
    }
    return true;
}

bool IsLocalTelephoneNumber(const char* text) {
    return IsTelephoneNumber(text, false);
}
bool IsGlobalTelephoneNumber(const char* text) {
    return IsTelephoneNumber(text, true);
}

bool IsUserAtHost(const char* text) {
    if (text == nullptr || *text == '@')
        return false;
    const char* at = std::strchr(text, '@');
    return at != nullptr && IsValidHostName(at + 1);
}

bool ParseDottedQuad(const char* text, uint8_t out[4]) {
    std::memset(out, 0, 4);
    if (text == nullptr)
        return false;
    int parts = 0;
    const char* p = text;
    while (*p) {
        char part[4];
        int length = 0;
        while (*p && *p != '.' && length < 3)
            part[length++] = *p++;
        part[length] = '\0';
        if (parts < 4)
            out[parts] = static_cast<uint8_t>(std::atoi(part));
        ++parts;
        // The separator: a '.', or the fourth character of a part that was too long.
        if (*p)
            ++p;
    }
    return parts == 4;
}

// ---- Times of day and durations --------------------------------------------------------------

uint32_t GetMillisecondsOfDay() {
    LocalNow now = ReadLocalNow();
    return static_cast<uint32_t>(now.time.tm_hour) * 3600000u +
           static_cast<uint32_t>(now.time.tm_min) * 60000u +
           static_cast<uint32_t>(now.time.tm_sec) * 1000u + static_cast<uint32_t>(now.millisecond);
}

char* FormatMillisecondsOfDay(uint32_t milliseconds, char* buffer, size_t size,
                              bool withMilliseconds) {
    if (buffer == nullptr || size == 0)
        return buffer;
    unsigned hours = milliseconds / 3600000u;
    unsigned minutes = milliseconds % 3600000u / 60000u;
    unsigned seconds = milliseconds % 60000u / 1000u;
    unsigned rest = milliseconds % 1000u;
    if (withMilliseconds)
        std::snprintf(buffer, size, "%02u:%02u:%02u:%03u", hours, minutes, seconds, rest);
    else
        std::snprintf(buffer, size, "%02u:%02u:%02u", hours, minutes, seconds);
    return buffer;
}

uint32_t ParseTimeOfDay(const char* text) {
    if (text == nullptr)
        return 0;
    uint64_t fields[4];
    int count = 0;
    if (!ReadTimeFields(text, 4, 64, fields, count) || count < 3)
        return 0;
    uint64_t hours = fields[0], minutes = fields[1], seconds = fields[2], ms = fields[3];
    seconds += ms / 1000;
    ms %= 1000;
    minutes += seconds / 60;
    seconds %= 60;
    hours += minutes / 60;
    minutes %= 60;
    if (hours > 99)
        return 0;
    return static_cast<uint32_t>(hours * 3600000 + minutes * 60000 + seconds * 1000 + ms);
}

bool IsValidDurationText(const char* text) {
    if (text == nullptr)
        return false;
    if (IsNumber(text)) {
        // A plain number is accepted only as zero (atoi reads the integer part).
        const char* p = text;
        while (*p == '0')
            ++p;
        if (*p == '\0' || *p == '.')
            return true;
    }
    uint64_t fields[3];
    int count = 0;
    if (!ReadTimeFields(text, 3, 11, fields, count) || count != 3)
        return false;
    uint64_t hours = fields[0], minutes = fields[1], seconds = fields[2];
    minutes += seconds / 60;
    hours += minutes / 60;
    return hours <= 99;
}

char* FormatCurrentTimeOfDay(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return buffer;
    LocalNow now = ReadLocalNow();
    std::snprintf(buffer, size, "%02d:%02d:%02d:%03d", now.time.tm_hour, now.time.tm_min,
                  now.time.tm_sec, now.millisecond);
    return buffer;
}

// ---- Number texts ----------------------------------------------------------------------------

namespace {

// Hands `plain` to the caller's buffer, with separators when `grouped` says so.
char* NumberOut(const char* plain, bool grouped, char* buffer, size_t size) {
    if (!grouped)
        return CopyOut(plain, buffer, size);
    char withSeparators[kNumberTextSize];
    InsertThousands(plain, withSeparators);
    return CopyOut(withSeparators, buffer, size);
}

// The string-object form of a buffer formatter.
template <typename Formatter>
const char* StringOut(std::string& out, Formatter format) {
    char text[kNumberTextSize];
    out = format(text, sizeof text);
    return out.c_str();
}

} // namespace

char* FormatThousands64(int64_t value, char* buffer, size_t size) {
    char plain[kNumberTextSize];
    std::snprintf(plain, sizeof plain, "%lld", static_cast<long long>(value));
    return NumberOut(plain, value >= 1000, buffer, size);
}

char* FormatThousands(int32_t value, char* buffer, size_t size) {
    return FormatThousands64(value, buffer, size);
}

const char* FormatThousandsString(int32_t value, std::string& out) {
    return StringOut(out,
                     [&](char* text, size_t size) { return FormatThousands(value, text, size); });
}

const char* FormatThousands64String(int64_t value, std::string& out) {
    return StringOut(out,
                     [&](char* text, size_t size) { return FormatThousands64(value, text, size); });
}

char* FormatDecimalThousands(double value, int decimals, char* buffer, size_t size) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    char plain[kNumberTextSize];
    std::snprintf(plain, sizeof plain, "%0.*f", decimals, value);
    // The test is made on the value, not on the printed text: 999.6 with no decimals stays
    // "1000".
    return NumberOut(plain, value >= 1000, buffer, size);
}

const char* FormatDecimalThousandsString(double value, int decimals, std::string& out) {
    return StringOut(out, [&](char* text, size_t size) {
        return FormatDecimalThousands(value, decimals, text, size);
    });
}

char* FormatFixed16(int32_t value, char* buffer, size_t size) {
    char text[kNumberTextSize];
    std::snprintf(text, sizeof text, "%6.2f", value / 65536.0);
    return CopyOut(text, buffer, size);
}

const char* FormatFixed16String(int32_t value, std::string& out) {
    return StringOut(out,
                     [&](char* text, size_t size) { return FormatFixed16(value, text, size); });
}

char* FormatFixed8Percent(uint32_t value, char* buffer, size_t size) {
    char text[kNumberTextSize];
    std::snprintf(text, sizeof text, "%5.2f", value * 100.0 / 256.0);
    return CopyOut(text, buffer, size);
}

const char* FormatFixed8PercentString(uint32_t value, std::string& out) {
    return StringOut(
        out, [&](char* text, size_t size) { return FormatFixed8Percent(value, text, size); });
}

const char* FormatSignedLevel(int level, std::string& out) {
    char text[kNumberTextSize];
    if (level <= 126)
        out = FormatThousands(level, text, sizeof text);
    else if (level == 127)
        out = "(Unavailable)";
    else
        out = std::string("-") + FormatThousands(level & 0x7F, text, sizeof text);
    return out.c_str();
}

void IncrementDecimalText(std::string& text) {
    if (text.empty() || !IsDigit(text.back()))
        return;
    bool carry = true;
    for (size_t i = text.size(); i-- > 0 && carry;) {
        char& c = text[i];
        if (!IsDigit(c))
            continue;
        if (c < '9') {
            ++c;
            carry = false;
        } else {
            c = '0';
        }
    }
    if (carry)
        text.insert(text.begin(), '1');
}

void IncrementHexText(std::string& text) {
    for (char& c : text)
        if (IsUpper(c))
            c = static_cast<char>(c - 'A' + 'a');
    if (text.empty() || !IsHexDigit(text.back()))
        return;
    bool carry = true;
    for (size_t i = text.size(); i-- > 0 && carry;) {
        char& c = text[i];
        if (!IsHexDigit(c))
            continue;
        carry = false;
        if (c == '9')
            c = 'a';
        else if (c == 'f') {
            c = '0';
            carry = true;
        } else {
            ++c;
        }
    }
}

// ---- Scores, percentages, random numbers -----------------------------------------------------

// The scaling is done in double on purpose: 2.345 * 100 rounds to exactly 234.5 there, which is
// what makes 2.345 round up to 2.35 (in wider precision it stays just below).
double RoundToDecimals(double value, int decimals) {
    double scale = std::pow(10.0, decimals);
    double scaled = value * scale;
    double whole = std::trunc(scaled);
    if (scaled - whole >= 0.5)
        whole += 1.0;
    return whole / scale;
}

double PercentOfRounded(double a, double b) {
    long double rounded = RoundToDecimals(a, 2);
    return static_cast<double>(rounded / b * 100.0L);
}

double Percentage(int64_t a, int64_t b) {
    return static_cast<double>(static_cast<long double>(a) / static_cast<long double>(b) * 100.0L);
}

double ScoreToPercent(int score256) {
    long double rounded = RoundToDecimals(score256 / 256.0, 2);
    return static_cast<double>(rounded / 4.45L * 100.0L);
}

double PercentOf95(int64_t a) {
    return static_cast<double>(static_cast<long double>(a) / 95.0L * 100.0L);
}

const char* ScoreToGrade(double score) {
    struct Grade {
        double from;
        const char* text;
    };
    static constexpr Grade kGrades[] = {
        {98, "A+"}, {92, "A"}, {90, "A-"}, {88, "B+"}, {82, "B"}, {80, "B-"},
        {78, "C+"}, {72, "C"}, {70, "C-"}, {68, "D+"}, {62, "D"}, {60, "D-"},
    };
    for (const Grade& grade : kGrades)
        if (score >= grade.from)
            return grade.text;
    return "F";
}

// The spread of the classic rand() (0 to 32767) on its own generator, whatever the platform's
// RAND_MAX.
int RandomInRange(int a, int b) {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 32767);
    double fraction = draw(generator) / 32767.0;
    double offset = std::trunc((static_cast<double>(b) - static_cast<double>(a)) * fraction);
    return static_cast<int>(a + static_cast<long long>(offset));
}

const char* BoolToText(bool flag) {
    return flag ? "true" : "false";
}

const char* FindChar(const char* text, char c) {
    return text == nullptr ? nullptr : std::strchr(text, c);
}

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string FormatLocalTime(int64_t seconds, const char* format) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return {};
    char text[64];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}
