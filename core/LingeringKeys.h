#pragma once

#include "core/LinearProbing.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Keys noted a short while ago, each with a value: the dialogs and calls an analyzer let go,
// whose late messages must not start a call of their own. An entry lasts `linger` of capture
// time from the last time its key was noted, and the table never holds more than kMaxEntries
// (the oldest go first). Owned by one thread.
template <typename Value>
class CLingeringKeys {
public:
    static constexpr std::size_t kMaxEntries = 10000;

    // `linger`: how long an entry holds after it was noted (capture time, microseconds).
    explicit CLingeringKeys(int64_t linger) : m_linger(linger) {}

    // `key` was noted (again) at `time` (capture time, microseconds); an empty key is not.
    void Note(std::string_view key, int64_t time, Value value = {}) {
        if (key.empty())
            return;
        const Noted& kept = m_order.emplace_back(Noted{time, value, std::string(key)});
        // A key noted again takes its newest record as its entry.
        const uint64_t hash = Hash(key);
        if (Slot* const slot = FindSlot(key, hash))
            slot->record = &kept;
        else
            Insert(Slot{hash, &kept});
        Forget(time);
    }

    // The value of `key` when a message at `time` comes after it was noted, and not later than
    // the entry lasts; null otherwise. A message from before (the same capture replayed again)
    // does not belong to what was let go.
    const Value* Find(std::string_view key, int64_t time) const {
        const Slot* const slot = FindSlot(key, Hash(key));
        if (slot == nullptr)
            return nullptr;
        const Noted& entry = *slot->record;
        if (time < entry.time || time - entry.time > m_linger)
            return nullptr;
        return &entry.value;
    }

    std::size_t GetCount() const { return m_count; }
    void Clear() {
        m_slots.clear();
        m_count = 0;
        m_order.clear();
    }

private:
    struct Noted {
        int64_t time = 0;
        Value value{};
        std::string key;
    };
    // An entry: the hash of its key and its newest record. Looked up on every message of the
    // analyzers that keep such a table, where a node-based map walked a bucket's list through
    // memory mostly out of the cache.
    // A moved-from slot is free, as the table's steps expect.
    struct Slot {
        uint64_t hash = 0;
        const Noted* record = nullptr;

        Slot() = default;
        Slot(uint64_t keyHash, const Noted* newest) : hash(keyHash), record(newest) {}
        Slot(Slot&& other) noexcept
            : hash(other.hash), record(std::exchange(other.record, nullptr)) {}
        Slot& operator=(Slot&& other) noexcept {
            hash = other.hash;
            record = std::exchange(other.record, nullptr);
            return *this;
        }
        bool IsUsed() const { return record != nullptr; }
    };

    static uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
    static size_t Home(const Slot& slot, size_t mask) { return slot.hash & mask; }

    const Slot* FindSlot(std::string_view key, uint64_t hash) const {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask; m_slots[i].IsUsed(); i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.hash == hash && slot.record->key == key)
                return &slot;
        }
        return nullptr;
    }
    Slot* FindSlot(std::string_view key, uint64_t hash) {
        return const_cast<Slot*>(std::as_const(*this).FindSlot(key, hash));
    }
    void Insert(Slot entry) {
        // At most half full, so that a miss ends soon at an empty slot.
        if ((m_count + 1) * 2 > m_slots.size())
            linear_probing::Grow(m_slots, 64, Home);
        const size_t mask = m_slots.size() - 1;
        size_t i = entry.hash & mask;
        while (m_slots[i].IsUsed())
            i = (i + 1) & mask;
        m_slots[i] = std::move(entry);
        ++m_count;
    }
    // Takes out the entry of the record's key unless the key was noted again since, at another
    // time: that newer entry stays. A key noted twice at one time goes with its first record.
    void EraseRecord(const Noted& record) {
        Slot* const slot = FindSlot(record.key, Hash(record.key));
        if (slot == nullptr || slot->record->time != record.time)
            return;
        *slot = Slot{};
        --m_count;
        linear_probing::CloseHole(m_slots, static_cast<size_t>(slot - m_slots.data()), Home);
    }

    void Forget(int64_t now) {
        while (!m_order.empty()) {
            const Noted& oldest = m_order.front();
            if (m_order.size() <= kMaxEntries && now - oldest.time <= m_linger)
                break;
            EraseRecord(oldest);
            m_order.pop_front();
        }
    }

    // Every record, in the order of Note: a deque never moves what it holds, so that an entry
    // points at the newest record of its key, which is also the last of that key's records to
    // go.
    std::deque<Noted> m_order;
    std::vector<Slot> m_slots; // a power of two in size, at most half used
    std::size_t m_count = 0;
    int64_t m_linger;
};
