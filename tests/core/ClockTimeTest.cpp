#include "core/Clock_Time.h"
#include "core/TimePiece.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Local-time forms are checked in a fixed zone: UTC, and five hours west of it.
class ClockTimeTest : public ::testing::Test {
protected:
    void SetUp() override { UseZone("UTC0"); }
    void TearDown() override { UseZone("UTC0"); }
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
};

CClock_Time At(int64_t value) {
    CClock_Time time;
    time = value;
    return time;
}

TEST_F(ClockTimeTest, Arithmetic) {
    CClock_Time time;
    EXPECT_EQ(time.SetDifference(5, 9), 4);
    EXPECT_EQ(time.SetDifference(9, 5), 4);
    EXPECT_EQ(time.SetDifference(7, 7), 0);
    EXPECT_EQ(time.GetTime(), 0);
    EXPECT_EQ(time.SetSum(40, 2), 42);

    time.SetFromTimeval(1000000000, 250000);
    EXPECT_EQ(time.GetTime(), 1000000000250000);
    time.SetFromTimeval(-1, 0);
    EXPECT_EQ(time.GetTime(), -1000000);

    time.SetTime(0x89abcdefu, 0x01234567u);
    EXPECT_EQ(time.GetTime(), 0x0123456789abcdefLL);
    EXPECT_EQ(CClock_Time(0u, 1u).GetTime(), 0x100000000LL);

    CClock_Time a = At(0xffffffffLL);
    a.Add(At(1));
    EXPECT_EQ(a.GetTime(), 0x100000000LL);
    a.Subtract(At(2));
    EXPECT_EQ(a.GetTime(), 0xfffffffeLL);

    a.SetAbsolute(-15);
    EXPECT_EQ(a.GetTime(), 15);
    a.SetAbsolute(INT64_MIN); // no overflow trap; the value stays as it wraps
    EXPECT_EQ(a.GetTime(), INT64_MIN);

    int64_t ms = 0;
    EXPECT_EQ(At(90061000001).GetMilliseconds(ms), 90061000);
    EXPECT_EQ(ms, 90061000);
    int32_t seconds = 0, micro = 0;
    At(1000000000250000).GetSecondsAndMicroseconds(seconds, micro);
    EXPECT_EQ(seconds, 1000000000);
    EXPECT_EQ(micro, 250000);
    EXPECT_LT(At(1), At(2));
    EXPECT_EQ(At(3), At(3));
}

TEST_F(ClockTimeTest, TextForms) {
    // 2001-09-09 01:46:40.250001 UTC
    CClock_Time stamp = At(1000000000250001);
    CClock_Time duration = At(90061000001); // 25 h 1 min 1 s and 1 us
    struct Case {
        std::string text;
        const char* expected;
    } cases[] = {
        {stamp.FormatCompact(), "09092001014640250"},
        {stamp.FormatDateTime(), "09/09/2001 01:46:40.250"},
        {stamp.FormatTimeOfDay(), "01:46:40.250001"},
        {stamp.FormatTimeOfDayShort(), "01:46:40.25"},
        {stamp.FormatMicroseconds(), "1000000000250001"},
        {duration.FormatDuration(), "25:01:01.000001"},
        {duration.FormatSpanSeconds(), "01:01:01"},
        {duration.FormatSpan(), "01:01:01.000001"},
        {At(7250000).FormatSpan(), "00:00:07.250000"},
        {At(12500000).FormatSpan(), "00:00:12.500000"},
        {At(8500000).FormatTimeOfDayShort(), "00:00:08.50"},
        {At(9999000).FormatTimeOfDayShort(), "00:00:10.00"},
        {At(0).FormatDuration(), "00:00:00.000000"},
        {At(360000000000000).FormatDuration(), "100000:00:00.000000"},
        {At(INT64_MAX).FormatDuration(), "2562047788:00:54.775807"},
        {At(-5).FormatMicroseconds(), "-5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);

    UseZone("EST5");
    EXPECT_EQ(stamp.FormatDateTime(), "09/08/2001 20:46:40.250");
    ClockSystemTime local;
    ASSERT_TRUE(stamp.GetSystemTime(local));
    EXPECT_EQ(local.hour, 20);
    EXPECT_EQ(local.dayOfWeek, 6);
    EXPECT_EQ(local.milliseconds, 250);
}

TEST_F(ClockTimeTest, BuffersAreNeverOverrun) {
    CClock_Time stamp = At(1000000000250001);
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(stamp.FormatDateTime(buffer, 8), buffer);
    EXPECT_STREQ(buffer, "09/09/2");
    EXPECT_EQ(buffer[8], '#');
    EXPECT_EQ(stamp.FormatDuration(nullptr, 0), nullptr);
    char one[1] = {'#'};
    stamp.FormatSpan(one, 1);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(ClockTimeTest, ExtremeValuesStillFormat) {
    for (int64_t value : {INT64_MIN, INT64_MAX, int64_t{-1}, int64_t{-999999}}) {
        CClock_Time time = At(value);
        // Nothing to compare; these must merely come back as terminated text.
        EXPECT_FALSE(time.FormatDateTime().empty());
        EXPECT_FALSE(time.FormatCompact().empty());
        EXPECT_FALSE(time.FormatTimeOfDay().empty());
        EXPECT_FALSE(time.FormatSpan().empty());
        EXPECT_FALSE(time.FormatSpanSeconds().empty());
        EXPECT_FALSE(time.FormatDuration().empty());
    }
}

TEST(TimePiece, StopWithoutStartRecordsAnEmptyLap) {
    CTimePiece piece;
    EXPECT_EQ(piece.GetFirstLap(), nullptr);
    piece.Stop("no start");
    ASSERT_NE(piece.GetFirstLap(), nullptr);
    EXPECT_EQ(piece.GetFirstLap()->startCount, 0);
    EXPECT_EQ(piece.GetFirstLap()->label, "no start");
    EXPECT_EQ(piece.GetFirstLap()->GetElapsedMicroseconds(), 0);
}

TEST(TimePiece, TwoStopsShareTheStart) {
    CTimePiece piece;
    piece.Start();
    piece.Stop(nullptr);
    piece.Stop("second");
    ASSERT_EQ(piece.GetLaps().size(), 2u);
    const CTimeLap& first = piece.GetLaps()[0];
    const CTimeLap& second = piece.GetLaps()[1];
    EXPECT_EQ(first.startCount, second.startCount);
    EXPECT_EQ(first.label, "");
    EXPECT_EQ(second.label, "second");
    EXPECT_GE(second.stopCount, first.stopCount);
    EXPECT_GE(second.GetElapsedMicroseconds(), first.GetElapsedMicroseconds());
    EXPECT_GT(first.startTime, 0);
}

TEST(TimePiece, ElapsedFromCounts) {
    int64_t frequency = CTimePiece::CounterFrequency();
    CTimeLap lap;
    lap.startCount = 1;
    lap.stopCount = 1 + 3 * frequency / 2;
    EXPECT_EQ(lap.GetElapsedMicroseconds(), 1500000);
    lap.stopCount = 1;
    EXPECT_EQ(lap.GetElapsedMicroseconds(), 0);
}

TEST(TimePiece, ElapsedAndDateTexts) {
    int64_t us = 90061000001; // 25:01:01.000001
    EXPECT_EQ(CTimePiece::FormatElapsed(us, 0, ":"), "90061000001");
    EXPECT_EQ(CTimePiece::FormatElapsed(us, 1, ":"), "90061000");
    EXPECT_EQ(CTimePiece::FormatElapsed(us, 2, ":"), "25:01:01:000001");
    EXPECT_EQ(CTimePiece::FormatElapsed(us + 234000, 3, "-"), "25-01-01-234");
    EXPECT_EQ(CTimePiece::FormatElapsed(us, 4, ":"), "");
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(CTimePiece::FormatDate(1000000000, 2, ":"), "09-09-2001 01:46:40");
    EXPECT_EQ(CTimePiece::FormatDate(1000000000, 3, ""), "09-09-2001 014640");
    EXPECT_EQ(CTimePiece::FormatDate(1000000000, 1, ":"), "");
}

} // namespace
