#pragma once

#include "platform/LockWait.h"

#include <atomic>
#include <chrono>
#include <cstdint>

// The flow list's lock: recursive, with a bounded wait, as the list's operations need it. The IP
// thread takes it for every datagram and nearly always finds it free, while calls and channels
// let go of their flows from other threads now and then: a free lock is taken with one
// compare-and-swap and given back with one store, without a call into the thread library. A
// waiter yields, then sleeps in small steps until its time-out (the holder keeps it for a
// look-up, an insert or a purge of the table, never across a wait of its own).
// Usable with std::unique_lock (lock, try_lock, try_lock_for, unlock).
class FlowListLock {
public:
    bool try_lock() noexcept {
        const void* me = ThreadTag();
        // Only this thread ever stores its own tag: a relaxed read tells whether it holds the
        // lock already.
        if (m_owner.load(std::memory_order_relaxed) == me) {
            ++m_depth;
            return true;
        }
        const void* none = nullptr;
        if (!m_owner.compare_exchange_strong(none, me, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            return false;
        m_depth = 1;
        return true;
    }

    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout) {
        return try_lock() || lock_wait::RetryFor([this] { return try_lock(); }, timeout);
    }

    void lock() {
        while (!try_lock_for(std::chrono::seconds(1))) {
        }
    }

    void unlock() noexcept {
        if (--m_depth == 0)
            m_owner.store(nullptr, std::memory_order_release);
    }

private:
    // A per-thread address names the holder: cheaper to get than a thread id.
    static const void* ThreadTag() noexcept {
        thread_local const char tag = 0;
        return &tag;
    }

    std::atomic<const void*> m_owner{nullptr};
    uint32_t m_depth = 0; // the holder's alone
};
