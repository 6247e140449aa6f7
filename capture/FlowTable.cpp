#include "capture/FlowTable.h"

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
    // Moves back every entry of the run after the hole whose home does not lie between the hole
    // and its slot, so that every entry stays reachable from its home without gaps.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = (hole + 1) & mask; m_slots[i].IsUsed(); i = (i + 1) & mask) {
        const size_t home = Home(m_slots[i].key);
        const bool reachable = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (reachable)
            continue;
        m_slots[hole].key = m_slots[i].key;
        m_slots[hole].flow = std::move(m_slots[i].flow);
        hole = i;
    }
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
    std::vector<Slot> old(m_slots.empty() ? kFirstCapacity : m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (Slot& slot : old) {
        if (!slot.IsUsed())
            continue;
        size_t i = Home(slot.key);
        while (m_slots[i].IsUsed())
            i = (i + 1) & mask;
        m_slots[i] = std::move(slot);
    }
    m_prefetchSlots.store(m_slots.data(), std::memory_order_relaxed);
    m_prefetchMask.store(mask, std::memory_order_relaxed);
}
