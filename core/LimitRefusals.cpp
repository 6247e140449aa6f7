#include "core/LimitRefusals.h"

#include "core/Log.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace {

constexpr size_t kLimits = static_cast<size_t>(RefusingLimit::kCount);
// A live probe at its limit keeps meeting new objects for as long as it runs; past this many
// keys per limit the refusals are counted without asking whether the object came before.
constexpr size_t kRememberedKeys = 100000;

struct Refusals {
    std::mutex lock;
    std::unordered_set<uint64_t> keys; // guarded by lock
    bool logged = false;               // guarded by lock
    std::atomic<int64_t> count{0};
};

std::array<Refusals, kLimits>& AllRefusals() {
    static std::array<Refusals, kLimits> refusals;
    return refusals;
}

Refusals* Find(RefusingLimit limit) {
    const auto index = static_cast<size_t>(limit);
    return index < kLimits ? &AllRefusals()[index] : nullptr;
}

// Hashes, not texts, are remembered: a refusal costs no allocation beyond the set's node.
uint64_t Mix(uint64_t seed, uint64_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

void LogFirstRefusal(RefusingLimit limit, int value) {
    switch (limit) {
    case RefusingLimit::Calls:
        LogWarning("Maximum Calls (%d) reached: further calls are not followed, each one refused "
                   "is counted in the statistics.",
                   value);
        return;
    case RefusingLimit::Registrations:
        LogWarning("Maximum Registrations (%d) reached: further registrations are not followed, "
                   "each one refused is counted in the statistics.",
                   value);
        return;
    case RefusingLimit::RogueStreams:
        LogWarning("Rogue stream limit (%d) reached: further rogue streams are not followed, each "
                   "one refused is counted in the statistics.",
                   value);
        return;
    case RefusingLimit::kCount:
        return;
    }
}

void Count(RefusingLimit limit, int value, uint64_t key) {
    Refusals* refusals = Find(limit);
    if (refusals == nullptr)
        return;
    bool first = false;
    {
        std::lock_guard guard(refusals->lock);
        if (refusals->keys.size() < kRememberedKeys && !refusals->keys.insert(key).second)
            return;
        first = !refusals->logged;
        refusals->logged = true;
    }
    refusals->count.fetch_add(1, std::memory_order_relaxed);
    if (first)
        LogFirstRefusal(limit, value);
}

} // namespace

void CountLimitRefusal(RefusingLimit limit, int value, std::string_view key) {
    Count(limit, value, std::hash<std::string_view>{}(key));
}

void CountLimitRefusal(RefusingLimit limit, int value, std::string_view sourceAddress,
                       int sourcePort, std::string_view destAddress, int destPort) {
    const std::hash<std::string_view> hash;
    uint64_t key = hash(sourceAddress);
    key = Mix(key, static_cast<uint64_t>(sourcePort));
    key = Mix(key, hash(destAddress));
    key = Mix(key, static_cast<uint64_t>(destPort));
    Count(limit, value, key);
}

int64_t LimitRefusals(RefusingLimit limit) {
    const Refusals* refusals = Find(limit);
    return refusals != nullptr ? refusals->count.load(std::memory_order_relaxed) : 0;
}

void ResetLimitRefusals() {
    for (Refusals& refusals : AllRefusals()) {
        std::lock_guard guard(refusals.lock);
        refusals.keys.clear();
        refusals.logged = false;
        refusals.count.store(0, std::memory_order_relaxed);
    }
}
