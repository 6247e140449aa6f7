#include "core/LostOutputs.h"

#include <array>
#include <atomic>

namespace {

constexpr size_t kKinds = static_cast<size_t>(LostOutput::kCount);

struct Counts {
    std::array<std::atomic<int64_t>, kKinds> sinceReset{};
    std::array<std::atomic<int64_t>, kKinds> inProcess{};
};

Counts& AllCounts() {
    static Counts counts;
    return counts;
}

size_t IndexOf(LostOutput what) {
    const auto index = static_cast<size_t>(what);
    return index < kKinds ? index : kKinds;
}

} // namespace

void CountLostOutput(LostOutput what) {
    const size_t index = IndexOf(what);
    if (index == kKinds)
        return;
    AllCounts().sinceReset[index].fetch_add(1, std::memory_order_relaxed);
    AllCounts().inProcess[index].fetch_add(1, std::memory_order_relaxed);
}

int64_t LostOutputs(LostOutput what) {
    const size_t index = IndexOf(what);
    return index == kKinds ? 0 : AllCounts().sinceReset[index].load(std::memory_order_relaxed);
}

int64_t LostOutputsInProcess(LostOutput what) {
    const size_t index = IndexOf(what);
    return index == kKinds ? 0 : AllCounts().inProcess[index].load(std::memory_order_relaxed);
}

void ResetLostOutputs() {
    for (std::atomic<int64_t>& count : AllCounts().sinceReset)
        count.store(0, std::memory_order_relaxed);
}
