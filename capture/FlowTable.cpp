#include "capture/FlowTable.h"

#include <cstdint>

size_t FlowTable::FindSlot(const FlowKey& key) const {
    if (m_size == 0)
        return SIZE_MAX;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (!slot.used)
            return SIZE_MAX;
        if (slot.key == key)
            return i;
    }
}

FlowTable::Flow* FlowTable::Find(const FlowKey& key) {
    const size_t index = FindSlot(key);
    return index == SIZE_MAX ? nullptr : &m_slots[index].flow;
}

std::pair<FlowTable::Flow*, bool> FlowTable::Insert(const FlowKey& key, const Flow& flow) {
    if (Flow* existing = Find(key); existing != nullptr)
        return {existing, false};
    if ((m_size + 1) * 2 > m_slots.size())
        Grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(key);
    while (m_slots[i].used)
        i = (i + 1) & mask;
    m_slots[i].key = key;
    m_slots[i].used = true;
    m_slots[i].flow = flow;
    ++m_size;
    return {&m_slots[i].flow, true};
}

FlowTable::Flow FlowTable::Erase(const FlowKey& key) {
    size_t hole = FindSlot(key);
    if (hole == SIZE_MAX)
        return nullptr;
    Flow taken = std::move(m_slots[hole].flow);
    m_slots[hole].used = false;
    --m_size;
    // Moves back every entry of the run after the hole whose home does not lie between the hole
    // and its slot, so that every entry stays reachable from its home without gaps.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = (hole + 1) & mask; m_slots[i].used; i = (i + 1) & mask) {
        const size_t home = Home(m_slots[i].key);
        const bool reachable = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (reachable)
            continue;
        m_slots[hole].key = m_slots[i].key;
        m_slots[hole].used = true;
        m_slots[hole].flow = std::move(m_slots[i].flow);
        m_slots[i].used = false;
        hole = i;
    }
    return taken;
}

std::vector<FlowTable::Flow> FlowTable::TakeAll() {
    std::vector<Flow> flows;
    flows.reserve(m_size);
    for (Slot& slot : m_slots) {
        if (slot.used) {
            flows.push_back(std::move(slot.flow));
            slot.used = false;
        }
    }
    m_size = 0;
    return flows;
}

void FlowTable::Grow() {
    std::vector<Slot> old(m_slots.empty() ? kFirstCapacity : m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (Slot& slot : old) {
        if (!slot.used)
            continue;
        size_t i = Home(slot.key);
        while (m_slots[i].used)
            i = (i + 1) & mask;
        m_slots[i] = std::move(slot);
    }
}
