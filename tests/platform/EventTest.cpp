#include "platform/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(EventTest, ManualResetStaysSetUntilReset) {
    Event event(Event::Mode::ManualReset);
    EXPECT_FALSE(event.Wait(0ms));
    event.Set();
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_TRUE(event.Wait(0ms));
    event.Wait();
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(10ms));
}

TEST(EventTest, AutoResetLetsOneWaitThroughPerSet) {
    Event event(Event::Mode::AutoReset, true);
    EXPECT_TRUE(event.IsSet()); // looking does not consume
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_FALSE(event.Wait(0ms));
    event.Set();
    event.Set(); // not counted twice
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_FALSE(event.Wait(0ms));
}

TEST(EventTest, SetWakesWaiterOnAnotherThread) {
    Event event;
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(10s));
    setter.join();
}

TEST(EventTest, AutoResetReleasesExactlyOneOfSeveralWaiters) {
    Event event(Event::Mode::AutoReset);
    Event done(Event::Mode::ManualReset);
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(10s))
                ++through;
            done.Set();
        });
    }
    event.Set();
    ASSERT_TRUE(done.Wait(10s));
    std::this_thread::sleep_for(50ms); // give a wrongly woken second waiter its chance
    EXPECT_EQ(through.load(), 1);
    for (int i = 0; i < 10000 && through < 3; ++i) {
        event.Set();
        std::this_thread::sleep_for(1ms);
    }
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(through.load(), 3);
}

TEST(EventTest, WaitAnyPrefersTheLowestIndexAndConsumesOnlyIt) {
    Event stop(Event::Mode::AutoReset, true);
    Event data(Event::Mode::AutoReset, true);
    EXPECT_EQ(Event::WaitAny({&stop, &data}, 0ms), 0);
    EXPECT_TRUE(data.IsSet());
    EXPECT_EQ(Event::WaitAny({&stop, &data}, 0ms), 1);
    EXPECT_EQ(Event::WaitAny({&stop, &data}, 10ms), Event::kTimedOut);
}

TEST(EventTest, WaitAnyWakesOnAnyEventSetLater) {
    Event first;
    Event second;
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        second.Set();
    });
    EXPECT_EQ(Event::WaitAny({&first, &second}, 10s), 1);
    setter.join();
    EXPECT_EQ(Event::WaitAny({&first, &second}), 1); // manual reset: still set
}

TEST(EventTest, WaitAnyOnSharedAutoEventHandsEachSetToOneWaiter) {
    Event work(Event::Mode::AutoReset);
    Event stop;
    std::atomic<int> taken{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            while (Event::WaitAny({&stop, &work}) == 1)
                ++taken;
        });
    }
    for (int i = 0; i < 200; ++i) {
        work.Set();
        while (work.IsSet())
            std::this_thread::yield();
    }
    stop.Set();
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(taken.load(), 200);
}

} // namespace
