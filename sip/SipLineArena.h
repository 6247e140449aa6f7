#pragma once

#include <atomic>
#include <cstddef>

// Memory for the line objects of one message. A message's lines are made one after the other
// while it is parsed and go together when it goes: taking them from a block or two of the
// message's own spares the allocator a call per line each way (a message has some twenty
// lines), and the blocks go back in one step. A line may outlive its message (CSipLineSet::Remove
// hands one out), so the blocks stay until the message and every line made in them have let go.
// A message and its lines are used by one thread at a time; the count of holders is atomic all
// the same, as a line handed out may go on another thread.
class CSipLineArena {
public:
    // A new arena, held once by its owner, whose first block takes about `expected` bytes.
    static CSipLineArena* Create(std::size_t expected);
    CSipLineArena(const CSipLineArena&) = delete;
    CSipLineArena& operator=(const CSipLineArena&) = delete;

    // Room for `size` bytes, aligned for any line object; null when more than a block is asked
    // for. The caller holds the arena for what it took.
    void* Allocate(std::size_t size);
    void Hold() { m_holders.fetch_add(1, std::memory_order_relaxed); }
    // The last holder frees the blocks.
    void Release();
    // Starts over at the first block when only the owner holds the arena (a message parsed
    // anew after its lines went), so that parsing one message again and again does not grow it.
    void Rewind();

private:
    struct Block {
        Block* next;
        std::size_t size;
    };

    CSipLineArena(std::size_t size, char* begin, char* end)
        : m_size(size), m_firstBegin(begin), m_firstEnd(end), m_cursor(begin), m_end(end) {}
    ~CSipLineArena() = default;
    void FreeLaterBlocks();

    std::atomic<std::size_t> m_holders{1};
    std::size_t m_size; // of the allocation the arena and its first block share
    char* m_firstBegin;
    char* m_firstEnd;
    char* m_cursor;
    char* m_end;
    Block* m_later = nullptr;
};

// Makes `arena` the one that line objects made on this thread come from (null: the heap) and
// hands back the one before. A message sets its own while it parses (SipLineArenaScope).
CSipLineArena* SetThreadSipLineArena(CSipLineArena* arena);

class SipLineArenaScope {
public:
    explicit SipLineArenaScope(CSipLineArena* arena) : m_before(SetThreadSipLineArena(arena)) {}
    ~SipLineArenaScope() { SetThreadSipLineArena(m_before); }
    SipLineArenaScope(const SipLineArenaScope&) = delete;
    SipLineArenaScope& operator=(const SipLineArenaScope&) = delete;

private:
    CSipLineArena* m_before;
};

// The allocation functions of the line classes: from the thread's arena when it has one and
// room, else from the heap; each object notes which, just before it.
void* AllocateSipLine(std::size_t size);
void FreeSipLine(void* object, std::size_t size) noexcept;
