#pragma once

#include <chrono>
#include <future>

// Whether another thread takes `lock` within `wait` (and gives it back at once): what a lock
// held here looks like to everyone else.
template <class Lock>
bool TakenElsewhere(Lock& lock, std::chrono::milliseconds wait) {
    return std::async(std::launch::async,
                      [&lock, wait] {
                          const bool taken = lock.try_lock_for(wait);
                          if (taken)
                              lock.unlock();
                          return taken;
                      })
        .get();
}
