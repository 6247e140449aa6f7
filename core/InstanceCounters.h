#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The process-wide counters of the statistics dump's "Counters" section: objects created and
// deleted per class, and a few event counts. Any thread bumps them, objects on the packet path
// several times per datagram, from several threads at once. So each thread counts in a block of
// its own, written by that thread alone without a locked instruction and without sharing a cache
// line with another thread's counts; a reading sums the blocks. No reader relies on an order
// between two counters.

enum class InstanceCounter : size_t {
#define VANTORA_COUNTER(name, label) name,
#include "core/InstanceCounters.inc"
#undef VANTORA_COUNTER
    kCount
};

inline constexpr size_t kInstanceCounterCount = static_cast<size_t>(InstanceCounter::kCount);

// One thread's counts, indexed by InstanceCounter.
struct InstanceCounterBlock {
    std::atomic<int64_t> values[kInstanceCounterCount];
};

// The calling thread's block; null until its first count, and again once the thread is ending.
extern thread_local constinit InstanceCounterBlock* t_InstanceCounterBlock;

// The first count of a thread (makes its block), and the counts of a thread whose block is gone.
void BumpCounterWithoutBlock(InstanceCounter counter, int64_t amount);

inline void BumpCounter(InstanceCounter counter, int64_t amount = 1) {
    InstanceCounterBlock* block = t_InstanceCounterBlock;
    if (block == nullptr) [[unlikely]] {
        BumpCounterWithoutBlock(counter, amount);
        return;
    }
    // Only this thread writes the block: a plain read and write, no locked addition.
    std::atomic<int64_t>& value = block->values[static_cast<size_t>(counter)];
    value.store(value.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

// The counter's value since the last reset, over every thread.
int64_t ReadCounter(InstanceCounter counter);

// The dump label of a counter ("Queued Objects Created").
const char* InstanceCounterLabel(InstanceCounter counter);

// Zeroes every counter of the section.
void ResetInstanceCounters();

// A base that counts its class's objects: every constructor (copies and moves included) bumps
// `Created`, the destructor bumps `Deleted`. It adds nothing to the object's size.
template <InstanceCounter Created, InstanceCounter Deleted>
class InstanceCounted {
protected:
    InstanceCounted() { BumpCounter(Created); }
    InstanceCounted(const InstanceCounted&) { BumpCounter(Created); }
    InstanceCounted(InstanceCounted&&) noexcept { BumpCounter(Created); }
    InstanceCounted& operator=(const InstanceCounted&) = default;
    InstanceCounted& operator=(InstanceCounted&&) noexcept = default;
    ~InstanceCounted() { BumpCounter(Deleted); }
};
