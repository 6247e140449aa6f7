#include "platform/asn1/Arena.h"

#include <algorithm>

namespace asn1 {

namespace {
constexpr size_t kLargestChunk = 1024 * 1024;
}

Arena::Arena(size_t firstChunk) : m_firstChunk(firstChunk ? firstChunk : 1024) {}

void* Arena::Allocate(size_t size, size_t alignment) {
    if (size == 0)
        size = 1;
    if (size > m_budget || m_used > m_budget - size)
        return nullptr;
    if (!m_chunks.empty()) {
        Chunk& chunk = m_chunks.back();
        size_t start = (m_offset + alignment - 1) & ~(alignment - 1);
        if (start <= chunk.size && size <= chunk.size - start) {
            m_offset = start + size;
            m_used += size;
            return chunk.data.get() + start;
        }
    }
    size_t chunkSize =
        m_chunks.empty() ? m_firstChunk : std::min(m_chunks.back().size * 2, kLargestChunk);
    chunkSize = std::max(chunkSize, size + alignment);
    m_chunks.push_back({std::make_unique<uint8_t[]>(chunkSize), chunkSize});
    uint8_t* base = m_chunks.back().data.get();
    uintptr_t address = reinterpret_cast<uintptr_t>(base);
    size_t start = ((address + alignment - 1) & ~(uintptr_t(alignment) - 1)) - address;
    m_offset = start + size;
    m_used += size;
    return base + start;
}

void Arena::Reset() {
    if (m_chunks.size() > 1)
        m_chunks.erase(m_chunks.begin() + 1, m_chunks.end());
    m_offset = 0;
    m_used = 0;
}

} // namespace asn1
