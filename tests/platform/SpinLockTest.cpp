#include "platform/SpinLock.h"
#include "tests/kit/LockElsewhere.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(SpinLockTest, AHeldLockRefusesOthersAndBoundsTheirWait) {
    SpinLock lock;
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock()); // not recursive
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(TakenElsewhere(lock, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 30ms);
    lock.unlock();
    EXPECT_TRUE(TakenElsewhere(lock, 0ms));
    {
        std::unique_lock held(lock, 10ms);
        EXPECT_TRUE(held.owns_lock());
    }
    EXPECT_TRUE(TakenElsewhere(lock, 0ms));
}

// A waiter past its spins and yields sleeps in steps; it still takes the lock once the holder,
// which kept it far longer than a step, gives it back.
TEST(SpinLockTest, AWaiterTakesTheLockOnceALongHolderGivesItBack) {
    SpinLock lock;
    lock.lock();
    std::promise<void> waiting;
    auto taken = std::async(std::launch::async, [&] {
        waiting.set_value();
        lock.lock();
        lock.unlock();
        return true;
    });
    waiting.get_future().wait();
    std::this_thread::sleep_for(20ms);
    lock.unlock();
    EXPECT_TRUE(taken.get());
}

TEST(SpinLockTest, KeepsOutEveryOtherThreadWhileHeld) {
    SpinLock lock;
    int64_t counted = 0; // guarded by lock
    constexpr int kThreads = 4;
    constexpr int kSteps = 100000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kSteps; ++i) {
                std::lock_guard held(lock);
                ++counted;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counted, int64_t{kThreads} * kSteps);
}

} // namespace
