#include "platform/ThreadIDs.h"

#include "platform/Event.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::uint32_t CurrentThreadId() {
    return static_cast<std::uint32_t>(gettid());
}

TEST(ThreadIDsTest, LookupGivesTheRegisteredNameOrNotFound) {
    auto registry = std::make_unique<CThreadIDs>();
    EXPECT_STREQ(registry->Lookup(1234), "<not found>");
    EXPECT_TRUE(registry->Add(1234, "IPThread"));
    EXPECT_TRUE(registry->Add(99, "Packet_Analyzer"));
    EXPECT_TRUE(registry->Add(100, "Packet_Analyzer"));
    EXPECT_STREQ(registry->Lookup(1234), "IPThread");
    EXPECT_STREQ(registry->Lookup(99), "Packet_Analyzer");
    EXPECT_STREQ(registry->Lookup(100), "Packet_Analyzer");
    EXPECT_STREQ(registry->Lookup(1235), "<not found>");
    // No thread has id 0.
    EXPECT_FALSE(registry->Add(0, "Nobody"));
    EXPECT_STREQ(registry->Lookup(0), "<not found>");
}

TEST(ThreadIDsTest, TheFirstNameOfAThreadHolds) {
    auto registry = std::make_unique<CThreadIDs>();
    EXPECT_TRUE(registry->Add(7, "Vantora Application"));
    EXPECT_TRUE(registry->Add(7, "Renamed"));
    EXPECT_STREQ(registry->Lookup(7), "Vantora Application");
}

TEST(ThreadIDsTest, AnEndedThreadsIdReusedByTheKernelGetsTheNewName) {
    auto registry = std::make_unique<CThreadIDs>();
    ASSERT_TRUE(registry->Add(7, "Replay"));
    ASSERT_TRUE(registry->Add(8, "Import"));
    registry->Remove(7);
    EXPECT_STREQ(registry->Lookup(7), "<not found>");
    EXPECT_STREQ(registry->Lookup(8), "Import");
    ASSERT_TRUE(registry->Add(7, "SNMPThread"));
    EXPECT_STREQ(registry->Lookup(7), "SNMPThread");
    registry->Remove(12345); // never registered: nothing happens
    EXPECT_STREQ(registry->Lookup(8), "Import");
}

TEST(ThreadIDsTest, NamesAreCutToFitAndAtAZeroByte) {
    auto registry = std::make_unique<CThreadIDs>();
    std::string longName(100, 'n');
    ASSERT_TRUE(registry->Add(1, longName));
    EXPECT_EQ(std::string(registry->Lookup(1)), longName.substr(0, CThreadIDs::kMaxNameLength));
    ASSERT_TRUE(registry->Add(2, std::string_view("Front\0Back", 10)));
    EXPECT_STREQ(registry->Lookup(2), "Front");
    ASSERT_TRUE(registry->Add(3, ""));
    EXPECT_STREQ(registry->Lookup(3), "");
}

TEST(ThreadIDsTest, FullTablesRefuseAndEndedThreadsMakeRoom) {
    auto registry = std::make_unique<CThreadIDs>();
    for (std::uint32_t id = 1; id <= CThreadIDs::kMaxEntries; ++id)
        ASSERT_TRUE(registry->Add(id, "Worker")) << id;
    EXPECT_FALSE(registry->Add(100000, "Worker"));
    EXPECT_STREQ(registry->Lookup(100000), "<not found>");
    registry->Remove(17);
    EXPECT_TRUE(registry->Add(100000, "Worker"));
    EXPECT_STREQ(registry->Lookup(100000), "Worker");
    EXPECT_STREQ(registry->Lookup(CThreadIDs::kMaxEntries), "Worker");

    auto names = std::make_unique<CThreadIDs>();
    for (std::uint32_t id = 1; id <= CThreadIDs::kMaxNames; ++id)
        ASSERT_TRUE(names->Add(id, "Name " + std::to_string(id)));
    EXPECT_FALSE(names->Add(1000, "One name too many"));
    // A name already known needs no room of its own.
    EXPECT_TRUE(names->Add(1001, "Name 5"));
    EXPECT_STREQ(names->Lookup(1001), "Name 5");
}

// Capture threads start together: every one must find its own name, also while others come
// and go around it.
TEST(ThreadIDsTest, ThreadsRegisteringAtOnceEachKeepTheirName) {
    auto registry = std::make_unique<CThreadIDs>();
    constexpr int kThreads = 16;
    constexpr int kRounds = 300;
    std::atomic<int> ready{0};
    std::atomic<int> wrongLookups{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&, n] {
            std::string name = "Packet_Analyzer " + std::to_string(n);
            std::uint32_t self = CurrentThreadId();
            ++ready;
            while (ready < kThreads) {
            }
            ASSERT_TRUE(registry->Add(self, name));
            // Churn: short-lived entries of made-up threads appear and go around ours.
            for (int round = 0; round < kRounds; ++round) {
                std::uint32_t passing =
                    0x40000000u + static_cast<std::uint32_t>(n * kRounds + round);
                registry->Add(passing, "Replay");
                if (name != registry->Lookup(self))
                    ++wrongLookups;
                registry->Remove(passing);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongLookups, 0);
}

TEST(ThreadIDsTest, APlatformThreadIsNamedBeforeItsStartAndForgottenAfterItsEnd) {
    Thread thread;
    std::atomic<std::uint32_t> id{0};
    std::string nameInside;
    ASSERT_TRUE(
        thread.Start("Packet_Analyzer", ThreadPriority::Normal, [&](ThreadControl& control) {
            id = CurrentThreadId();
            nameInside = g_ThreadIDs.Lookup(id);
            control.start.Set();
            control.stop.Wait();
            return 0;
        }));
    EXPECT_EQ(nameInside, "Packet_Analyzer");
    EXPECT_STREQ(g_ThreadIDs.Lookup(id), "Packet_Analyzer");
    ASSERT_TRUE(thread.Stop());
    EXPECT_STREQ(g_ThreadIDs.Lookup(id), "<not found>");
}

TEST(ThreadIDsTest, ThreadRegistrationLastsForItsScope) {
    std::uint32_t self = CurrentThreadId();
    std::string inside;
    std::thread worker([&] {
        ThreadRegistration registration("Queue Writer");
        self = CurrentThreadId();
        inside = g_ThreadIDs.Lookup(self);
    });
    worker.join();
    EXPECT_EQ(inside, "Queue Writer");
    EXPECT_STREQ(g_ThreadIDs.Lookup(self), "<not found>");
}

} // namespace
