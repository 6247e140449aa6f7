#include "core/InstanceCounters.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

thread_local constinit InstanceCounterBlock* t_InstanceCounterBlock = nullptr;

namespace {

constexpr const char* kLabels[] = {
#define VANTORA_COUNTER(name, label) label,
#include "core/InstanceCounters.inc"
#undef VANTORA_COUNTER
};
static_assert(std::size(kLabels) == kInstanceCounterCount);

// The blocks of the living threads, the counts of the threads that ended, and what a reset set
// aside. Never destroyed: objects freed during the exit sequence still count.
struct CounterRegistry {
    std::mutex lock;
    std::vector<InstanceCounterBlock*> blocks;     // guarded by lock
    InstanceCounterBlock ended{};                  // added to under lock, or atomically
    int64_t resetBase[kInstanceCounterCount] = {}; // guarded by lock
};

CounterRegistry& Registry() {
    static CounterRegistry* registry = new CounterRegistry;
    return *registry;
}

int64_t SumLocked(CounterRegistry& registry, size_t index) {
    int64_t total = registry.ended.values[index].load(std::memory_order_relaxed);
    for (const InstanceCounterBlock* block : registry.blocks)
        total += block->values[index].load(std::memory_order_relaxed);
    return total;
}

// Set once the thread's block is given up: later counts of the thread go to the ended threads'.
thread_local bool t_blockGivenUp = false;

// Gives a thread's block up when the thread ends: its counts join those of the ended threads.
struct BlockOwner {
    InstanceCounterBlock* block = nullptr;
    ~BlockOwner() {
        if (block == nullptr)
            return;
        t_InstanceCounterBlock = nullptr;
        t_blockGivenUp = true;
        CounterRegistry& registry = Registry();
        {
            std::lock_guard guard(registry.lock);
            for (size_t i = 0; i < kInstanceCounterCount; ++i)
                registry.ended.values[i].fetch_add(block->values[i].load(std::memory_order_relaxed),
                                                   std::memory_order_relaxed);
            std::erase(registry.blocks, block);
        }
        delete block;
    }
};

} // namespace

void BumpCounterWithoutBlock(InstanceCounter counter, int64_t amount) {
    CounterRegistry& registry = Registry();
    if (t_blockGivenUp) {
        registry.ended.values[static_cast<size_t>(counter)].fetch_add(amount,
                                                                      std::memory_order_relaxed);
        return;
    }
    thread_local BlockOwner owner;
    auto* block = new InstanceCounterBlock{};
    {
        std::lock_guard guard(registry.lock);
        registry.blocks.push_back(block);
    }
    owner.block = block;
    t_InstanceCounterBlock = block;
    block->values[static_cast<size_t>(counter)].store(amount, std::memory_order_relaxed);
}

int64_t ReadCounter(InstanceCounter counter) {
    const auto index = static_cast<size_t>(counter);
    if (index >= kInstanceCounterCount)
        return 0;
    CounterRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    return SumLocked(registry, index) - registry.resetBase[index];
}

const char* InstanceCounterLabel(InstanceCounter counter) {
    size_t index = static_cast<size_t>(counter);
    return index < kInstanceCounterCount ? kLabels[index] : "";
}

void ResetInstanceCounters() {
    // The blocks belong to their threads: a reset sets the present sums aside instead.
    CounterRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    for (size_t i = 0; i < kInstanceCounterCount; ++i)
        registry.resetBase[i] = SumLocked(registry, i);
}
