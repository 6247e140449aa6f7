#include "platform/voicequality/StreamTable.h"

#include "platform/voicequality/VoiceStream.h"

#include <algorithm>

namespace vqmon {

StreamTable::~StreamTable() {
    for (auto& chunk : m_chunks) {
        delete chunk.load(std::memory_order_acquire);
    }
}

bool StreamTable::Open(uint32_t capacity) {
    std::lock_guard tableLock(m_mutex);
    if (m_open.load(std::memory_order_relaxed)) {
        return false;
    }
    m_capacity = std::clamp<uint32_t>(capacity, 1, kMaxCapacity);
    // Slots beyond the new capacity stay made but unused.
    m_free.erase(std::remove_if(m_free.begin(), m_free.end(),
                                [&](uint32_t index) { return index >= m_capacity; }),
                 m_free.end());
    m_open.store(true, std::memory_order_release);
    return true;
}

bool StreamTable::Close() {
    std::vector<std::unique_ptr<VoiceStream>> doomed;
    {
        std::lock_guard tableLock(m_mutex);
        if (!m_open.load(std::memory_order_relaxed)) {
            return false;
        }
        m_open.store(false, std::memory_order_release);
        m_free.clear();
        for (uint32_t index = 0; index < m_used; ++index) {
            Slot* slot = SlotAt(index);
            {
                std::lock_guard slotLock(slot->lock);
                if (slot->stream) {
                    doomed.push_back(std::move(slot->stream));
                }
            }
            m_free.push_back(index);
        }
        // Hand out low slots first after the next start.
        std::reverse(m_free.begin(), m_free.end());
        m_count.store(0, std::memory_order_relaxed);
    }
    return true;
}

uint32_t StreamTable::Add(std::unique_ptr<VoiceStream> stream) {
    std::lock_guard tableLock(m_mutex);
    if (!m_open.load(std::memory_order_relaxed) || m_count.load() >= m_capacity) {
        return 0;
    }
    uint32_t index = 0;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        if (m_used >= m_capacity) {
            return 0;
        }
        index = m_used;
        auto& chunk = m_chunks[index / kChunkSize];
        if (chunk.load(std::memory_order_relaxed) == nullptr) {
            chunk.store(new Chunk, std::memory_order_release);
        }
        ++m_used;
    }
    Slot* slot = SlotAt(index);
    std::lock_guard slotLock(slot->lock);
    // Generations run 1 .. 4095 and skip 0, so no handle is ever 0.
    slot->generation = slot->generation % ((1u << (32 - kIndexBits)) - 1) + 1;
    slot->stream = std::move(stream);
    m_count.fetch_add(1, std::memory_order_relaxed);
    return (slot->generation << kIndexBits) | (index + 1);
}

bool StreamTable::Remove(uint32_t handle) {
    Slot* slot = Find(handle);
    if (slot == nullptr) {
        return false;
    }
    std::unique_ptr<VoiceStream> doomed;
    {
        std::lock_guard tableLock(m_mutex);
        std::lock_guard slotLock(slot->lock);
        if (slot->generation != GenerationOf(handle) || !slot->stream) {
            return false;
        }
        doomed = std::move(slot->stream);
        m_free.push_back((handle & kMaxCapacity) - 1);
        m_count.fetch_sub(1, std::memory_order_relaxed);
    }
    return true;
}

} // namespace vqmon
