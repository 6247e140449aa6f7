#include "core/InstanceCounters.h"

#include <iterator>

std::atomic<int64_t> g_InstanceCounters[kInstanceCounterCount];

namespace {

constexpr const char* kLabels[] = {
#define VANTORA_COUNTER(name, label) label,
#include "core/InstanceCounters.inc"
#undef VANTORA_COUNTER
};
static_assert(std::size(kLabels) == kInstanceCounterCount);

} // namespace

const char* InstanceCounterLabel(InstanceCounter counter) {
    size_t index = static_cast<size_t>(counter);
    return index < kInstanceCounterCount ? kLabels[index] : "";
}

void ResetInstanceCounters() {
    for (auto& counter : g_InstanceCounters)
        counter.store(0, std::memory_order_relaxed);
}
