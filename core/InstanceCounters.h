#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The process-wide counters of the statistics dump's "Counters" section: objects created and
// deleted per class, and a few event counts. Any thread bumps them; each bump is one relaxed
// atomic addition, because no reader relies on an order between two counters.

enum class InstanceCounter : size_t {
#define VANTORA_COUNTER(name, label) name,
#include "core/InstanceCounters.inc"
#undef VANTORA_COUNTER
    kCount
};

inline constexpr size_t kInstanceCounterCount = static_cast<size_t>(InstanceCounter::kCount);

// The counters themselves, indexed by InstanceCounter.
extern std::atomic<int64_t> g_InstanceCounters[kInstanceCounterCount];

inline void BumpCounter(InstanceCounter counter, int64_t amount = 1) {
    g_InstanceCounters[static_cast<size_t>(counter)].fetch_add(amount, std::memory_order_relaxed);
}

inline int64_t ReadCounter(InstanceCounter counter) {
    return g_InstanceCounters[static_cast<size_t>(counter)].load(std::memory_order_relaxed);
}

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
