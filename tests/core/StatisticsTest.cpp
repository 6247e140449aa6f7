#include "core/Statistics.h"

#include "core/ActionItem.h"
#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"
#include "core/Queue.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// 2012-03-07 14:00:00 UTC.
constexpr int64_t kStart = 1331128800;

int64_t g_processed = 0;
int64_t Processed() {
    return g_processed;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

MemoryStatus FixedMemory() {
    MemoryStatus memory;
    memory.memoryLoad = 42;
    memory.totalPhysical = 8ull << 30;
    memory.freePhysical = 3ull << 30;
    memory.totalPaging = 12ull << 30;
    memory.freePaging = 5ull << 30;
    memory.totalVirtual = 1ull << 47;
    memory.freeVirtual = (1ull << 47) - (300ull << 20);
    memory.freeExtended = 0;
    return memory;
}

class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        ResetStatistics();
        g_processed = 0;
        g_AnalyzerRunning = false;
        g_ReplayMode = false;
        SetStatisticsFigureSource(StatisticsFigure::ProcessedPackets, Processed);
    }
    void TearDown() override {
        for (int i = 0; i < static_cast<int>(StatisticsFigure::kCount); ++i)
            SetStatisticsFigureSource(static_cast<StatisticsFigure>(i), nullptr);
        SetDataConnectionCountsSource(nullptr);
        g_AnalyzerRunning = false;
        g_ReplayMode = false;
        ResetStatistics();
    }

    std::vector<std::string> Dump(time_t now = kStart) {
        return StatisticsDumpLines(now, FixedMemory());
    }
};

TEST_F(StatisticsTest, DumpMatchesTheGoldenText) {
    g_SessionStartTime = kStart;
    g_SessionEndTime = kStart + 25 * 3600 + 61;
    g_AnalyzerRunning = true;
    g_ReplayMode = true;
    g_TotalCalls = 1234567;
    g_CallsCompleted = 1200000;
    g_TotalErrors = 17;
    g_TotalWarnings = 3;
    g_ActiveH323Calls = 2;
    g_TotalSipTimeouts = 4;
    g_AudioChannelsRtp = 10;
    g_VideoChannelsRtcp = 1;
    g_SnmpTrapsSent = 5;
    g_DiscardedPackets = 1000;
    g_LostPackets = 12;
    g_IPQueueMaximumSize = 40960;
    g_RecoveryAttempts = 2;
    g_MaxConcurrentCalls = 1500;
    g_MaxVoipBandwidth = 1234.567;
    g_MaxPacketRate = 98765.4;
    g_processed = 9876543210;
    SetStatisticsFigureSource(StatisticsFigure::ActiveVoipCalls, [] { return int64_t{12}; });
    SetStatisticsFigureSource(StatisticsFigure::WatchList, [] { return int64_t{3456}; });
    SetStatisticsFigureSource(StatisticsFigure::SnmpQueueSize, [] { return int64_t{7}; });
    SetStatisticsFigureSource(StatisticsFigure::ApoObjectsCurrent, [] { return int64_t{99}; });
    SetStatisticsFigureSource(StatisticsFigure::SipMessagesMalformed, [] { return int64_t{6}; });
    SetStatisticsFigureSource(StatisticsFigure::SipParseErrors, [] { return int64_t{1234}; });
    SetStatisticsFigureSource(StatisticsFigure::SipMessagesOversized, [] { return int64_t{1}; });
    SetDataConnectionCountsSource([](std::vector<std::string>& lines) {
        lines.push_back("**    5 Added To ActiveList List");
        lines.push_back("**    4 Removed From ActiveList List");
    });
    BumpCounter(InstanceCounter::AddressListsCreated, 4);
    BumpCounter(InstanceCounter::ApoObjectsCreated, 1001);
    BumpCounter(InstanceCounter::PeerDatasDeleted, 2);

    const auto golden = testkit::TestData("core/statistics-dump.txt");
    if (std::getenv("VANTORA_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden, std::ios::binary) << Joined(Dump());
    const std::string expected = testkit::ReadFile(golden);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Joined(Dump()), expected);
}

TEST_F(StatisticsTest, AfterAResetEverythingIsZeroOrNotCounted) {
    BumpCounter(InstanceCounter::MetricsCreated, 3);
    g_TotalCalls = 5;
    g_MaxVoipBandwidth = 3.5;
    g_SessionStartTime = kStart;
    ResetStatistics();

    const auto lines = Dump(100);
    EXPECT_TRUE(HasLine(lines, "**    Session Started:  Thu Jan  1 00:00:00 1970"));
    EXPECT_TRUE(HasLine(lines, "**    Session Duration: 00:01:40"));
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("**    Session Ended:");
    }));
    for (const char* line :
         {"**    Total Packets: N/C", "**    Processed:     N/C", "**    Discarded:     N/C",
          "**    Lost:          N/C", "**    Highest concurrent calls: N/C",
          "**    Highest bandwidth:        N/C", "**    Highest packet rate:      N/C"})
        EXPECT_TRUE(HasLine(lines, line)) << line;

    auto counters = std::find(lines.begin(), lines.end(), "** Counters  **");
    ASSERT_NE(counters, lines.end());
    auto memory = std::find(counters, lines.end(), "** Memory **");
    EXPECT_EQ(memory - counters - 1, static_cast<long>(kInstanceCounterCount) + 1);
    for (auto line = counters + 1; line != memory; ++line)
        EXPECT_TRUE(line->starts_with("**    0 ")) << *line;
}

TEST_F(StatisticsTest, HighWaterMarksNeedAHundredProcessedFrames) {
    g_MaxConcurrentCalls = 7;
    struct Case {
        int64_t processed;
        const char* callsLine;
    };
    const Case cases[] = {
        {0, "**    Highest concurrent calls: N/C"},
        {99, "**    Highest concurrent calls: N/C"},
        {100, "**    Highest concurrent calls: 7"},
    };
    for (const Case& c : cases) {
        g_processed = c.processed;
        EXPECT_TRUE(HasLine(Dump(), c.callsLine)) << c.processed;
    }
    g_processed = 99;
    EXPECT_TRUE(HasLine(Dump(), "**    Total Packets: 99"));
}

TEST_F(StatisticsTest, SessionDurationForms) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00:00"},        {59 * 60, "00:59:00"},      {86399, "23:59:59"},
        {86400, "1d 00:00:00"}, {25 * 3600, "1d 01:00:00"}, {400 * 86400 + 5, "400d 00:00:05"},
        {-30, "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSessionDuration(c.seconds), c.text) << c.seconds;
}

TEST_F(StatisticsTest, IPQueueStatusFollowsTheRunState) {
    struct Case {
        bool running;
        bool recovery;
        bool replay;
        const char* line;
    };
    const Case cases[] = {
        {false, true, true, "**    IP Queue Status:        Stopped"},
        {true, true, true, "**    IP Queue Status:        Recovery"},
        {true, false, true, "**    IP Queue Status:        Replaying"},
        {true, false, false, "**    IP Queue Status:        Online"},
    };
    for (const Case& c : cases) {
        g_AnalyzerRunning = c.running;
        g_InputQueueRecovery = c.recovery;
        g_ReplayMode = c.replay;
        EXPECT_TRUE(HasLine(Dump(), c.line)) << c.line;
    }
}

TEST_F(StatisticsTest, QueueSizesComeFromTheQueues) {
    ASSERT_TRUE(g_IPQueue.Put(std::make_unique<CQueued_Object>()));
    ASSERT_TRUE(g_ActionQueue.Put(std::make_unique<CActionItem>(0, nullptr)));
    ASSERT_TRUE(g_ActionQueue.Put(std::make_unique<CActionItem>(0, nullptr)));
    const auto lines = Dump();
    g_IPQueue.Flush();
    g_ActionQueue.Flush();
    EXPECT_TRUE(HasLine(lines, "**    Current Size:           1"));
    EXPECT_TRUE(HasLine(lines, "**    Action Queue Size:      2"));
}

TEST_F(StatisticsTest, ResetRunsTheOwnersHooksAndLeavesFiguresAlone) {
    static int resets = 0;
    resets = 0;
    auto hook = [] { ++resets; };
    AddStatisticsResetHook(hook);
    g_processed = 500;
    ResetStatistics();
    RemoveStatisticsResetHook(hook);
    ResetStatistics();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(ReadStatisticsFigure(StatisticsFigure::ProcessedPackets), 500);
}

TEST_F(StatisticsTest, HighWaterMarkOnlyRises) {
    std::atomic<int32_t> mark{5};
    RaiseHighWaterMark(mark, 3);
    EXPECT_EQ(mark.load(), 5);
    RaiseHighWaterMark(mark, 9);
    EXPECT_EQ(mark.load(), 9);
}

TEST_F(StatisticsTest, ClockTimesAreCounted) {
    const int64_t created = ReadCounter(InstanceCounter::ClockTimesCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::ClockTimesDeleted);
    {
        CClock_Time a;
        CClock_Time b(a);
        CClock_Time c(1, 2);
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::ClockTimesCreated) - created, 3);
    EXPECT_EQ(ReadCounter(InstanceCounter::ClockTimesDeleted) - deleted, 3);
}

TEST_F(StatisticsTest, MemoryLinesUseKilobytesDecimalThenHex) {
    MemoryStatus memory;
    memory.memoryLoad = 7;
    memory.totalPhysical = 1023;
    memory.freePhysical = 2048;
    memory.totalPaging = 1234567 * 1024ull;
    memory.freePaging = 0;
    memory.totalVirtual = 0x7fff0000ull * 1024;
    memory.freeVirtual = 0x10 * 1024;
    memory.freeExtended = 0;
    const std::vector<std::string> expected = {
        "** Memory **",
        "**   7 percent of memory is in use.",
        "**   There are       0 total Kbytes of physical memory.",
        "**   There are       2 free Kbytes of physical memory.",
        "**   There are 1234567 total Kbytes of paging file.",
        "**   There are       0 free Kbytes of paging file.",
        "**   There are 7fff0000 total Kbytes of virtual memory.",
        "**   There are      10 free Kbytes of virtual memory.",
        "**   There are       0 free Kbytes of extended memory.",
    };
    EXPECT_EQ(MemoryStatusLines(memory), expected);
}

TEST_F(StatisticsTest, MemInfoIsParsed) {
    const std::string text = "MemTotal:        1000 kB\n"
                             "MemFree:          100 kB\n"
                             "MemAvailable:     250 kB\n"
                             "CommitLimit:     1500 kB\n"
                             "Committed_AS:    2000 kB\n";
    MemoryStatus status;
    ASSERT_TRUE(ParseMemInfo(text, status));
    EXPECT_EQ(status.totalPhysical, 1000u * 1024);
    EXPECT_EQ(status.freePhysical, 250u * 1024);
    EXPECT_EQ(status.memoryLoad, 75u);
    EXPECT_EQ(status.totalPaging, 1500u * 1024);
    EXPECT_EQ(status.freePaging, 0u) << "over-commit leaves nothing free";

    EXPECT_FALSE(ParseMemInfo("", status));
    EXPECT_FALSE(ParseMemInfo("MemTotal: 0 kB\n", status));
    EXPECT_FALSE(ParseMemInfo("MemTotal: junk\n", status));
}

TEST_F(StatisticsTest, ThisMachinesMemoryIsRead) {
    MemoryStatus status;
    ASSERT_TRUE(ReadMemoryStatus(status));
    EXPECT_GT(status.totalPhysical, 0u);
    EXPECT_LE(status.freePhysical, status.totalPhysical);
    EXPECT_LE(status.memoryLoad, 100u);
    EXPECT_GT(status.freeVirtual, 0u);
}

TEST_F(StatisticsTest, DumpGoesToTheLogWhateverItsLevel) {
    testkit::ScopedLogCapture log(LOG_NONE);
    DumpStatistics();
    const auto texts = log.Texts();
    const auto lines = Dump();
    ASSERT_EQ(texts.size(), lines.size());
    EXPECT_EQ(texts.front(), "");
    // The memory figures differ from run to run; everything before them is the same text.
    auto memory = std::find(lines.begin(), lines.end(), "** Memory **") - lines.begin();
    for (long i = 0; i < memory; ++i) {
        if (!lines[i].starts_with("**    Session Duration:")) {
            EXPECT_EQ(texts[i], lines[i]);
        }
    }
    EXPECT_EQ(texts.back(), "***************************************************************");
}

} // namespace
