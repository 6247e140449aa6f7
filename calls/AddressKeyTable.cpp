#include "calls/AddressKeyTable.h"

#include "core/LinearProbing.h"

#include <cstring>
#include <utility>

bool AddressKeyTable::Slot::Holds(std::string_view text, uint64_t textHash) const {
    return hash == textHash && size == text.size() && std::memcmp(key, text.data(), size) == 0;
}

std::pair<size_t, bool> AddressKeyTable::Probe(std::string_view key, uint64_t hash) const {
    const size_t mask = m_slots.size() - 1;
    // The table is at most three quarters full, so every run ends in a free slot.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (!slot.IsUsed())
            return {i, false};
        if (slot.Holds(key, hash))
            return {i, true};
    }
}

AddressKeyTable::Value* AddressKeyTable::Find(std::string_view key) {
    if (key.size() > kInlineKeyBytes) {
        const auto found = m_long.find(key);
        return found == m_long.end() ? nullptr : &found->second;
    }
    if (m_size == 0)
        return nullptr;
    const auto [index, found] = Probe(key, Hash(key));
    return found ? &m_slots[index].value : nullptr;
}

std::pair<AddressKeyTable::Value*, bool> AddressKeyTable::Place(std::string_view key) {
    if (key.size() > kInlineKeyBytes) {
        const auto [entry, added] = m_long.try_emplace(std::string(key));
        return {&entry->second, added};
    }
    if ((m_size + 1) * 4 > m_slots.size() * 3)
        Grow();
    const uint64_t hash = Hash(key);
    const auto [index, found] = Probe(key, hash);
    Slot& slot = m_slots[index];
    if (found)
        return {&slot.value, false};
    slot.hash = hash;
    slot.size = static_cast<uint8_t>(key.size());
    std::memcpy(slot.key, key.data(), key.size());
    ++m_size;
    return {&slot.value, true};
}

bool AddressKeyTable::Insert(std::string_view key, const Value& value) {
    if (!value)
        return false;
    const auto [held, added] = Place(key);
    if (added)
        *held = value;
    return added;
}

void AddressKeyTable::InsertOrAssign(std::string_view key, const Value& value) {
    if (value)
        *Place(key).first = value;
}

AddressKeyTable::Value AddressKeyTable::Erase(std::string_view key) {
    if (key.size() > kInlineKeyBytes) {
        const auto found = m_long.find(key);
        if (found == m_long.end())
            return nullptr;
        Value taken = std::move(found->second);
        m_long.erase(found);
        return taken;
    }
    if (m_size == 0)
        return nullptr;
    const auto [hole, found] = Probe(key, Hash(key));
    if (!found)
        return nullptr;
    Value taken = std::move(m_slots[hole].value);
    --m_size;
    linear_probing::CloseHole(m_slots, hole, HomeOfSlot);
    return taken;
}

std::vector<AddressKeyTable::Value> AddressKeyTable::Values() const {
    std::vector<Value> values;
    values.reserve(Size());
    for (const Slot& slot : m_slots)
        if (slot.IsUsed())
            values.push_back(slot.value);
    for (const auto& [key, value] : m_long)
        values.push_back(value);
    return values;
}

void AddressKeyTable::Clear() {
    for (Slot& slot : m_slots)
        slot.value.reset();
    m_size = 0;
    m_long.clear();
}

void AddressKeyTable::Grow() {
    linear_probing::Grow(m_slots, kFirstCapacity, HomeOfSlot);
}
