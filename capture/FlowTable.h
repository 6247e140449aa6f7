#pragma once

#include "capture/FlowKey.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CAPO;

// The flow list's table: open addressing with linear probing on the binary 5-tuple. A lookup
// reads the key and the flow side by side in one slot instead of chasing list nodes through the
// heap, which is what a datagram of a known flow costs. An erase moves the entries after it
// back, so no deleted markers pile up while flows come and go. The table grows at half full and
// keeps its size after a purge: its memory is bounded by the most flows it ever held.
// Not thread-safe: the flow list guards it.
class FlowTable {
public:
    using Flow = std::shared_ptr<CAPO>;

    // The flow under the key, null when there is none.
    Flow* Find(const FlowKey& key);
    // Stores the flow under the key: the stored flow and true, or the flow already there and
    // false (then nothing changes).
    std::pair<Flow*, bool> Insert(const FlowKey& key, const Flow& flow);
    // Takes the flow under the key out; null when there was none.
    Flow Erase(const FlowKey& key);
    // Takes every flow out.
    std::vector<Flow> TakeAll();

    size_t Size() const { return m_size; }
    // Calls `visit` with every flow, in no particular order.
    template <class F>
    void ForEach(F visit) const {
        for (const Slot& slot : m_slots) {
            if (slot.used)
                visit(slot.flow);
        }
    }

private:
    struct Slot {
        FlowKey key;
        bool used = false;
        Flow flow;
    };
    static constexpr size_t kFirstCapacity = 64;

    size_t Home(const FlowKey& key) const { return FlowKeyHash{}(key) & (m_slots.size() - 1); }
    size_t FindSlot(const FlowKey& key) const; // the key's slot, or SIZE_MAX
    void Grow();

    std::vector<Slot> m_slots; // a power of two in size, or empty
    size_t m_size = 0;
};
