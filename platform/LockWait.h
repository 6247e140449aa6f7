#pragma once

#include <chrono>
#include <thread>

// How this program's own locks wait for a holder: some tries at once (spins), then tries that
// give up the time slice first, then tries a small sleep apart, for a holder that was preempted
// while it held the lock or that keeps it a while (a reader walking thousands of calls).
namespace lock_wait {

inline constexpr int kYieldsBeforeSleeping = 100;
inline constexpr std::chrono::microseconds kRetrySleep{20};

// Waits before retry number `attempt` (from 0, after the first try failed).
inline void Pause(int attempt, int spins) {
    if (attempt >= spins + kYieldsBeforeSleeping)
        std::this_thread::sleep_for(kRetrySleep);
    else if (attempt >= spins)
        std::this_thread::yield();
}

// Retries `tryLock` (after a first try that failed) until it succeeds or `timeout` has passed;
// true when it succeeded.
template <class TryLock, class Rep, class Period>
bool RetryFor(TryLock&& tryLock, const std::chrono::duration<Rep, Period>& timeout, int spins = 0) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (int attempt = 0;; ++attempt) {
        Pause(attempt, spins);
        if (tryLock())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

} // namespace lock_wait
