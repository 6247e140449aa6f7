#include "core/TextHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

struct TextCase {
    const char* text;
    bool valid;
};

void ExpectAll(bool (*test)(const char*), std::initializer_list<TextCase> cases, const char* name) {
    for (const TextCase& c : cases)
        EXPECT_EQ(test(c.text), c.valid) << name << "(\"" << (c.text ? c.text : "(null)") << "\")";
}

TEST(TextHelpers, CharacterAndNumberTests) {
    EXPECT_TRUE(IsHexDigit('0'));
    EXPECT_TRUE(IsHexDigit('f'));
    EXPECT_TRUE(IsHexDigit('F'));
    EXPECT_FALSE(IsHexDigit('g'));
    EXPECT_FALSE(IsHexDigit('\0'));
    ExpectAll(IsAllDigits, {{"0123", true}, {"", false}, {"12a", false}, {nullptr, false}},
              "IsAllDigits");
    ExpectAll(
        IsDecimalNumber,
        {{"", true}, {"1.5", true}, {".", true}, {"1.2.3", false}, {"-1", false}, {nullptr, false}},
        "IsDecimalNumber");
    ExpectAll(IsNumber, {{"12", true}, {"1.25", true}, {"", true}, {"1e5", false}}, "IsNumber");
    EXPECT_TRUE(HasAllFlags(0x7, 0x5));
    EXPECT_FALSE(HasAllFlags(0x3, 0x5));
    EXPECT_TRUE(HasAllFlags(0, 0));

    ExpectAll(IsUpperCaseText, {{"ABC", true}, {"", true}, {"AbC", false}, {nullptr, false}},
              "IsUpperCaseText");
    ExpectAll(IsLowerCaseText, {{"abc", true}, {"ab1", false}}, "IsLowerCaseText");
    ExpectAll(IsAlphaText, {{"aBc", true}, {"a b", false}}, "IsAlphaText");
    ExpectAll(IsAlphaNumericText, {{"a1B2", true}, {"a-1", false}}, "IsAlphaNumericText");
    ExpectAll(IsHexText, {{"0aFf", true}, {"abc", false}, {"", false}, {"0g", false}}, "IsHexText");
    ExpectAll(IsHexOrDashText, {{"12-ab-CD", true}, {"12_ab", false}}, "IsHexOrDashText");
    for (char c : std::string("$&+,/:;=?@[]"))
        EXPECT_TRUE(IsUriReserved(c)) << c;
    EXPECT_FALSE(IsUriReserved('a'));
    EXPECT_FALSE(IsUriReserved('\0'));
    EXPECT_TRUE(IsNotUriReserved('-'));
    EXPECT_TRUE(IsNumberInRange("80", 1, 65535));
    EXPECT_FALSE(IsNumberInRange("0", 1, 65535));
    EXPECT_FALSE(IsNumberInRange("99999999999999999999999", 1, 65535));
    EXPECT_FALSE(IsNumberInRange("-5", -10, 10));
    ExpectAll(IsPlainText, {{"Hello world?", true}, {"", true}, {"Hi!", false}, {"tab\t", false}},
              "IsPlainText");
    EXPECT_TRUE(HasOtherCharacter("Hi!"));
    EXPECT_FALSE(HasOtherCharacter("Hi"));
    EXPECT_FALSE(HasOtherCharacter(nullptr));
}

TEST(TextHelpers, AddressValidators) {
    ExpectAll(IsValidIPAddress,
              {{"192.168.1.20", true},
               {"1..2.3", true},
               {"10.0.0.1x", true},
               {".1.2.3", true},
               {"127.0.0.1", false},
               {"0.0.0.0", false},
               {"255.255.255.255", false},
               {"256.1.1.1", false},
               {"1.2.3.256", false},
               {"1.2.3", false},
               {"1.2.3.4.5", false},
               {"1.2.3.", false},
               {"1234.1.1.1", false},
               {"", false},
               {nullptr, false}},
              "IsValidIPAddress");
    ExpectAll(IsValidPartialIPAddress,
              {{"10", true},
               {"10.1", true},
               {"172.16", true},
               {"10.1.2.3", true},
               {"255.255.255.255", true},
               {"0.0.0.0", false},
               {"127.0.0.1", false},
               {"10.", false},
               {"1.2.3.4.5", false},
               {"300", false},
               {"", false}},
              "IsValidPartialIPAddress");
    ExpectAll(IsValidMixedIPv6Address,
              {{"::ffff:192.168.1.20", true},
               {"0:0:0:0:0:FFFF:10.1.2.3", true},
               {"::12345:10.1.2.3", false},
               {"::fffg:10.1.2.3", false},
               {"::ffff:127.0.0.1", false},
               {"192.168.1.20", false},
               {"::ffff:", false}},
              "IsValidMixedIPv6Address");
    ExpectAll(IsValidHostName,
              {{"a.example", true},
               {"sip-1.example.com", true},
               {"a.1-2", true},
               {"localhost", false},
               {"10.0.0.1", false},
               {"a.example.", false},
               {"a_b.example", false},
               {"", false},
               {nullptr, false}},
              "IsValidHostName");
    ExpectAll(IsUserAtHost,
              {{"alice@a.example", true},
               {"@a.example", false},
               {"alice", false},
               {"alice@localhost", false},
               {"alice@10.0.0.1", false}},
              "IsUserAtHost");
}

TEST(TextHelpers, TelephoneNumbers) {
    ExpectAll(IsLocalTelephoneNumber,
              {{"5551234", true},
               {"555-1234*#ABCDpw", true},
               {"1234;isub=12-3.4", true},
               {"1234;postd=pp22#", true},
               {"1234;foo", false},
               {"1234;", true},
               {"1234;isub=", false},
               {"1234;isub=1a", false},
               {"1234;postd=x", false},
               {"+1234", false},
               {"", false},
               {nullptr, false}},
              "IsLocalTelephoneNumber");
    ExpectAll(IsGlobalTelephoneNumber,
              {{"+1-202-555-0100", true},
               {"12025550100", true},
               {"+1.202;isub=55", true},
               {"+1202;postd=w1", true},
               {"+1202*", false},
               {"+", false},
               {"1+2", false}},
              "IsGlobalTelephoneNumber");
}

TEST(TextHelpers, DottedQuads) {
    struct Case {
        const char* text;
        bool ok;
        uint8_t bytes[4];
    } cases[] = {
        {"192.168.1.20", true, {192, 168, 1, 20}},
        {"1.2.3", false, {1, 2, 3, 0}},
        {"1.2.3.4.5", false, {1, 2, 3, 4}},
        {"1234.5.6", true, {123, 0, 5, 6}}, // the fourth character is taken as the separator
        {"", false, {0, 0, 0, 0}},
        {"1.2.3.", false, {1, 2, 3, 0}},
        {"a.b.c.d", true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(ParseDottedQuad(c.text, out), c.ok) << c.text;
        EXPECT_EQ(std::memcmp(out, c.bytes, 4), 0) << c.text;
    }
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(ParseDottedQuad(nullptr, out));
    EXPECT_EQ(out[0], 0);
}

TEST(TextHelpers, TimesOfDay) {
    struct Case {
        const char* text;
        uint32_t ms;
    } cases[] = {
        {"0:1:30", 90000},
        {"0:0:90", 90000},
        {"00:00:00", 0},
        {"100:00:00", 0},
        {"12:30", 0},
        {"99:59:59", 359999000},
        {"1:00:00.5", 3600005},
        {"1.2.3.4", 3723004},
        {"1:2:3:4:5", 0},
        {"1::", 3600000},
        {"0:0:0:5000", 5000},
        {"1:a:3", 0},
        {"", 0},
        {"99:59:59:999", 359999999},
        {"0:0:99999999999999999999999999999999999999999999999999999999999", 0},
        {"0:5999:60", 0}, // carries into 100 hours
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTimeOfDay(c.text), c.ms) << c.text;
    EXPECT_EQ(ParseTimeOfDay(nullptr), 0u);

    char text[32];
    EXPECT_STREQ(FormatMillisecondsOfDay(359999999, text, sizeof text, true), "99:59:59:999");
    EXPECT_STREQ(FormatMillisecondsOfDay(90061001, text, sizeof text, false), "25:01:01");
    EXPECT_STREQ(FormatMillisecondsOfDay(0, text, sizeof text, true), "00:00:00:000");
    char small[4];
    EXPECT_STREQ(FormatMillisecondsOfDay(90061001, small, sizeof small, true), "25:");

    EXPECT_LT(GetMillisecondsOfDay(), 86400000u);
    EXPECT_EQ(std::strlen(FormatCurrentTimeOfDay(text, sizeof text)), 12u);

    ExpectAll(IsValidDurationText,
              {{"", true},
               {"0", true},
               {"000", true},
               {"0.5", true},
               {"5", false},
               {"1:00:00", true},
               {"99:59:59", true},
               {"0:6000:0", false},
               {"99:59:60", false},
               {"1:00", false},
               {"1:00:00:00", false},
               {"1:a:00", false},
               {"123456789012:0:0", false},
               {nullptr, false}},
              "IsValidDurationText");
}

TEST(TextHelpers, ThousandsAndDecimals) {
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {-12345, "-12345"},
        {1234567, "1,234,567"},
        {0, "0"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {INT64_MIN, "-9223372036854775808"},
    };
    char text[64];
    std::string out;
    for (const Case& c : cases) {
        EXPECT_STREQ(FormatThousands64(c.value, text, sizeof text), c.text);
        EXPECT_STREQ(FormatThousands64String(c.value, out), c.text);
    }
    EXPECT_STREQ(FormatThousands(2147483647, text, sizeof text), "2,147,483,647");
    EXPECT_STREQ(FormatThousandsString(-5, out), "-5");
    char small[4];
    EXPECT_STREQ(FormatThousands(1234567, small, sizeof small), "1,2");

    struct DecimalCase {
        double value;
        int decimals;
        const char* text;
    } decimals[] = {
        {1234567.891, 2, "1,234,567.89"},
        {123456.7, 1, "123,456.7"},
        {999.6, 0, "1000"},
        {999.5, 1, "999.5"},
        {-1234.5, 1, "-1234.5"},
        {1000, -3, "1,000"},
    };
    for (const DecimalCase& c : decimals)
        EXPECT_STREQ(FormatDecimalThousandsString(c.value, c.decimals, out), c.text) << c.value;
    // The largest double keeps its 309 digits and separators; a caller's small buffer is cut.
    FormatDecimalThousandsString(1.7976931348623157e308, 2, out);
    EXPECT_EQ(out.size(), 309u + 102u + 3u);
    EXPECT_STREQ(FormatDecimalThousands(1e300, 40, small, sizeof small), "1,0");
    EXPECT_STREQ(FormatDecimalThousandsString(NAN, 2, out), "nan");
    EXPECT_STREQ(FormatDecimalThousandsString(INFINITY, 2, out), "inf");
}

TEST(TextHelpers, FixedPointAndLevels) {
    std::string out;
    EXPECT_STREQ(FormatFixed16String(65536 * 3 / 2, out), "  1.50");
    EXPECT_STREQ(FormatFixed16String(-65536, out), " -1.00");
    EXPECT_STREQ(FormatFixed8PercentString(128, out), "50.00");
    EXPECT_STREQ(FormatFixed8PercentString(1, out), " 0.39");
    EXPECT_STREQ(FormatFixed8PercentString(256, out), "100.00");

    struct Case {
        int level;
        const char* text;
    } cases[] = {{0, "0"},      {126, "126"}, {127, "(Unavailable)"}, {128, "-0"}, {148, "-20"},
                 {255, "-127"}, {-3, "-3"}};
    for (const Case& c : cases)
        EXPECT_STREQ(FormatSignedLevel(c.level, out), c.text) << c.level;
}

TEST(TextHelpers, IncrementTexts) {
    struct Case {
        const char* before;
        const char* after;
    } decimal[] = {{"0", "1"},    {"129", "130"}, {"99", "100"}, {"999", "1000"},  {"1-9", "2-0"},
                   {"a9", "1a0"}, {"12a", "12a"}, {"", ""},      {"x-99", "1x-00"}};
    for (const Case& c : decimal) {
        std::string text = c.before;
        IncrementDecimalText(text);
        EXPECT_EQ(text, c.after) << c.before;
    }
    Case hex[] = {{"0", "1"}, {"9", "a"}, {"Ae", "af"}, {"0F", "10"}, {"ff", "00"}, {"", ""}};
    for (const Case& c : hex) {
        std::string text = c.before;
        IncrementHexText(text);
        EXPECT_EQ(text, c.after) << c.before;
    }
}

TEST(TextHelpers, ScoresAndPercentages) {
    EXPECT_DOUBLE_EQ(RoundToDecimals(2.345, 2), 2.35);
    EXPECT_DOUBLE_EQ(RoundToDecimals(2.344, 2), 2.34);
    EXPECT_DOUBLE_EQ(RoundToDecimals(0.5, 0), 1.0);
    EXPECT_DOUBLE_EQ(RoundToDecimals(7.0, 3), 7.0);
    EXPECT_NEAR(PercentOfRounded(1.234, 2), 61.5, 1e-9);
    EXPECT_TRUE(std::isinf(PercentOfRounded(1, 0)));
    EXPECT_DOUBLE_EQ(Percentage(1, 4), 25.0);
    EXPECT_FALSE(std::isfinite(Percentage(0, 0)));
    EXPECT_NEAR(ScoreToPercent(4 * 256), 4.0 / 4.45 * 100, 1e-9);
    EXPECT_NEAR(PercentOf95(19), 20.0, 1e-12);

    struct Case {
        double score;
        const char* grade;
    } grades[] = {{100, "A+"}, {98, "A+"}, {97.99, "A"}, {92, "A"}, {90, "A-"}, {88, "B+"},
                  {82, "B"},   {80, "B-"}, {78, "C+"},   {72, "C"}, {70, "C-"}, {68, "D+"},
                  {62, "D"},   {60, "D-"}, {59.99, "F"}, {-1, "F"}, {NAN, "F"}};
    for (const Case& c : grades)
        EXPECT_STREQ(ScoreToGrade(c.score), c.grade) << c.score;
}

TEST(TextHelpers, RandomStaysInRange) {
    bool sawLow = false;
    for (int n = 0; n < 20000; ++n) {
        int r = RandomInRange(10, 20);
        ASSERT_GE(r, 10);
        ASSERT_LE(r, 20);
        sawLow |= r == 10;
        int down = RandomInRange(5, -5);
        ASSERT_GE(down, -5);
        ASSERT_LE(down, 5);
    }
    EXPECT_TRUE(sawLow);
    EXPECT_EQ(RandomInRange(3, 3), 3);
    int wide = RandomInRange(INT32_MIN, INT32_MAX);
    (void)wide;
}

TEST(TextHelpers, SmallOnes) {
    EXPECT_STREQ(BoolToText(true), "true");
    EXPECT_STREQ(BoolToText(false), "false");
    const char* text = "a:b";
    EXPECT_EQ(FindChar(text, ':'), text + 1);
    EXPECT_EQ(FindChar(text, 'z'), nullptr);
    EXPECT_EQ(FindChar(nullptr, 'z'), nullptr);
}

} // namespace
