#pragma once

#include "platform/LockWait.h"

#include <atomic>
#include <chrono>

// A one-byte mutex for the state of a call, its flows and the lists that find them: the IP
// thread takes each of these some hundreds of times a call set-up and nearly always finds it
// free, while a view, a report or the thread that ends calls takes it now and then. Taken with
// one exchange and given back with one store, where a pthread mutex costs a call into the thread
// library and a locked instruction each way. A waiter spins briefly, then yields, then sleeps in
// small steps: the holder may be a reader walking thousands of calls. Not recursive, as
// std::mutex is not. Usable where std::mutex or std::timed_mutex is (lock, try_lock,
// try_lock_for, unlock), with std::lock_guard, std::unique_lock and std::scoped_lock.
class LightMutex {
public:
    static constexpr int kSpins = 64;

    void lock() noexcept {
        if (try_lock())
            return;
        for (int attempt = 0;; ++attempt) {
            lock_wait::Pause(attempt, kSpins);
            if (try_lock())
                return;
        }
    }
    bool try_lock() noexcept {
        return !m_held.load(std::memory_order_relaxed) &&
               !m_held.exchange(true, std::memory_order_acquire);
    }
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout) {
        return try_lock() || lock_wait::RetryFor([this] { return try_lock(); }, timeout, kSpins);
    }
    void unlock() noexcept { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};
