#include "platform/TimerQueue.h"

#include "platform/Event.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// What the callbacks saw: which timer fired and the clock's time then, relative to the start.
class FiringLog {
public:
    explicit FiringLog(const TimerClock& clock) : m_clock(clock), m_start(clock.Now()) {}

    TimerQueue::Callback Note(int tag) {
        return [this, tag] {
            std::lock_guard lock(m_mutex);
            m_firings.push_back(
                {tag, std::chrono::duration_cast<milliseconds>(m_clock.Now() - m_start).count()});
        };
    }
    std::vector<std::pair<int, long long>> Firings() {
        std::lock_guard lock(m_mutex);
        return m_firings;
    }

private:
    const TimerClock& m_clock;
    TimerClock::TimePoint m_start;
    std::mutex m_mutex;
    std::vector<std::pair<int, long long>> m_firings;
};

using Firings = std::vector<std::pair<int, long long>>;

// A queue on a manual clock, and the record of what fired on it.
class ManualTimerTest : public testing::Test {
protected:
    ManualClock clock;
    TimerQueue queue{"Test", clock};
    FiringLog log{clock};
};

TEST_F(ManualTimerTest, OneShotFiresOnceAtItsDueTime) {
    ASSERT_NE(queue.CreateTimer(1000ms, 0ms, log.Note(1)), TimerQueue::kNoTimer);
    clock.Advance(999ms);
    EXPECT_EQ(log.Firings(), Firings{});
    clock.Advance(1ms);
    EXPECT_EQ(log.Firings(), (Firings{{1, 1000}}));
    clock.Advance(60s);
    EXPECT_EQ(log.Firings(), (Firings{{1, 1000}}));
    EXPECT_EQ(queue.TimerCount(), 0u);
}

TEST_F(ManualTimerTest, PeriodicFiresOncePerPeriodAtItsDueTimes) {
    queue.CreateTimer(1000ms, 500ms, log.Note(1));
    clock.Advance(2600ms);
    EXPECT_EQ(log.Firings(), (Firings{{1, 1000}, {1, 1500}, {1, 2000}, {1, 2500}}));
    EXPECT_EQ(queue.TimerCount(), 1u);
}

TEST_F(ManualTimerTest, TimersFireInDueOrderAndEqualOnesInCreationOrder) {
    queue.CreateTimer(300ms, 0ms, log.Note(1));
    queue.CreateTimer(100ms, 0ms, log.Note(2));
    queue.CreateTimer(300ms, 0ms, log.Note(3));
    queue.CreateTimer(200ms, 200ms, log.Note(4));
    clock.Advance(400ms);
    EXPECT_EQ(log.Firings(), (Firings{{2, 100}, {4, 200}, {1, 300}, {3, 300}, {4, 400}}));
}

TEST(TimerQueueTest, TimersOfSeveralQueuesOnOneClockInterleaveByDueTime) {
    ManualClock clock;
    TimerQueue first("First", clock);
    TimerQueue second("Second", clock);
    FiringLog log(clock);
    first.CreateTimer(100ms, 200ms, log.Note(1));
    second.CreateTimer(200ms, 200ms, log.Note(2));
    clock.Advance(500ms);
    EXPECT_EQ(log.Firings(), (Firings{{1, 100}, {2, 200}, {1, 300}, {2, 400}, {1, 500}}));
}

TEST_F(ManualTimerTest, CancelledTimerNeverFires) {
    TimerQueue::TimerId once = queue.CreateTimer(100ms, 0ms, log.Note(1));
    TimerQueue::TimerId periodic = queue.CreateTimer(50ms, 50ms, log.Note(2));
    clock.Advance(60ms);
    EXPECT_TRUE(queue.Cancel(once));
    EXPECT_TRUE(queue.CancelNoWait(periodic));
    EXPECT_FALSE(queue.Cancel(once));
    EXPECT_FALSE(queue.Cancel(12345));
    clock.Advance(1s);
    EXPECT_EQ(log.Firings(), (Firings{{2, 50}}));
    EXPECT_EQ(queue.TimerCount(), 0u);
}

TEST_F(ManualTimerTest, FiredOneShotIsGone) {
    TimerQueue::TimerId id = queue.CreateTimer(10ms, 0ms, [] {});
    clock.Advance(10ms);
    EXPECT_FALSE(queue.Cancel(id));
}

TEST_F(ManualTimerTest, CallbackMayCancelItselfAndOthersWithoutDeadlock) {
    std::atomic<int> selfFirings{0};
    std::atomic<int> otherFirings{0};
    TimerQueue::TimerId other = queue.CreateTimer(500ms, 0ms, [&] { ++otherFirings; });
    TimerQueue::TimerId self = 0;
    std::atomic<bool> cancelledSelf{false};
    std::atomic<bool> cancelledOther{false};
    self = queue.CreateTimer(100ms, 100ms, [&] {
        ++selfFirings;
        cancelledSelf = queue.Cancel(self); // waits for a running callback: not for its own
        cancelledOther = queue.Cancel(other);
    });
    clock.Advance(1s);
    EXPECT_EQ(selfFirings.load(), 1);
    EXPECT_EQ(otherFirings.load(), 0);
    EXPECT_TRUE(cancelledSelf);
    EXPECT_TRUE(cancelledOther);
}

TEST_F(ManualTimerTest, TimerArmedByACallbackFiresInTheSameAdvance) {
    queue.CreateTimer(100ms, 0ms, [&] {
        log.Note(1)();
        queue.CreateTimer(0ms, 0ms, log.Note(2));
        queue.CreateTimer(50ms, 0ms, log.Note(3));
    });
    clock.Advance(200ms);
    EXPECT_EQ(log.Firings(), (Firings{{1, 100}, {2, 100}, {3, 150}}));
}

TEST_F(ManualTimerTest, RejectsWhatItCannotArm) {
    EXPECT_EQ(queue.CreateTimer(10ms, 0ms, nullptr), TimerQueue::kNoTimer);
    EXPECT_EQ(queue.CreateTimer(-1ms, 0ms, [] {}), TimerQueue::kNoTimer);
    EXPECT_EQ(queue.CreateTimer(10ms, -1ms, [] {}), TimerQueue::kNoTimer);
    EXPECT_EQ(queue.CreateTimer(milliseconds::max(), 0ms, [] {}), TimerQueue::kNoTimer);
    queue.Shutdown();
    EXPECT_EQ(queue.CreateTimer(10ms, 0ms, [] {}), TimerQueue::kNoTimer);
    clock.Advance(1s); // a shut-down queue no longer takes part
}

TEST(TimerQueueTest, CallbackRunsOnTheQueuesNamedThread) {
    ManualClock clock;
    TimerQueue queue("ConnTimers", clock);
    std::string name;
    queue.CreateTimer(10ms, 0ms, [&] { name = CurrentThreadName(); });
    clock.Advance(10ms);
    EXPECT_EQ(name, "ConnTimers");
}

TEST_F(ManualTimerTest, ReleasesTheCallbackOutsideItsLock) {
    // A callback's captures may cancel timers of the same queue when they go (a connection
    // whose last reference the timer held); that must not deadlock.
    struct CancelsOnDestruction {
        TimerQueue& queue;
        TimerQueue::TimerId other;
        ~CancelsOnDestruction() { queue.Cancel(other); }
    };
    TimerQueue::TimerId other = queue.CreateTimer(1h, 0ms, [] {});
    auto guard = std::make_shared<CancelsOnDestruction>(CancelsOnDestruction{queue, other});
    TimerQueue::TimerId fired = queue.CreateTimer(10ms, 0ms, [guard] {});
    TimerQueue::TimerId cancelled = queue.CreateTimer(10h, 0ms, [guard] {});
    guard.reset();
    clock.Advance(10ms);                  // the one-shot's callback goes after it ran
    EXPECT_TRUE(queue.Cancel(cancelled)); // the last holder goes here
    EXPECT_FALSE(queue.Cancel(fired));
    EXPECT_EQ(queue.TimerCount(), 0u);
}

// With the real clock.

TEST(TimerQueueTest, RealClockPeriodicTimerKeepsFiring) {
    TimerQueue queue("Real");
    Event third;
    std::atomic<int> count{0};
    queue.CreateTimer(1ms, 2ms, [&] {
        if (++count == 3)
            third.Set();
    });
    EXPECT_TRUE(third.Wait(10s));
}

// A callback that tells when it has begun and then holds until the test lets it go. Shared,
// so that a callback left running by a queue that did not wait still has it.
struct HeldCallback {
    Event entered;
    Event release;
    Event finished;

    static TimerQueue::Callback Make(const std::shared_ptr<HeldCallback>& held) {
        return [held] {
            held->entered.Set();
            held->release.Wait(10s);
            held->finished.Set();
        };
    }
};

TEST(TimerQueueTest, CancelWaitsForARunningCallback) {
    TimerQueue queue("Real");
    auto held = std::make_shared<HeldCallback>();
    TimerQueue::TimerId id = queue.CreateTimer(0ms, 0ms, HeldCallback::Make(held));
    ASSERT_TRUE(held->entered.Wait(10s));
    std::atomic<bool> finishedWhenCancelReturned{false};
    std::thread canceller([&] {
        EXPECT_TRUE(queue.Cancel(id));
        finishedWhenCancelReturned = held->finished.IsSet();
    });
    std::this_thread::sleep_for(50ms); // let the canceller block in Cancel
    held->release.Set();
    canceller.join();
    EXPECT_TRUE(finishedWhenCancelReturned);
}

TEST(TimerQueueTest, CancelNoWaitReturnsWhileTheCallbackRuns) {
    TimerQueue queue("Real");
    auto held = std::make_shared<HeldCallback>();
    TimerQueue::TimerId id = queue.CreateTimer(0ms, 5ms, HeldCallback::Make(held));
    ASSERT_TRUE(held->entered.Wait(10s));
    EXPECT_TRUE(queue.CancelNoWait(id));
    EXPECT_FALSE(held->finished.IsSet());
    held->entered.Reset();
    held->release.Set();
    EXPECT_FALSE(held->entered.Wait(50ms)); // cancelled: no further period
    EXPECT_EQ(queue.TimerCount(), 0u);
}

TEST(TimerQueueTest, ShutdownNoWaitLeavesARunningCallbackToFinish) {
    auto queue = std::make_unique<TimerQueue>("Real");
    auto held = std::make_shared<HeldCallback>();
    queue->CreateTimer(0ms, 0ms, HeldCallback::Make(held));
    ASSERT_TRUE(held->entered.Wait(10s));
    queue->ShutdownNoWait();
    queue.reset(); // does not wait either
    EXPECT_FALSE(held->finished.IsSet());
    held->release.Set();
    EXPECT_TRUE(held->finished.Wait(10s));
}

TEST(TimerQueueTest, CallbackMayShutDownItsOwnQueue) {
    TimerQueue queue("Real");
    Event done;
    queue.CreateTimer(0ms, 0ms, [&] {
        queue.Shutdown();
        done.Set();
    });
    EXPECT_TRUE(done.Wait(10s));
}

// A clock that runs with real time but can be pushed ahead, as a stalled process would see it.
class JumpingClock final : public TimerClock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now() + m_ahead.load(); }
    void Jump(std::chrono::nanoseconds by) { m_ahead = m_ahead.load() + by; }

private:
    std::atomic<std::chrono::nanoseconds> m_ahead{std::chrono::nanoseconds(0)};
};

TEST(TimerQueueTest, PeriodicTimerThatFellBehindSkipsMissedPeriods) {
    // Firing the missed periods back to back would make an idle check see no traffic "since
    // the last tick" and end a live call.
    JumpingClock clock;
    TimerQueue queue("Real", clock);
    std::mutex mutex;
    std::vector<TimerClock::TimePoint> times;
    Event second;
    queue.CreateTimer(0ms, 200ms, [&] {
        std::lock_guard lock(mutex);
        times.push_back(clock.Now());
        if (times.size() == 1)
            clock.Jump(2100ms); // ten periods and a half pass during the first callback
        else
            second.Set();
    });
    ASSERT_TRUE(second.Wait(10s));
    std::lock_guard lock(mutex);
    // The next tick is on the period grid after the jump (2200 ms after the first due time),
    // not right after the callback (2100 ms).
    EXPECT_GE(times[1] - times[0], 2150ms);
}

} // namespace
