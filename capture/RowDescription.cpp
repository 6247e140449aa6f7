#include "capture/RowDescription.h"

#include <array>
#include <mutex>
#include <unordered_set>

namespace {

const std::string kEmpty;

// The shared texts: append-only, so that a pointer into it stays valid for the process's life.
struct SharedTexts {
    std::mutex lock;
    std::unordered_set<std::string> texts; // guarded by lock
};

SharedTexts& Table() {
    static auto* table = new SharedTexts; // never freed: rows may outlive static destruction
    return *table;
}

// The last texts this thread found, by their first bytes' address: the layers name their rows
// with the same few literals datagram after datagram, and those are found here without the
// table's lock. A hit is checked against the text itself, so a reused buffer is no false hit.
// An address has two places, the one filled last first, in a set chosen by a multiplicative hash
// of the address: with one place each, two hot literals that the linker happened to put a
// multiple of the table's span apart pushed each other out at every datagram and sent every row
// to the lock, in one build and not the next.
struct RecentText {
    const char* data = nullptr;
    const std::string* text = nullptr;
};
constexpr size_t kRecentSets = 16;
constexpr int kRecentSetBits = 4;
static_assert(size_t{1} << kRecentSetBits == kRecentSets);
using RecentSet = std::array<RecentText, 2>;

RecentSet& RecentSetOf(const char* data) {
    thread_local std::array<RecentSet, kRecentSets> recent{};
    const uint64_t hash =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data)) * 0x9E3779B97F4A7C15ull;
    return recent[hash >> (64 - kRecentSetBits)];
}

inline bool Holds(const RecentText& place, std::string_view text) {
    return place.data == text.data() && place.text != nullptr && *place.text == text;
}

const std::string* FindShared(std::string_view text) {
    RecentSet& set = RecentSetOf(text.data());
    if (Holds(set[0], text))
        return set[0].text;
    if (Holds(set[1], text))
        return set[1].text;
    SharedTexts& table = Table();
    const std::string* found = nullptr;
    {
        std::lock_guard guard(table.lock);
        auto existing = table.texts.find(std::string(text));
        if (existing != table.texts.end())
            found = &*existing;
        else if (table.texts.size() < RowDescription::kMostSharedTexts)
            found = &*table.texts.emplace(text).first;
    }
    if (found != nullptr) {
        set[1] = set[0];
        set[0] = {text.data(), found};
    }
    return found;
}

} // namespace

const std::string& RowDescription::str() const {
    if (m_text == 0)
        return kEmpty;
    return *reinterpret_cast<const std::string*>(m_text & ~kOwned);
}

void RowDescription::Assign(std::string_view text) {
    m_text = 0;
    if (text.empty())
        return;
    if (text.size() <= kMostSharedLength) {
        if (const std::string* shared = FindShared(text); shared != nullptr) {
            m_text = reinterpret_cast<uintptr_t>(shared);
            return;
        }
    }
    m_text = reinterpret_cast<uintptr_t>(new std::string(text)) | kOwned;
}

constinit thread_local RowDescription::LastLiterals RowDescription::t_lastLiterals{};

RowDescription RowDescription::OfOtherLiteral(const char* text) {
    struct Known {
        const char* data = nullptr;
        uintptr_t word = 0;
    };
    thread_local std::array<Known, kRecentSets> known{};
    const uint64_t hash =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15ull;
    Known& place = known[hash >> (64 - kRecentSetBits)];
    RowDescription description;
    if (text != nullptr && place.data == text) {
        description.m_text = place.word;
    } else {
        description = RowDescription(text);
        if (!description.IsShared())
            return description;
        place = {text, description.m_text};
    }
    LastLiterals& last = t_lastLiterals;
    last.text[last.next] = text;
    last.word[last.next] = description.m_text;
    last.next = (last.next + 1) % kLastLiterals;
    return description;
}

void RowDescription::Release() {
    if ((m_text & kOwned) != 0)
        delete reinterpret_cast<const std::string*>(m_text & ~kOwned);
    m_text = 0;
}
