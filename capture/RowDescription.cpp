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
struct RecentText {
    const char* data = nullptr;
    const std::string* text = nullptr;
};
constexpr size_t kRecentTexts = 16;

const std::string* FindShared(std::string_view text) {
    thread_local std::array<RecentText, kRecentTexts> recent{};
    RecentText& slot = recent[(reinterpret_cast<uintptr_t>(text.data()) >> 3) % kRecentTexts];
    if (slot.data == text.data() && slot.text != nullptr && *slot.text == text)
        return slot.text;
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
    if (found != nullptr)
        slot = {text.data(), found};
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

void RowDescription::Release() {
    if ((m_text & kOwned) != 0)
        delete reinterpret_cast<const std::string*>(m_text & ~kOwned);
    m_text = 0;
}
