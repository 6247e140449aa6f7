#include "sip/SipLineArena.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Every object starts on a 16-byte boundary, after a 16-byte note of the arena it came from.
constexpr std::size_t kAlignment = 16;
constexpr std::size_t kNoteSize = 16;
// A later block; the first is sized by the caller's guess.
constexpr std::size_t kBlockSize = 2048;
constexpr std::size_t kSmallestFirst = 1024;
constexpr std::size_t kLargestFirst = 8192;

constexpr std::size_t RoundUp(std::size_t size) {
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}

thread_local CSipLineArena* t_arena = nullptr;

} // namespace

CSipLineArena* CSipLineArena::Create(std::size_t expected) {
    const std::size_t head = RoundUp(sizeof(CSipLineArena));
    const std::size_t size = head + std::clamp(RoundUp(expected), kSmallestFirst, kLargestFirst);
    char* memory = static_cast<char*>(::operator new(size));
    return new (memory) CSipLineArena(size, memory + head, memory + size);
}

void* CSipLineArena::Allocate(std::size_t size) {
    size = RoundUp(size);
    if (size > static_cast<std::size_t>(m_end - m_cursor)) {
        const std::size_t head = RoundUp(sizeof(Block));
        if (size > kBlockSize - head)
            return nullptr;
        char* memory = static_cast<char*>(::operator new(kBlockSize));
        m_later = new (memory) Block{m_later, kBlockSize};
        m_cursor = memory + head;
        m_end = memory + kBlockSize;
    }
    void* room = m_cursor;
    m_cursor += size;
    return room;
}

void CSipLineArena::Release() {
    if (m_holders.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    FreeLaterBlocks();
    const std::size_t size = m_size;
    this->~CSipLineArena();
    ::operator delete(static_cast<void*>(this), size);
}

void CSipLineArena::Rewind() {
    if (m_holders.load(std::memory_order_acquire) != 1)
        return;
    FreeLaterBlocks();
    m_cursor = m_firstBegin;
    m_end = m_firstEnd;
}

void CSipLineArena::FreeLaterBlocks() {
    while (m_later != nullptr) {
        Block* block = m_later;
        m_later = block->next;
        ::operator delete(static_cast<void*>(block), block->size);
    }
}

CSipLineArena* SetThreadSipLineArena(CSipLineArena* arena) {
    CSipLineArena* before = t_arena;
    t_arena = arena;
    return before;
}

void* AllocateSipLine(std::size_t size) {
    CSipLineArena* arena = t_arena;
    char* memory =
        arena != nullptr ? static_cast<char*>(arena->Allocate(kNoteSize + size)) : nullptr;
    if (memory != nullptr) {
        arena->Hold();
    } else {
        memory = static_cast<char*>(::operator new(kNoteSize + size));
        arena = nullptr;
    }
    std::memcpy(memory, &arena, sizeof(arena));
    return memory + kNoteSize;
}

void FreeSipLine(void* object, std::size_t size) noexcept {
    if (object == nullptr)
        return;
    char* memory = static_cast<char*>(object) - kNoteSize;
    CSipLineArena* arena = nullptr;
    std::memcpy(&arena, memory, sizeof(arena));
    if (arena != nullptr)
        arena->Release();
    else
        ::operator delete(static_cast<void*>(memory), kNoteSize + size);
}
