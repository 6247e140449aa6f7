#pragma once

#include <cstddef>

// Memory for captured frames, recycled rather than freed. A capture thread copies every frame
// and the IP thread lets go of it (or the rows that keep its bytes do, later): through the
// general allocator each of those is a free of another thread's block, which the allocator
// batches back to the block's owner under a lock, and at a million frames a second that costs
// more than analysing a small RTP datagram. Here a freed block goes onto the list its size
// class shares between threads, a few dozen at a time, and the next frame of that size takes it
// from there. The lists keep a bounded number of blocks; past that, and for large frames, blocks
// come from and go back to the general allocator.
// Any thread; a block may be freed on another thread than the one that took it.
namespace frame_pool {

// A block of at least `bytes` bytes, aligned as operator new aligns.
void* Allocate(size_t bytes);
// Gives back a block that Allocate returned for the same `bytes`.
void Free(void* block, size_t bytes) noexcept;

// False in builds under the address checker, where every block is its own allocation so that a
// frame used after it was let go is still caught.
bool Recycles();

// How many blocks the lists hold now, over every size class: an estimate (each thread's own
// few dozen are counted as they move), for tests and the memory figures.
size_t PooledBlocks();

} // namespace frame_pool

// An allocator over the pool, for std::allocate_shared of a frame's bytes.
template <class T>
struct FramePoolAllocator {
    using value_type = T;

    FramePoolAllocator() = default;
    template <class U>
    FramePoolAllocator(const FramePoolAllocator<U>&) noexcept {}

    T* allocate(size_t n) { return static_cast<T*>(frame_pool::Allocate(n * sizeof(T))); }
    void deallocate(T* block, size_t n) noexcept { frame_pool::Free(block, n * sizeof(T)); }

    template <class U>
    bool operator==(const FramePoolAllocator<U>&) const noexcept {
        return true;
    }
};
