#pragma once

#include <chrono>
#include <cstddef>
#include <thread>

// Waits while a queue drains: a round of `pause` at a time, as long as each few rounds see an
// item leave. `stalledRounds` rounds in a row without one end the wait, so a writer thread that
// is stuck cannot hang the caller. `eachRound` runs before every pause (a progress line). True
// when the queue is empty.
template <class Queue, class Rep, class Period, class EachRound>
bool WaitWhileQueueMoves(const Queue& queue, std::chrono::duration<Rep, Period> pause,
                         int stalledRounds, EachRound eachRound) {
    size_t last = queue.GetCount();
    int stalled = 0;
    while (!queue.IsEmpty() && stalled < stalledRounds) {
        eachRound();
        std::this_thread::sleep_for(pause);
        const size_t now = queue.GetCount();
        stalled = now < last ? 0 : stalled + 1;
        last = now;
    }
    return queue.IsEmpty();
}
