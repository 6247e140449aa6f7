#include "core/LimitRefusals.h"

#include "core/Configuration.h"
#include "core/Statistics.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace {

class LimitRefusalsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLimitRefusals(); }
    void TearDown() override {
        ResetLimitRefusals();
        Configuration.SetDefaults();
        Configuration.SetReplayMode(false);
    }

    testkit::ScopedLogCapture log{LOG_WARNING};
};

TEST_F(LimitRefusalsTest, EachObjectCountsOnceAndEachLimitLogsOncePerRun) {
    // A refused call's retransmitted INVITEs and a refused stream's every packet meet the limit
    // again; they are the same object.
    for (int i = 0; i < 3; ++i) {
        CountLimitRefusal(RefusingLimit::Calls, 1, "a@host");
        CountLimitRefusal(RefusingLimit::RogueStreams, 2, "10.0.0.1", 5000, "10.0.0.2", 6000);
    }
    CountLimitRefusal(RefusingLimit::Calls, 1, "b@host");
    CountLimitRefusal(RefusingLimit::RogueStreams, 2, "10.0.0.1", 5002, "10.0.0.2", 6000);
    // The same two ends the other way round are another stream.
    CountLimitRefusal(RefusingLimit::RogueStreams, 2, "10.0.0.2", 6000, "10.0.0.1", 5000);

    EXPECT_EQ(LimitRefusals(RefusingLimit::Calls), 2);
    EXPECT_EQ(LimitRefusals(RefusingLimit::Registrations), 0);
    EXPECT_EQ(LimitRefusals(RefusingLimit::RogueStreams), 3);
    EXPECT_EQ(log.Count("Maximum Calls (1) reached"), 1);
    EXPECT_EQ(log.Count("Maximum Registrations"), 0);
    EXPECT_EQ(log.Count("Rogue stream limit (2) reached"), 1);
}

TEST_F(LimitRefusalsTest, ANewRunCountsAndLogsAfresh) {
    CountLimitRefusal(RefusingLimit::Registrations, 1, "sip:1@host");
    ResetStatistics();
    EXPECT_EQ(LimitRefusals(RefusingLimit::Registrations), 0);

    CountLimitRefusal(RefusingLimit::Registrations, 1, "sip:1@host");
    EXPECT_EQ(LimitRefusals(RefusingLimit::Registrations), 1);
    EXPECT_EQ(log.Count("Maximum Registrations (1) reached"), 2);
}

TEST_F(LimitRefusalsTest, TheDumpShowsTheRefusals) {
    CountLimitRefusal(RefusingLimit::Calls, 1, "a@host");
    CountLimitRefusal(RefusingLimit::Registrations, 1, "sip:1@host");
    CountLimitRefusal(RefusingLimit::Registrations, 1, "sip:2@host");
    const auto lines = StatisticsDumpLines(std::time(nullptr), MemoryStatus{});
    for (const char* line : {"**    1 Calls Refused (Maximum Calls)",
                             "**    2 Registrations Refused (Maximum Registrations)",
                             "**    0 Rogue Streams Refused (Rogue Stream Limit)"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// Each limit and what a replay makes of it: a file is finite, so a replay follows everything.
struct LimitCase {
    bool replaying;
    int calls;
    int registrations;
    int rogueStreams;
};

TEST_F(LimitRefusalsTest, AReplayLiftsEveryLimitAlike) {
    Configuration.SetMaxCalls(3);
    Configuration.SetMaxRegistrations(4);
    Configuration.SetMaxRogueStreams(6);
    const LimitCase cases[] = {
        {false, 3, 4, 6},
        {true, CConfiguration::kReplayMaxCalls, CConfiguration::kReplayMaxCalls,
         2 * CConfiguration::kReplayMaxCalls},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.replaying ? "replay" : "live");
        Configuration.SetReplayMode(c.replaying);
        EXPECT_EQ(Configuration.GetMaxCalls(), c.calls);
        EXPECT_EQ(Configuration.GetMaxRegistrations(), c.registrations);
        EXPECT_EQ(Configuration.GetMaxRogueStreams(), c.rogueStreams);
        // The options themselves are untouched, so that a save after a replay keeps them.
        EXPECT_EQ(Configuration.GetMaxCallsSetting(), 3);
        EXPECT_EQ(Configuration.GetMaxRegistrationsSetting(), 4);
    }
}

} // namespace
