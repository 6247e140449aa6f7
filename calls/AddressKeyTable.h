#pragma once

#include "calls/MediaKeys.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CDataConnection;

// The address list's table, and the SIP call list's by Call-ID: open addressing with linear
// probing on the key's text, which the slot holds itself when it fits (every "%s:%d" key of an
// IPv4 or a short IPv6 address does, and most Call-IDs), beside its hash and the connection. With
// thousands of calls announcing media, the slots are out of the cache when a call's next key comes:
// a look-up then reads one line where the standard map read a bucket, the node before the key's,
// the key's node and the key's text. Longer keys (address pairs, long Call-IDs) live in a map
// beside it. An erase moves the entries after it back, so no deleted markers pile up; the table
// grows at three quarters full and keeps its size, bounded by the most keys it ever held. Not
// thread-safe: the list's lock guards it.
class AddressKeyTable {
public:
    using Value = std::shared_ptr<CDataConnection>;
    static constexpr size_t kInlineKeyBytes = 39;

    // The value under the key, null when there is none.
    Value* Find(std::string_view key);
    // Stores the value under the key unless the key is there already: true when stored. A null
    // value is never stored.
    bool Insert(std::string_view key, const Value& value);
    // Stores the value under the key, replacing the one there.
    void InsertOrAssign(std::string_view key, const Value& value);
    // Takes the value under the key out; null when there was none.
    Value Erase(std::string_view key);
    void Clear();
    // Every value, in no particular order.
    std::vector<Value> Values() const;
    size_t Size() const { return m_size + m_long.size(); }

private:
    // A slot without a value is free: the value is the used mark.
    struct alignas(64) Slot {
        Value value;
        uint64_t hash = 0;
        uint8_t size = 0;
        char key[kInlineKeyBytes];

        bool IsUsed() const { return value != nullptr; }
        bool Holds(std::string_view text, uint64_t textHash) const;
    };
    static_assert(sizeof(Slot) == 64, "a slot is one cache line");
    static constexpr size_t kFirstCapacity = 64;

    static uint64_t Hash(std::string_view key) { return TransparentStringHash{}(key); }
    static size_t HomeOfSlot(const Slot& slot, size_t mask) { return slot.hash & mask; }
    // The key's slot and true, or the free slot that ends its run and false; the table has slots.
    std::pair<size_t, bool> Probe(std::string_view key, uint64_t hash) const;
    // The value of the key's entry and false, or of a new entry for the key and true: the caller
    // gives a new entry its value at once (an entry without one is a free slot).
    std::pair<Value*, bool> Place(std::string_view key);
    void Grow();

    std::vector<Slot> m_slots; // a power of two in size, or empty
    size_t m_size = 0;         // used slots
    StringKeyMap<Value> m_long;
};
