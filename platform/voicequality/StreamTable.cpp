#include "platform/voicequality/StreamTable.h"

#include "platform/voicequality/VoiceStream.h"

namespace vqmon {

StreamTable::StreamTable(uint32_t capacity)
    : m_capacity(capacity), m_chunks((capacity + kChunkSize - 1) / kChunkSize) {
    for (auto& chunk : m_chunks) {
        chunk.store(nullptr, std::memory_order_relaxed);
    }
}

StreamTable::~StreamTable() {
    for (auto& chunk : m_chunks) {
        delete chunk.load(std::memory_order_acquire);
    }
}

StreamTable::Slot* StreamTable::SlotAt(uint32_t index) {
    const uint32_t chunkIndex = index / kChunkSize;
    if (chunkIndex >= m_chunks.size()) {
        return nullptr;
    }
    Chunk* chunk = m_chunks[chunkIndex].load(std::memory_order_acquire);
    return chunk == nullptr ? nullptr : &chunk->slots[index % kChunkSize];
}

StreamTable::Slot* StreamTable::Find(uint32_t handle) {
    const uint32_t indexPlusOne = handle & kMaxCapacity;
    if (indexPlusOne == 0 || indexPlusOne > m_capacity) {
        return nullptr;
    }
    return SlotAt(indexPlusOne - 1);
}

uint32_t StreamTable::Add(std::unique_ptr<VoiceStream> stream) {
    std::lock_guard tableLock(m_mutex);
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
    std::lock_guard slotLock(slot->mutex);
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
        std::lock_guard slotLock(slot->mutex);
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
