// The log's signal-safe line for the crash report: laid out as every other line, stamped with
// the same local time, filtered by the same level, and written to whatever file the log has
// open at the moment.
#include "core/Log.h"

#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Seconds since 1970 of a stamp "MM/DD/YYYY hh:mm:ss:mmm" read as if it were UTC; -1 when the
// text is no stamp.
long long StampSeconds(const std::string& line) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "%2d/%2d/%4d %2d:%2d:%2d:%3d%n", &month, &day, &year, &hour,
                    &minute, &second, &millisecond, &used) != 7 ||
        used != 23)
        return -1;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<long long>(timegm(&fields));
}

// Sets the local time zone for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

class LogCrashLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseLogFile();
        SetLogClockSource(nullptr);
        DiskWritesStopped = false;
    }
    void TearDown() override {
        CloseLogFile();
        DiskWritesStopped = false;
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    testkit::TempDir m_dir;
};

// Zones east and west of Greenwich and one off by half an hour: the date and hour must follow
// the zone as the log's ordinary lines do.
TEST_F(LogCrashLineTest, StampedWithTheLocalTimeOfTheOrdinaryLines) {
    for (const char* zone : {"UTC0", "IST-5:30", "HST10", "NZST-12"}) {
        ScopedTimeZone timeZone(zone);
        ASSERT_TRUE(OpenLogFile(Path("crash.log"), true, LOG_TRACE));
        LogError("ordinary");
        LogCrashLine(LOG_ERROR, "from the handler");
        CloseLogFile();

        std::vector<std::string> lines = testkit::ReadLines(Path("crash.log"));
        ASSERT_EQ(lines.size(), 2u) << zone;
        long long ordinary = StampSeconds(lines[0]);
        long long crash = StampSeconds(lines[1]);
        ASSERT_GE(ordinary, 0) << lines[0];
        ASSERT_GE(crash, 0) << lines[1];
        // Written moments apart: any zone error is a whole half hour or more.
        EXPECT_LE(crash - ordinary, 60) << zone << "\n" << lines[0] << "\n" << lines[1];
        EXPECT_GE(crash - ordinary, 0) << zone << "\n" << lines[0] << "\n" << lines[1];
        EXPECT_EQ(lines[0].substr(23, 16), lines[1].substr(23, 16));
    }
}

TEST_F(LogCrashLineTest, LaidOutAndFilteredAsEveryOtherLine) {
    ASSERT_TRUE(OpenLogFile(Path("crash.log"), true, LOG_WARNING));
    LogCrashLine(LOG_ERROR, "  Exception Code:     0xc0000005");
    LogCrashLine(LOG_CONTINUATION, "continues the error");
    LogCrashLine(LOG_INFO, "below the level");
    LogCrashLine(LOG_CONTINUATION, "continues a filtered line");
    LogCrashLine(LOG_OVERRIDE, "");
    LogCrashLine(LOG_WARNING, nullptr);
    LogCrashLine(42, "no such kind");
    SetLogLevel(LOG_NONE);
    LogCrashLine(LOG_ERROR, "filtered at level 6");
    LogCrashLine(LOG_OVERRIDE, "override at level 6");
    CloseLogFile();

    std::vector<std::string> lines = testkit::ReadLines(Path("crash.log"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(23), "  [Error  ] -->   Exception Code:     0xc0000005");
    EXPECT_EQ(lines[1], std::string(39, ' ') + "continues the error");
    EXPECT_EQ(lines[2].substr(23), std::string(12, ' ') + "--> ");
    EXPECT_EQ(lines[3].substr(23), "  [Warning] --> ");
    EXPECT_EQ(lines[4].substr(23), std::string(12, ' ') + "--> override at level 6");
    for (size_t i : {0u, 2u, 3u, 4u})
        EXPECT_GE(StampSeconds(lines[i]), 0) << lines[i];
}

TEST_F(LogCrashLineTest, NothingIsWrittenWithoutAnOpenLogOrWithDiskWritesStopped) {
    LogCrashLine(LOG_OVERRIDE, "no log yet");
    ASSERT_TRUE(OpenLogFile(Path("crash.log"), true, LOG_TRACE));
    DiskWritesStopped = true;
    LogCrashLine(LOG_OVERRIDE, "disk full");
    DiskWritesStopped = false;
    LogCrashLine(LOG_OVERRIDE, "written");
    CloseLogFile();
    LogCrashLine(LOG_OVERRIDE, "log closed");

    std::vector<std::string> lines = testkit::ReadLines(Path("crash.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(39), "written");
}

TEST_F(LogCrashLineTest, FollowsTheLogToItsNextFileAfterARollOver) {
    ASSERT_TRUE(OpenLogFile(Path("crash.log"), true, LOG_TRACE));
    SetLogConstraint(LOG_ROLL_SIZE, 1);
    std::string block(4000, 'x');
    for (int i = 0; i < 300; ++i)
        LogInfo("%s", block.c_str());
    std::string rolledTo = GetLogFileName();
    ASSERT_NE(rolledTo, Path("crash.log"));
    LogCrashLine(LOG_ERROR, "after the roll-over");
    CloseLogFile();

    EXPECT_EQ(testkit::ReadFile(Path("crash.log")).find("after the roll-over"), std::string::npos);
    std::vector<std::string> lines = testkit::ReadLines(rolledTo);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(39), "after the roll-over");
}

TEST_F(LogCrashLineTest, ALongTextIsCutButStillEndsItsLine) {
    ASSERT_TRUE(OpenLogFile(Path("crash.log"), true, LOG_TRACE));
    LogCrashLine(LOG_ERROR, std::string(10000, 'p').c_str());
    LogCrashLine(LOG_ERROR, "next");
    CloseLogFile();

    std::vector<std::string> lines = testkit::ReadLines(Path("crash.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 4094u);
    EXPECT_EQ(lines[0].substr(39), std::string(4094 - 39, 'p'));
    EXPECT_EQ(lines[1].substr(39), "next");
}

} // namespace
