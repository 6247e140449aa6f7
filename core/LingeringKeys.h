#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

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
        const std::string_view kept = m_order.emplace_back(Noted{time, std::string(key)}).key;
        const auto [entry, added] = m_entries.try_emplace(kept, Entry{time, value});
        if (!added) {
            // A key noted again takes the view of its newest record as its key.
            auto node = m_entries.extract(entry);
            node.key() = kept;
            node.mapped() = Entry{time, value};
            m_entries.insert(std::move(node));
        }
        Forget(time);
    }

    // The value of `key` when a message at `time` comes after it was noted, and not later than
    // the entry lasts; null otherwise. A message from before (the same capture replayed again)
    // does not belong to what was let go.
    const Value* Find(std::string_view key, int64_t time) const {
        const auto found = m_entries.find(key);
        if (found == m_entries.end())
            return nullptr;
        const Entry& entry = found->second;
        if (time < entry.time || time - entry.time > m_linger)
            return nullptr;
        return &entry.value;
    }

    std::size_t GetCount() const { return m_entries.size(); }
    void Clear() {
        m_entries.clear();
        m_order.clear();
    }

private:
    struct Entry {
        int64_t time = 0;
        Value value{};
    };
    struct Noted {
        int64_t time = 0;
        std::string key;
    };

    void Forget(int64_t now) {
        while (!m_order.empty()) {
            const Noted& oldest = m_order.front();
            if (m_order.size() <= kMaxEntries && now - oldest.time <= m_linger)
                break;
            // A key noted again since keeps its newer entry.
            const auto found = m_entries.find(oldest.key);
            if (found != m_entries.end() && found->second.time == oldest.time)
                m_entries.erase(found);
            m_order.pop_front();
        }
    }

    // Each key is kept once, in the order of Note: a deque never moves what it holds, so the
    // table's keys are views of the newest record of their key, which is also the last of that
    // key's records to go.
    std::unordered_map<std::string_view, Entry> m_entries;
    std::deque<Noted> m_order;
    int64_t m_linger;
};
