#pragma once

#include <atomic>
#include <thread>

// A one-byte lock for small state that nearly always one thread takes, around a few steps: a
// metric series (a call holds some fifty), a voice-quality object and a voice-quality stream's
// slot, each taken once or more for every datagram of its stream by the IP thread, while a
// view or a report that reads at the same moment waits a few instructions. One byte instead of
// a 40-byte mutex, and no call into the thread library. A waiter that finds the lock held spins
// briefly, then gives up its time slice, so that a holder preempted mid-step gets the processor
// back. Usable with std::lock_guard.
class SpinLock {
public:
    void lock() noexcept {
        if (!m_held.test_and_set(std::memory_order_acquire))
            return;
        Wait();
    }
    // Takes the lock only if it is free at once: for a caller with a fast path that keeps its
    // state in registers and leaves the waiting to a slower one.
    bool try_lock() noexcept { return !m_held.test_and_set(std::memory_order_acquire); }
    void unlock() noexcept { m_held.clear(std::memory_order_release); }
    // Whether some thread holds the lock at this moment (for checks, not for decisions).
    bool IsHeld() const noexcept { return m_held.test(std::memory_order_relaxed); }

private:
    void Wait() noexcept {
        constexpr int kSpins = 64;
        for (int spin = 0;; ++spin) {
            if (!m_held.test(std::memory_order_relaxed) &&
                !m_held.test_and_set(std::memory_order_acquire))
                return;
            if (spin >= kSpins)
                std::this_thread::yield();
        }
    }

    std::atomic_flag m_held;
};
