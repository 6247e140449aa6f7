#pragma once

#include <chrono>
#include <mutex>

// The lock of a timed mutex that is as good as always free (the call, address and endpoint
// lists, which every message asks): taken at once when it can be, it costs no clock reading for
// a deadline; only a held mutex is waited for, at most `timeout`. Whether the lock is owned
// tells, as with a lock made with the timeout, whether the mutex was taken.
template <class Mutex, class Rep, class Period>
std::unique_lock<Mutex> LockOrWait(Mutex& mutex, std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock<Mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock())
        static_cast<void>(lock.try_lock_for(timeout));
    return lock;
}
