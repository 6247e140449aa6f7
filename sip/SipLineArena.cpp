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

// Frees a block with its size where the compiler passes sizes on (the allocator then need not
// look the size up), else without it.
void FreeRoom(void* memory, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(memory, size);
#else
    ::operator delete(memory);
#endif
}

// A block of memory and its size.
struct Room {
    void* memory;
    std::size_t size;
};

// The blocks of the thread's arenas that went, for its next messages: a message takes a block
// or two and gives them back a moment later, which for some allocators is a slow request each
// time (blocks of kilobytes make the C library's malloc gather its freed small chunks first). A
// block serves any request from its size down to three quarters of it, so that little of it
// lies unused; when the store is full, the block kept longest goes back to the heap, so that
// what is kept follows the sizes asked for. The store itself has no destructor: a message may
// still go after the thread's end has emptied it (one the program holds until its very end), and
// must then find it closed, which only a store that outlives its emptying can say.
struct SpareBlocks {
    static constexpr std::size_t kMost = 8;
    Room spares[kMost];
    std::size_t count;
    bool closed;
};

thread_local SpareBlocks t_spares{};

// Empties the thread's store when the thread ends; made with the store's first use.
struct SpareBlocksCloser {
    SpareBlocksCloser() = default;
    SpareBlocksCloser(const SpareBlocksCloser&) = delete;
    SpareBlocksCloser& operator=(const SpareBlocksCloser&) = delete;
    ~SpareBlocksCloser() {
        for (std::size_t i = 0; i < t_spares.count; ++i)
            FreeRoom(t_spares.spares[i].memory, t_spares.spares[i].size);
        t_spares.count = 0;
        t_spares.closed = true;
    }
    void Arm() {}
};

thread_local SpareBlocksCloser t_sparesCloser;

Room TakeBlock(std::size_t size) {
    SpareBlocks& store = t_spares;
    for (std::size_t i = store.count; i-- > 0;) {
        const Room spare = store.spares[i];
        if (spare.size < size || spare.size - spare.size / 4 > size)
            continue;
        std::copy(store.spares + i + 1, store.spares + store.count, store.spares + i);
        --store.count;
        return spare;
    }
    return {::operator new(size), size};
}

void GiveBlock(Room room) {
    SpareBlocks& store = t_spares;
    if (store.closed) {
        FreeRoom(room.memory, room.size);
        return;
    }
    t_sparesCloser.Arm();
    if (store.count == SpareBlocks::kMost) {
        FreeRoom(store.spares[0].memory, store.spares[0].size);
        std::copy(store.spares + 1, store.spares + store.count, store.spares);
        --store.count;
    }
    store.spares[store.count++] = room;
}

} // namespace

CSipLineArena* CSipLineArena::Create(std::size_t expected) {
    const std::size_t head = RoundUp(sizeof(CSipLineArena));
    const Room room =
        TakeBlock(head + std::clamp(RoundUp(expected), kSmallestFirst, kLargestFirst));
    char* memory = static_cast<char*>(room.memory);
    return new (memory) CSipLineArena(room.size, memory + head, memory + room.size);
}

void* CSipLineArena::Allocate(std::size_t size) {
    size = RoundUp(size);
    if (size > static_cast<std::size_t>(m_end - m_cursor)) {
        const std::size_t head = RoundUp(sizeof(Block));
        if (size > kBlockSize - head)
            return nullptr;
        const Room room = TakeBlock(kBlockSize);
        char* memory = static_cast<char*>(room.memory);
        m_later = new (memory) Block{m_later, room.size};
        m_cursor = memory + head;
        m_end = memory + room.size;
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
    GiveBlock({static_cast<void*>(this), size});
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
        GiveBlock({static_cast<void*>(block), block->size});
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
        FreeRoom(memory, kNoteSize + size);
}
