#pragma once

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

// A waitable flag, shaped after the events that the system's threads hand each other: a
// manual-reset event stays set until Reset; an auto-reset event lets exactly one waiter through
// per Set and clears itself as it does. Any thread may Set, Reset or Wait; an event must
// outlive every wait on it.
class Event {
public:
    enum class Mode { ManualReset, AutoReset };

    explicit Event(Mode mode = Mode::ManualReset, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();

    // Whether the event is set, without consuming it (an auto-reset event stays set).
    bool IsSet() const;

    // Waits until the event is set; an auto-reset event is cleared by the wait that sees it.
    void Wait();
    // The same with a time-out; false when the time ran out first. A time-out of 0 only tests.
    bool Wait(std::chrono::milliseconds timeout);

    // Waits until one of the events is set and returns its index; when several are set, the
    // lowest index wins (so put a stop event first). Only the winning event is consumed.
    // Returns kTimedOut when the time-out passes first.
    static constexpr int kTimedOut = -1;
    static int WaitAny(std::span<Event* const> events, std::chrono::milliseconds timeout);
    static int WaitAny(std::initializer_list<Event*> events, std::chrono::milliseconds timeout);
    static int WaitAny(std::initializer_list<Event*> events);

private:
    struct Waiter;

    bool TryConsumeLocked();
    bool TryConsume();
    void AddWaiter(Waiter* waiter);
    void RemoveWaiter(Waiter* waiter);
    static int WaitAnyUntil(std::span<Event* const> events,
                            const std::chrono::steady_clock::time_point* deadline);

    const Mode m_mode;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set;                     // guarded by m_mutex
    std::vector<Waiter*> m_waiters; // WaitAny callers blocked on this event; guarded by m_mutex
};
