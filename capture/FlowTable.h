#pragma once

#include "capture/FlowKey.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CAPO;

// The flow list's table: open addressing with linear probing on the binary 5-tuple. A lookup
// reads the key and the flow side by side in one slot instead of chasing list nodes through the
// heap, which is what a datagram of a known flow costs. A slot is half a cache line, aligned,
// so a lookup that finds its key at home reads one line. An erase moves the entries after it
// back, so no deleted markers pile up while flows come and go. The table grows at half full and
// keeps its size after a purge: its memory is bounded by the most flows it ever held.
// Not thread-safe: the flow list guards it.
class FlowTable {
public:
    using Flow = std::shared_ptr<CAPO>;

    // The flow under the key, null when there is none. Inline: the IP thread looks a flow up
    // for every datagram, and the call cost a fifth of the look-up.
    Flow* Find(const FlowKey& key) {
        if (m_size == 0)
            return nullptr;
        Slot* const slots = m_slots.data();
        // The mask as published for Prefetch: the table's own, as the lock orders its growth
        // before this look-up, and one read instead of working it out from the vector's size.
        const size_t mask = m_prefetchMask.load(std::memory_order_relaxed);
        for (size_t i = FlowKeyHash{}(key)&mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (!slot.IsUsed())
                return nullptr;
            if (SameKey(slot.key, key))
                return &slot.flow;
        }
    }
    // Stores the flow under the key: the stored flow and true, or the flow already there and
    // false (then nothing changes). A null flow is never stored: null and false.
    std::pair<Flow*, bool> Insert(const FlowKey& key, const Flow& flow);
    // Takes the flow under the key out; null when there was none.
    Flow Erase(const FlowKey& key);
    // Takes every flow out.
    std::vector<Flow> TakeAll();

    // Starts reading the home slot of the key whose hash (FlowKeyHash) is given into the cache,
    // so that the Find that follows does not wait for it; only the hash's low bits are read, as
    // many as the mask has. Any thread, without the lock: it reads only the last published slot
    // array and mask, and a prefetch of an address that has just moved is harmless.
    void PrefetchHash(size_t hash) const {
        const Slot* slots = m_prefetchSlots.load(std::memory_order_relaxed);
        if (slots != nullptr)
            __builtin_prefetch(slots + (hash & m_prefetchMask.load(std::memory_order_relaxed)));
    }

    size_t Size() const { return m_size; }
    // Calls `visit` with every flow, in no particular order.
    template <class F>
    void ForEach(F visit) const {
        for (const Slot& slot : m_slots) {
            if (slot.IsUsed())
                visit(slot.flow);
        }
    }

private:
    // A slot without a flow is free: the flow pointer is the used mark, so key and flow fill
    // the slot without a flag of their own.
    struct alignas(32) Slot {
        FlowKey key;
        Flow flow;
        bool IsUsed() const { return flow != nullptr; }
    };
    static_assert(sizeof(Slot) == 32, "two slots per cache line");
    static constexpr size_t kFirstCapacity = 64;

    size_t Home(const FlowKey& key) const { return FlowKeyHash{}(key) & (m_slots.size() - 1); }
    static size_t HomeOfSlot(const Slot& slot, size_t mask) {
        return FlowKeyHash{}(slot.key) & mask;
    }
    // The key's fields fill its first 13 bytes without a gap (the padding after them is never
    // compared): a look-up compares them at once rather than field by field.
    static constexpr size_t kKeyBytes = offsetof(FlowKey, protocol) + sizeof(FlowKey::protocol);
    static_assert(offsetof(FlowKey, sourceAddress) == 0 && offsetof(FlowKey, destAddress) == 4 &&
                  offsetof(FlowKey, sourcePort) == 8 && offsetof(FlowKey, destPort) == 10 &&
                  kKeyBytes == 13);
    static bool SameKey(const FlowKey& a, const FlowKey& b) {
        return __builtin_memcmp(&a, &b, kKeyBytes) == 0;
    }
    // The key's slot and true, or the free slot that ends its run and false; SIZE_MAX and false
    // when the table has no slots.
    std::pair<size_t, bool> Probe(const FlowKey& key) const;
    size_t FindSlot(const FlowKey& key) const; // the key's slot, or SIZE_MAX
    void Grow();

    std::vector<Slot> m_slots; // a power of two in size, or empty
    size_t m_size = 0;
    // The slot array and its mask as Prefetch reads them; set when the table grows.
    std::atomic<const Slot*> m_prefetchSlots{nullptr};
    std::atomic<size_t> m_prefetchMask{0};
};
