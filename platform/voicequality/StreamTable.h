#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vqmon {

class VoiceStream;

// The streams that exist, by handle. A handle carries a slot index and the slot's generation,
// so a handle of a destroyed stream never reaches the stream that took its slot. Each slot has
// its own lock: calls on different streams never wait for each other; create and destroy take
// the table's lock as well.
class StreamTable {
public:
    explicit StreamTable(uint32_t capacity);
    ~StreamTable();
    StreamTable(const StreamTable&) = delete;
    StreamTable& operator=(const StreamTable&) = delete;

    // 0 when the table is full.
    uint32_t Add(std::unique_ptr<VoiceStream> stream);
    bool Remove(uint32_t handle);
    uint32_t Count() const { return m_count.load(std::memory_order_relaxed); }

    // Runs `work` on the stream under its slot's lock; false when the handle names none.
    template <typename Work>
    bool With(uint32_t handle, Work&& work) {
        Slot* slot = Find(handle);
        if (slot == nullptr) {
            return false;
        }
        std::lock_guard lock(slot->mutex);
        if (slot->generation != GenerationOf(handle) || !slot->stream) {
            return false;
        }
        work(*slot->stream);
        return true;
    }

    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kMaxCapacity = (1u << kIndexBits) - 1;

private:
    static constexpr uint32_t kChunkSize = 1024;

    struct Slot {
        std::mutex mutex;
        uint32_t generation = 0;
        std::unique_ptr<VoiceStream> stream;
    };
    struct Chunk {
        Slot slots[kChunkSize];
    };

    static uint32_t GenerationOf(uint32_t handle) { return handle >> kIndexBits; }
    Slot* Find(uint32_t handle);
    Slot* SlotAt(uint32_t index);

    const uint32_t m_capacity;
    // Chunks are made as the table grows and live as long as the table; readers find them
    // without the table's lock.
    std::vector<std::atomic<Chunk*>> m_chunks;
    std::mutex m_mutex; // guards the free list and chunk creation
    std::vector<uint32_t> m_free;
    uint32_t m_used = 0; // slots handed out at least once
    std::atomic<uint32_t> m_count{0};
};

} // namespace vqmon
