#include "platform/SignalSafeFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What printf makes of the same directive and value: the formatter's yardstick.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

template <typename... Args>
std::string Ours(const char* format, Args... args) {
    char text[512];
    size_t length = SignalSafeFormat(text, sizeof text, format, args...);
    EXPECT_EQ(length, std::string(text).size()) << format;
    return text;
}

struct IntCase {
    const char* format;
    int value;
};

TEST(SignalSafeFormatTest, IntegersComeOutAsPrintfWritesThem) {
    const IntCase cases[] = {
        {"%d", 0},       {"%d", -42},       {"%d", INT_MAX},
        {"%d", INT_MIN}, {"%i", 17},        {"%5d", -42},
        {"%-5d|", -42},  {"%05d", -42},     {"%02d", 7},
        {"%03d", 7},     {"%04d", 2012},    {"%02d", 123},
        {"%.3d", 5},     {"%8.3d", -5},     {"%08.3d", 5},
        {"%.0d", 0},     {"%x", 0},         {"%x", static_cast<int>(0xC0000005u)},
        {"%08x", 0x1d},  {"%08x", -1},      {"%02x", 3},
        {"%04x", 0x33},  {"%04X", 0x2b},    {"%X", 0xabcdef},
        {"%u", -1},      {"%-8x|", 0xbeef}, {"%%%d%%", 50},
        {"%c", 'A'},     {"[%3c]", 'z'},    {"%-3c|", 'z'},
        {"%hhd", 300},   {"%hx", 0x12345},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(Ours(c.format, c.value), Printf(c.format, c.value)) << c.format;
}

TEST(SignalSafeFormatTest, WideIntegersComeOutAsPrintfWritesThem) {
    EXPECT_EQ(Ours("%ld", LONG_MIN), Printf("%ld", LONG_MIN));
    EXPECT_EQ(Ours("%lld", LLONG_MAX), Printf("%lld", LLONG_MAX));
    EXPECT_EQ(Ours("%016llx", 0x7ffd1234abcdULL), Printf("%016llx", 0x7ffd1234abcdULL));
    EXPECT_EQ(Ours("0x%08lx", 0UL), "0x00000000");
    EXPECT_EQ(Ours("0x%08lx", 0x7f3a12345678UL), "0x7f3a12345678"); // never cut to 8 digits
    EXPECT_EQ(Ours("%zu", SIZE_MAX), Printf("%zu", SIZE_MAX));
    EXPECT_EQ(Ours("%jd", INTMAX_MIN), Printf("%jd", INTMAX_MIN));
    EXPECT_EQ(Ours("%td", static_cast<ptrdiff_t>(-3)), "-3");
}

TEST(SignalSafeFormatTest, TextsComeOutAsPrintfWritesThem) {
    struct TextCase {
        const char* format;
        const char* text;
    };
    const TextCase cases[] = {
        {"%s", "plain"},          {"%-24.24s|", "03/07/2012 14:05:09:042"},
        {"%-9.9s|", "[Warning]"}, {"%-3.3s|", "-->long"},
        {"%-3.3s|", ""},          {"%10s|", "right"},
        {"%.2s", "cut"},          {"%sException Code:", "    "},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(Ours(c.format, c.text), Printf(c.format, c.text)) << c.format;
    EXPECT_EQ(Ours("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Ours("%*d|%-*s|", 4, 7, 3, "a"), Printf("%*d|%-*s|", 4, 7, 3, "a"));
    EXPECT_EQ(Ours("%.*s", 2, "abc"), "ab");
}

TEST(SignalSafeFormatTest, UnknownDirectivesAreCopiedAsWritten) {
    char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    SignalSafeFormat(text, sizeof text, "a%qb %d", 5);
    EXPECT_STREQ(text, "a%qb 5");
    SignalSafeFormat(text, sizeof text, "end%");
    EXPECT_STREQ(text, "end%");
    SignalSafeFormat(text, sizeof text, "end%-0");
    EXPECT_STREQ(text, "end%-0");
#pragma GCC diagnostic pop
}

TEST(SignalSafeFormatTest, ALongResultIsCutAndAlwaysTerminated) {
    std::string full = Printf("%s-%08x-%d", "header", 0xC0000005u, -123456);
    for (size_t size = 1; size <= full.size() + 2; ++size) {
        char text[64];
        std::memset(text, '#', sizeof text);
        size_t length = SignalSafeFormat(text, size, "%s-%08x-%d", "header", 0xC0000005u, -123456);
        size_t expected = std::min(full.size(), size - 1);
        ASSERT_EQ(length, expected) << size;
        EXPECT_EQ(std::string(text), full.substr(0, expected)) << size;
        EXPECT_EQ(text[size], '#') << "wrote past the buffer at size " << size;
    }
    char untouched = '#';
    EXPECT_EQ(SignalSafeFormat(&untouched, 0, "%s", "nothing fits"), 0u);
    EXPECT_EQ(untouched, '#');
}

} // namespace
