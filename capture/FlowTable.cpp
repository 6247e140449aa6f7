#include "capture/FlowTable.h"

#include "core/LinearProbing.h"

#include <cstddef>
#include <cstdint>

std::pair<size_t, bool> FlowTable::Probe(const FlowKey& key) const {
    if (m_slots.empty())
        return {SIZE_MAX, false};
    const size_t mask = m_slots.size() - 1;
    // The table is at most half full, so every run ends in a free slot.
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (!slot.IsUsed())
            return {i, false};
        if (SameKey(slot.key, key))
            return {i, true};
    }
}

size_t FlowTable::FindSlot(const FlowKey& key) const {
    if (m_size == 0)
        return SIZE_MAX;
    const auto [index, found] = Probe(key);
    return found ? index : SIZE_MAX;
}

std::pair<FlowTable::Flow*, bool> FlowTable::Insert(const FlowKey& key, const Flow& flow) {
    if (!flow)
        return {nullptr, false};
    // One probe finds the key or the free slot it goes to; only a table that must grow first
    // is probed again.
    auto [index, found] = Probe(key);
    if (found)
        return {&m_slots[index].flow, false};
    if ((m_size + 1) * 2 > m_slots.size()) {
        Grow();
        index = Probe(key).first;
    }
    m_slots[index].key = key;
    m_slots[index].flow = flow;
    ++m_size;
    return {&m_slots[index].flow, true};
}

FlowTable::Flow FlowTable::Erase(const FlowKey& key) {
    size_t hole = FindSlot(key);
    if (hole == SIZE_MAX)
        return nullptr;
    Flow taken = std::move(m_slots[hole].flow);
    --m_size;
    linear_probing::CloseHole(m_slots, hole, HomeOfSlot);
    return taken;
}

std::vector<FlowTable::Flow> FlowTable::TakeAll() {
    std::vector<Flow> flows;
    flows.reserve(m_size);
    for (Slot& slot : m_slots) {
        if (slot.IsUsed())
            flows.push_back(std::move(slot.flow));
    }
    m_size = 0;
    return flows;
}

void FlowTable::Grow() {
    linear_probing::Grow(m_slots, kFirstCapacity, HomeOfSlot);
    const size_t mask = m_slots.size() - 1;
    m_prefetchSlots.store(m_slots.data(), std::memory_order_relaxed);
    m_prefetchMask.store(mask, std::memory_order_relaxed);
}
