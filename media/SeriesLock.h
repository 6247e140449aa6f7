#pragma once

#include <atomic>
#include <thread>

// The lock of one metric series (and of a voice-quality object, media/VQMon.h): one byte instead of
// a 40-byte mutex, and no call into the thread library per sample. A call holds some fifty series,
// and nearly every lock is the IP thread's own, taken around a few arithmetic steps; a view or a
// report that reads a series at the same moment waits a few instructions. A waiter that finds the
// lock held spins briefly, then gives up its time slice, so that a holder preempted mid-step gets
// the processor back. Usable with std::lock_guard.
class CSeriesLock {
public:
    void lock() noexcept {
        if (!m_held.test_and_set(std::memory_order_acquire))
            return;
        Wait();
    }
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
