#include "platform/ThreadIDs.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free,
              "the crash handler reads the registry without a lock");

constinit CThreadIDs g_ThreadIDs;

bool CThreadIDs::Add(std::uint32_t threadId, std::string_view name) {
    if (threadId == 0)
        return false;
    std::lock_guard lock(m_lock);
    std::size_t used = m_entriesUsed.load(std::memory_order_relaxed);
    std::size_t freeEntry = used;
    for (std::size_t i = 0; i < used; ++i) {
        std::uint64_t packed = m_entries[i].packed.load(std::memory_order_relaxed);
        if (packed != CThreadIDEntry::kFree && CThreadIDEntry::ThreadIdOf(packed) == threadId)
            return true;
        if (packed == CThreadIDEntry::kFree && freeEntry == used)
            freeEntry = i;
    }
    if (freeEntry == kMaxEntries)
        return false;
    int nameIndex = InternLocked(name);
    if (nameIndex < 0)
        return false;
    // The name is in its table before the entry that points at it is published, and the entry
    // before the count that lets Lookup see it.
    m_entries[freeEntry].packed.store(
        CThreadIDEntry::Pack(threadId, static_cast<std::uint32_t>(nameIndex)),
        std::memory_order_release);
    if (freeEntry == used)
        m_entriesUsed.store(used + 1, std::memory_order_release);
    return true;
}

void CThreadIDs::Remove(std::uint32_t threadId) {
    if (threadId == 0)
        return;
    std::lock_guard lock(m_lock);
    std::size_t used = m_entriesUsed.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < used; ++i) {
        std::uint64_t packed = m_entries[i].packed.load(std::memory_order_relaxed);
        if (packed != CThreadIDEntry::kFree && CThreadIDEntry::ThreadIdOf(packed) == threadId)
            m_entries[i].packed.store(CThreadIDEntry::kFree, std::memory_order_release);
    }
}

const char* CThreadIDs::Lookup(std::uint32_t threadId) const {
    if (threadId == 0)
        return kNotFound;
    std::size_t used = m_entriesUsed.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        std::uint64_t packed = m_entries[i].packed.load(std::memory_order_acquire);
        if (packed != CThreadIDEntry::kFree && CThreadIDEntry::ThreadIdOf(packed) == threadId)
            return m_names[CThreadIDEntry::NameIndexOf(packed)].data();
    }
    return kNotFound;
}

int CThreadIDs::InternLocked(std::string_view name) {
    // A name with a zero byte inside would be cut there by every reader; keep what they read.
    name = name.substr(0, std::min({name.size(), name.find('\0'), kMaxNameLength}));
    std::size_t count = m_nameCount.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i) {
        if (name == std::string_view(m_names[i].data()))
            return static_cast<int>(i);
    }
    if (count == kMaxNames)
        return -1;
    std::memcpy(m_names[count].data(), name.data(), name.size());
    m_names[count][name.size()] = '\0';
    m_nameCount.store(count + 1, std::memory_order_release);
    return static_cast<int>(count);
}

ThreadRegistration::ThreadRegistration(std::string_view name)
    : m_threadId(static_cast<std::uint32_t>(gettid())) {
    g_ThreadIDs.Add(m_threadId, name);
}

ThreadRegistration::~ThreadRegistration() {
    g_ThreadIDs.Remove(m_threadId);
}
