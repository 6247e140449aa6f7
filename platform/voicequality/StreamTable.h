#pragma once

#include "platform/SpinLock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vqmon {

class VoiceStream;

// The streams that exist, by handle. A handle carries a slot index and the slot's generation,
// so a handle of a destroyed stream never reaches the stream that later took its slot, even
// across a clean-up and a new start. Each slot has its own lock, and finding a slot takes no
// lock at all, so calls on different streams never wait for each other; create and destroy
// take the table's lock as well.
//
// The table lives as long as the process: closing it destroys its streams but keeps its slots,
// so that a call racing with the library's clean-up meets an empty slot, not freed memory.
class StreamTable {
public:
    // Constant: the library's table is made before any code runs.
    constexpr StreamTable() = default;
    ~StreamTable();
    StreamTable(const StreamTable&) = delete;
    StreamTable& operator=(const StreamTable&) = delete;

    // False when the table is open already.
    bool Open(uint32_t capacity);
    // Destroys every stream; false when the table was not open.
    bool Close();
    bool IsOpen() const { return m_open.load(std::memory_order_acquire); }

    // 0 when the table is full or closed.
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
        std::lock_guard lock(slot->lock);
        if (slot->generation != GenerationOf(handle) || !slot->stream) {
            return false;
        }
        work(*slot->stream);
        return true;
    }

    class Held;
    // The stream of `handle` held under its slot's lock, when the lock is free at once; else
    // (the lock taken, or no such stream) an empty Held, and With tells which.
    Held TryHold(uint32_t handle);

    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kMaxCapacity = (1u << kIndexBits) - 1;

private:
    static constexpr uint32_t kChunkSize = 1024;
    static constexpr uint32_t kChunks = (kMaxCapacity + kChunkSize - 1) / kChunkSize;

    // The IP thread takes a stream's slot for each of its datagrams, nearly always alone: a
    // one-byte lock.
    struct Slot {
        SpinLock lock;
        uint32_t generation = 0;
        std::unique_ptr<VoiceStream> stream;
    };
    struct Chunk {
        Slot slots[kChunkSize];
    };

    static uint32_t GenerationOf(uint32_t handle) { return handle >> kIndexBits; }
    // Inline: every packet of every stream finds its slot.
    Slot* Find(uint32_t handle) {
        const uint32_t indexPlusOne = handle & kMaxCapacity;
        if (indexPlusOne == 0) {
            return nullptr;
        }
        return SlotAt(indexPlusOne - 1);
    }
    Slot* SlotAt(uint32_t index) {
        const uint32_t chunkIndex = index / kChunkSize;
        if (chunkIndex >= kChunks) {
            return nullptr;
        }
        Chunk* chunk = m_chunks[chunkIndex].load(std::memory_order_acquire);
        return chunk == nullptr ? nullptr : &chunk->slots[index % kChunkSize];
    }

public:
    // A stream under its slot's lock, let go as the Held goes.
    class Held {
    public:
        Held() = default;
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() {
            if (m_slot != nullptr) {
                m_slot->lock.unlock();
            }
        }
        VoiceStream* Stream() const { return m_slot != nullptr ? m_slot->stream.get() : nullptr; }

    private:
        friend class StreamTable;
        explicit Held(Slot* slot) : m_slot(slot) {}
        Slot* m_slot = nullptr;
    };

private:
    // Chunks are made as the table grows and live as long as the table; readers find them
    // without the table's lock.
    std::atomic<Chunk*> m_chunks[kChunks]{};
    std::mutex m_mutex; // guards everything below
    std::atomic<bool> m_open{false};
    uint32_t m_capacity = 0;
    std::vector<uint32_t> m_free;
    uint32_t m_used = 0; // slots made so far
    std::atomic<uint32_t> m_count{0};
};

inline StreamTable::Held StreamTable::TryHold(uint32_t handle) {
    Slot* slot = Find(handle);
    if (slot == nullptr || !slot->lock.try_lock()) {
        return Held();
    }
    if (slot->generation != GenerationOf(handle) || !slot->stream) {
        slot->lock.unlock();
        return Held();
    }
    return Held(slot);
}

} // namespace vqmon
