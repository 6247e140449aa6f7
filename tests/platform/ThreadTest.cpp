#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The usual shape of a worker: announce the start, work until told to stop.
int OrderlyWorker(ThreadControl& control) {
    control.start.Set();
    control.stop.Wait();
    return 0;
}

TEST(ThreadTest, StartWaitsForTheStartEventAndStopForTheEnd) {
    Thread thread;
    ASSERT_TRUE(thread.Start("Worker", ThreadPriority::Normal, [](ThreadControl& control) {
        control.start.Set();
        control.stop.Wait();
        return 7;
    }));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.ExitCode().has_value());
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.ExitCode(), 7);
    EXPECT_TRUE(thread.Control()->complete.IsSet());
}

TEST(ThreadTest, ThreadThatNeverSignalsItsStartFailsTheStart) {
    Thread thread;
    Event entered;
    EXPECT_FALSE(thread.Start(
        "Silent", ThreadPriority::Normal,
        [&](ThreadControl& control) {
            entered.Set();
            control.stop.Wait(); // never sets start
            return 3;
        },
        30ms));
    EXPECT_TRUE(entered.Wait(10s));
    // The failed start asked the thread to stop, so it ends by itself.
    EXPECT_TRUE(thread.WaitForComplete(10s));
    EXPECT_EQ(thread.ExitCode(), 3);
}

// A procedure that gives up before its start (a capture adapter that cannot be opened) fails
// the start as soon as it returns, not at the end of the start time-out.
TEST(ThreadTest, ThreadThatEndsBeforeItsStartFailsTheStartAtOnce) {
    Thread thread;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(thread.Start(
        "GivesUp", ThreadPriority::Normal, [](ThreadControl&) { return 5; }, 1h));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10min);
    EXPECT_TRUE(thread.WaitForComplete(10s));
    EXPECT_EQ(thread.ExitCode(), 5);
    // A start set just before the end still counts.
    EXPECT_TRUE(thread.Start("Brief", ThreadPriority::Normal, [](ThreadControl& control) {
        control.start.Set();
        return 6;
    }));
}

TEST(ThreadTest, StopTimesOutOnAThreadThatIgnoresItAndLeavesItRunning) {
    Thread thread;
    Event release;
    ASSERT_TRUE(thread.Start("Stubborn", ThreadPriority::Normal, [&](ThreadControl& control) {
        control.start.Set();
        release.Wait();
        return 0;
    }));
    EXPECT_FALSE(thread.Stop(20ms));
    EXPECT_TRUE(thread.IsRunning());
    release.Set();
    EXPECT_TRUE(thread.WaitForComplete(10s));
    EXPECT_EQ(thread.ExitCode(), 0);
}

TEST(ThreadTest, NameIsVisibleAndCutToFifteenCharacters) {
    struct Case {
        const char* name;
        const char* seen;
    };
    for (const Case& c :
         {Case{"QueueWriter", "QueueWriter"}, Case{"Packet_Analyzer_Thread", "Packet_Analyzer"}}) {
        Thread thread;
        std::string seen;
        std::string procSeen;
        ASSERT_TRUE(thread.Start(c.name, ThreadPriority::Normal, [&](ThreadControl& control) {
            seen = CurrentThreadName();
            std::string comm = "/proc/self/task/" + std::to_string(gettid()) + "/comm";
            if (FILE* file = std::fopen(comm.c_str(), "r")) {
                char line[64] = {};
                if (std::fgets(line, sizeof line, file))
                    procSeen = line;
                std::fclose(file);
            }
            return OrderlyWorker(control);
        }));
        ASSERT_TRUE(thread.Stop());
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(procSeen, std::string(c.seen) + "\n");
        EXPECT_EQ(thread.Name(), c.name);
    }
}

TEST(ThreadTest, PriorityIsBestEffortAndNeverFailsTheStart) {
    Thread below;
    int nice = 0;
    ASSERT_TRUE(below.Start("Below", ThreadPriority::BelowNormal, [&](ThreadControl& control) {
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        return OrderlyWorker(control);
    }));
    EXPECT_TRUE(below.Stop());
    EXPECT_GT(nice, 0); // lowering the priority needs no privilege

    Thread above; // raising it may be refused; the thread runs all the same
    ASSERT_TRUE(above.Start("Above", ThreadPriority::AboveNormal, OrderlyWorker));
    above.SetPriority(ThreadPriority::Normal);
    EXPECT_TRUE(above.Stop());
}

TEST(ThreadTest, CanRunAgainAfterItEnded) {
    Thread thread;
    ASSERT_TRUE(thread.Start("First", ThreadPriority::Normal, OrderlyWorker));
    EXPECT_FALSE(thread.Start("Second", ThreadPriority::Normal, OrderlyWorker)); // still running
    ASSERT_TRUE(thread.Stop());
    ASSERT_TRUE(thread.Start("Second", ThreadPriority::Normal, OrderlyWorker));
    EXPECT_FALSE(thread.Control()->stop.IsSet()); // a fresh control record
    EXPECT_TRUE(thread.Stop());
}

TEST(ThreadTest, DestructorStopsARunningThread) {
    Event ended;
    {
        Thread thread;
        ASSERT_TRUE(thread.Start("Scoped", ThreadPriority::Normal, [&](ThreadControl& control) {
            int code = OrderlyWorker(control);
            ended.Set();
            return code;
        }));
    }
    EXPECT_TRUE(ended.IsSet());
}

TEST(ThreadTest, StopOfAThreadNeverStartedSucceeds) {
    Thread thread;
    EXPECT_TRUE(thread.Stop(0ms));
    EXPECT_EQ(thread.Control(), nullptr);
    EXPECT_FALSE(thread.Start("Empty", ThreadPriority::Normal, nullptr));
}

} // namespace
