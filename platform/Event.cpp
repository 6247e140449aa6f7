#include "platform/Event.h"

#include <algorithm>

namespace {

// Far enough for any wait the system makes, near enough that adding it to the steady clock
// cannot overflow.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365 * 10);

std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds timeout) {
    timeout = std::clamp(timeout, std::chrono::milliseconds(0), kLongestWait);
    return std::chrono::steady_clock::now() + timeout;
}

} // namespace

// One WaitAny call: registered with every event it waits on, woken by whichever is set first.
struct Event::Waiter {
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false; // guarded by mutex
};

Event::Event(Mode mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard lock(m_mutex);
    m_set = true;
    if (m_mode == Mode::ManualReset)
        m_changed.notify_all();
    else
        m_changed.notify_one();
    // Waiters are told while the event's lock is held: a waiter unregisters under the same lock
    // before it goes away, so none is touched after its WaitAny has returned.
    for (Waiter* waiter : m_waiters) {
        std::lock_guard waiterLock(waiter->mutex);
        waiter->woken = true;
        waiter->wake.notify_one();
    }
}

void Event::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool Event::TryConsumeLocked() {
    if (!m_set)
        return false;
    if (m_mode == Mode::AutoReset)
        m_set = false;
    return true;
}

bool Event::TryConsume() {
    std::lock_guard lock(m_mutex);
    return TryConsumeLocked();
}

void Event::Wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_set; });
    TryConsumeLocked();
}

bool Event::Wait(std::chrono::milliseconds timeout) {
    auto deadline = DeadlineAfter(timeout);
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_until(lock, deadline, [this] { return m_set; }))
        return false;
    TryConsumeLocked();
    return true;
}

void Event::AddWaiter(Waiter* waiter) {
    std::lock_guard lock(m_mutex);
    m_waiters.push_back(waiter);
}

void Event::RemoveWaiter(Waiter* waiter) {
    std::lock_guard lock(m_mutex);
    std::erase(m_waiters, waiter);
}

int Event::WaitAnyUntil(std::span<Event* const> events,
                        const std::chrono::steady_clock::time_point* deadline) {
    for (;;) {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->TryConsume())
                return static_cast<int>(i);
        }
        Waiter waiter;
        for (Event* event : events)
            event->AddWaiter(&waiter);
        // A Set between the first look and the registration would be missed without a second
        // look; after it, every Set marks the waiter.
        int found = kTimedOut;
        for (size_t i = 0; i < events.size() && found == kTimedOut; ++i) {
            if (events[i]->TryConsume())
                found = static_cast<int>(i);
        }
        bool timedOut = false;
        if (found == kTimedOut) {
            std::unique_lock lock(waiter.mutex);
            if (deadline)
                timedOut = !waiter.wake.wait_until(lock, *deadline, [&] { return waiter.woken; });
            else
                waiter.wake.wait(lock, [&] { return waiter.woken; });
        }
        for (Event* event : events)
            event->RemoveWaiter(&waiter);
        if (found != kTimedOut)
            return found;
        if (timedOut) {
            // The last chance: an event set right at the deadline still counts.
            for (size_t i = 0; i < events.size(); ++i) {
                if (events[i]->TryConsume())
                    return static_cast<int>(i);
            }
            return kTimedOut;
        }
        // Woken: another waiter may have taken an auto-reset event first, so look again.
    }
}

int Event::WaitAny(std::span<Event* const> events, std::chrono::milliseconds timeout) {
    auto deadline = DeadlineAfter(timeout);
    return WaitAnyUntil(events, &deadline);
}

int Event::WaitAny(std::initializer_list<Event*> events, std::chrono::milliseconds timeout) {
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeout);
}

int Event::WaitAny(std::initializer_list<Event*> events) {
    return WaitAnyUntil(std::span<Event* const>(events.begin(), events.size()), nullptr);
}
