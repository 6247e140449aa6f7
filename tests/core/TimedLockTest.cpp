#include "core/TimedLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Whatever the way the lock was taken, it is owned exactly when the mutex was: a free mutex at
// once, a held one when it is let go within the wait, never one held past it.
TEST(TimedLockTest, OwnsTheLockExactlyWhenTheMutexWasTaken) {
    std::timed_mutex mutex;
    {
        auto lock = LockOrWait(mutex, 1s);
        EXPECT_TRUE(lock.owns_lock());
        EXPECT_FALSE(mutex.try_lock());
    }
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();

    std::promise<void> taken;
    std::promise<void> release;
    std::thread holder([&] {
        std::lock_guard held(mutex);
        taken.set_value();
        release.get_future().wait();
    });
    taken.get_future().wait();
    EXPECT_FALSE(LockOrWait(mutex, 1ms).owns_lock());
    std::thread releaser([&] { release.set_value(); });
    {
        auto lock = LockOrWait(mutex, 60s);
        EXPECT_TRUE(lock.owns_lock());
    }
    releaser.join();
    holder.join();
}

} // namespace
