#pragma once

#include "platform/LockWait.h"

#include <atomic>
#include <chrono>

// A one-byte lock for state that nearly always one thread takes, around a few steps: a metric
// series (a call holds some fifty), a voice-quality object and stream slot, a call's and a
// flow's own state and the lists that find them, each taken once or more for every datagram or
// some hundreds of times a call set-up by the IP thread, while a view, a report or the thread
// that ends calls takes it now and then. One byte instead of a 40-byte mutex: taken with one
// exchange and given back with one store, with no call into the thread library. A waiter that
// finds the lock held spins briefly, then gives up its time slice, so that a holder preempted
// mid-step gets the processor back, then sleeps in small steps (the holder may be a reader
// walking thousands of calls). Not recursive, as std::mutex is not. Usable where std::mutex or
// std::timed_mutex is (lock, try_lock, try_lock_for, unlock), with std::lock_guard,
// std::unique_lock and std::scoped_lock.
class SpinLock {
public:
    static constexpr int kSpins = 64;

    void lock() noexcept {
        if (try_lock())
            return;
        for (int attempt = 0;; ++attempt) {
            lock_wait::Pause(attempt, kSpins);
            if (!IsHeld() && try_lock())
                return;
        }
    }
    // Takes the lock only if it is free at once: for a caller with a fast path that keeps its
    // state in registers and leaves the waiting to a slower one.
    bool try_lock() noexcept { return !m_held.test_and_set(std::memory_order_acquire); }
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout) {
        return try_lock() ||
               lock_wait::RetryFor([this] { return !IsHeld() && try_lock(); }, timeout, kSpins);
    }
    void unlock() noexcept { m_held.clear(std::memory_order_release); }
    // Whether some thread holds the lock at this moment (for checks, not for decisions).
    bool IsHeld() const noexcept { return m_held.test(std::memory_order_relaxed); }

private:
    std::atomic_flag m_held;
};
