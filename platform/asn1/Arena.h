#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace asn1 {

// Memory for the nodes of one decoded value: allocation is a pointer bump in a chunk, and the
// whole value goes away at once. A budget bounds what one (possibly hostile) encoding may claim.
class Arena {
public:
    explicit Arena(size_t firstChunk = 16 * 1024);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // nullptr when the budget would be passed.
    void* Allocate(size_t size, size_t alignment = alignof(std::max_align_t));
    template <typename T>
    T* AllocateArray(size_t count) {
        if (count > m_budget / sizeof(T))
            return nullptr;
        return static_cast<T*>(Allocate(count * sizeof(T), alignof(T)));
    }

    void SetBudget(size_t bytes) { m_budget = bytes; }
    size_t Used() const { return m_used; }
    // Forgets every allocation; keeps the first chunk for the next value.
    void Reset();

private:
    struct Chunk {
        std::unique_ptr<uint8_t[]> data;
        size_t size;
    };
    std::vector<Chunk> m_chunks;
    size_t m_offset = 0; // in the last chunk
    size_t m_used = 0;
    size_t m_budget = SIZE_MAX;
    size_t m_firstChunk;
};

} // namespace asn1
