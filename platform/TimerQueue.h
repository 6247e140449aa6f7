#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TimerQueueCore;

// The time source of a TimerQueue.
class TimerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~TimerClock() = default;
    virtual TimePoint Now() const = 0;

    // The process's steady clock; lives for the whole process.
    static TimerClock& Steady();

private:
    friend class TimerQueue;
    friend class TimerQueueCore;

    // A manual clock's queues wait for it to move instead of for real time to pass.
    virtual bool IsManual() const { return false; }
    virtual void Attach(const std::shared_ptr<TimerQueueCore>&) {}
    virtual void Detach(const TimerQueueCore*) {}
};

// A clock that moves only when told to, so that tests of timer-driven behaviour neither sleep
// nor depend on the machine's speed. It must outlive the queues that use it.
class ManualClock final : public TimerClock {
public:
    ManualClock();
    ~ManualClock() override;

    TimePoint Now() const override;

    // Moves the time forward by `step`. Every timer that falls due on the way fires, in the order
    // of its due times (creation order for equal ones), on its queue's thread, with Now() at its
    // due time; a periodic timer fires once per period passed. Returns when all of them, and
    // whatever they made due in turn, have run. Advance(0ms) runs what is due now.
    // Timers of different queues due at the very same time run at once, each on its own queue's
    // thread. Must not be called from a timer callback.
    void Advance(std::chrono::milliseconds step);

private:
    bool IsManual() const override { return true; }
    void Attach(const std::shared_ptr<TimerQueueCore>& queue) override;
    void Detach(const TimerQueueCore* queue) override;

    std::vector<std::shared_ptr<TimerQueueCore>> LiveQueues();
    void SetNow(TimePoint now);
    void Settle();

    std::atomic<TimePoint::rep> m_now{0};
    std::mutex m_advancing; // one Advance at a time
    std::mutex m_mutex;     // guards m_queues
    std::vector<std::weak_ptr<TimerQueueCore>> m_queues;
};

// One thread that runs timer callbacks: one-shot timers (period 0) and periodic ones, with
// millisecond due times on the steady clock (or a ManualClock in tests). Callbacks run one at
// a time, in due order, on the queue's thread; a periodic timer that fell behind (a long
// callback, a stalled process) skips the periods it missed rather than firing in a burst.
//
// Every member may be called from any thread, including from inside a callback of this queue.
// A callback that waits for another queue's callback which in turn waits for this one
// deadlocks, as with any pair of locks.
class TimerQueue {
public:
    using TimerId = std::uint64_t;
    using Callback = std::function<void()>;
    static constexpr TimerId kNoTimer = 0;

    explicit TimerQueue(std::string name = "TimerQueue", TimerClock& clock = TimerClock::Steady());
    // Shutdown(), or ShutdownNoWait() when called from one of the queue's own callbacks.
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // Arms a timer that fires `due` from now, and then every `period` unless the period is 0.
    // Returns kNoTimer when the queue has been shut down, the callback is empty, or a time is
    // negative or longer than ten years.
    TimerId CreateTimer(std::chrono::milliseconds due, std::chrono::milliseconds period,
                        Callback callback);

    // Removes the timer: it does not fire again. When its callback is running on another thread,
    // Cancel waits until it has returned; called from the callback itself it does not wait.
    // CancelNoWait returns at once, so the callback may still be running. Both return false
    // when the queue holds no such timer (a one-shot timer that has fired is gone).
    bool Cancel(TimerId id);
    bool CancelNoWait(TimerId id);

    // Removes every timer and ends the thread. Shutdown waits for a running callback;
    // ShutdownNoWait leaves it to finish on its own. Timers created afterwards fail.
    void Shutdown();
    void ShutdownNoWait();

    // Timers still armed (for tests and statistics).
    size_t TimerCount() const;

private:
    std::shared_ptr<TimerQueueCore> m_core;
};
