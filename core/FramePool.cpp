#include "core/FramePool.h"

#include <atomic>
#include <iterator>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTORA_FRAME_POOL_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANTORA_FRAME_POOL_OFF 1
#endif

namespace frame_pool {
namespace {

// An RTP datagram of a usual codec fits the 256-byte class, a SIP message one of the larger
// ones; the smallest holds the queued frame object itself.
constexpr size_t kClassBytes[] = {48, 128, 256, 512, 1024, 2048};
constexpr int kClasses = static_cast<int>(std::size(kClassBytes));
// What a class may keep beyond the frames in use, so that a burst leaves no lasting weight.
constexpr size_t kMostPooledBytes = size_t{2} << 20;
// Blocks a thread gathers before it shares them: one compare-and-swap for so many frees.
constexpr int kBatch = 32;

// A pooled block. Blocks are chained into batches through `next`; a shared batch's first block
// also holds the batch's length and the batch shared before it.
struct Node {
    Node* next;
    Node* nextBatch;
    size_t length;
};
static_assert(sizeof(Node) <= kClassBytes[0]);

struct alignas(64) SharedList {
    std::atomic<Node*> batches{nullptr};
    std::atomic<ptrdiff_t> blocks{0};
};
SharedList g_lists[kClasses];

int ClassOf(size_t bytes) {
    for (int c = 0; c < kClasses; ++c) {
        if (bytes <= kClassBytes[c])
            return c;
    }
    return -1;
}

size_t MostPooled(int c) {
    return kMostPooledBytes / kClassBytes[c];
}

void FreeChain(Node* node) {
    while (node != nullptr) {
        Node* next = node->next;
        ::operator delete(node);
        node = next;
    }
}

// Plain data, so that a thread's frees during its own exit still find it; CacheCloser empties it.
struct ThreadCache {
    struct Chain {
        Node* head;
        int length;
    };
    Node* current[kClasses]; // blocks of the batch being handed out
    Node* batches[kClasses]; // batches taken from the shared list, not yet started
    Chain freed[kClasses];   // blocks this thread let go of, not yet shared
    bool armed;              // the closer is set to empty the cache when the thread ends
    bool closed;             // the thread is ending: the general allocator serves it
};
thread_local ThreadCache t_cache;

struct CacheCloser {
    ~CacheCloser() {
        ThreadCache& cache = t_cache;
        cache.closed = true;
        for (int c = 0; c < kClasses; ++c) {
            FreeChain(cache.current[c]);
            for (Node* batch = cache.batches[c]; batch != nullptr;) {
                Node* next = batch->nextBatch;
                g_lists[c].blocks.fetch_sub(static_cast<ptrdiff_t>(batch->length),
                                            std::memory_order_relaxed);
                FreeChain(batch);
                batch = next;
            }
            FreeChain(cache.freed[c].head);
            cache.current[c] = cache.batches[c] = nullptr;
            cache.freed[c] = {};
        }
    }
    void Arm() {}
};
thread_local CacheCloser t_closer;

void Arm(ThreadCache& cache) {
    if (!cache.armed) {
        cache.armed = true;
        t_closer.Arm();
    }
}

// The next batch to hand out: this thread's own frees first, as they are warm and need no
// atomic, then a batch taken before, then whatever the other threads shared since.
Node* NextBatch(ThreadCache& cache, int c) {
    ThreadCache::Chain& freed = cache.freed[c];
    if (freed.head != nullptr) {
        Node* own = freed.head;
        freed = {};
        return own;
    }
    Node* batch = cache.batches[c];
    if (batch == nullptr)
        batch = g_lists[c].batches.exchange(nullptr, std::memory_order_acquire);
    if (batch == nullptr)
        return nullptr;
    Arm(cache);
    cache.batches[c] = batch->nextBatch;
    g_lists[c].blocks.fetch_sub(static_cast<ptrdiff_t>(batch->length), std::memory_order_relaxed);
    return batch;
}

void Share(ThreadCache::Chain& chain, int c) {
    SharedList& list = g_lists[c];
    Node* batch = chain.head;
    const auto length = static_cast<size_t>(chain.length);
    chain = {};
    if (static_cast<size_t>(list.blocks.load(std::memory_order_relaxed)) + length > MostPooled(c)) {
        FreeChain(batch);
        return;
    }
    batch->length = length;
    list.blocks.fetch_add(static_cast<ptrdiff_t>(length), std::memory_order_relaxed);
    Node* top = list.batches.load(std::memory_order_relaxed);
    do {
        batch->nextBatch = top;
    } while (!list.batches.compare_exchange_weak(top, batch, std::memory_order_release,
                                                 std::memory_order_relaxed));
}

} // namespace

#ifdef VANTORA_FRAME_POOL_OFF
bool Recycles() {
    return false;
}
void* Allocate(size_t bytes) {
    return ::operator new(bytes);
}
void Free(void* block, size_t) noexcept {
    ::operator delete(block);
}
#else
bool Recycles() {
    return true;
}

void* Allocate(size_t bytes) {
    const int c = ClassOf(bytes);
    ThreadCache& cache = t_cache;
    // A block of a class is as large as its class, whoever frees it later.
    if (c < 0 || cache.closed)
        return ::operator new(c < 0 ? bytes : kClassBytes[c]);
    Node* block = cache.current[c];
    if (block == nullptr)
        block = NextBatch(cache, c);
    if (block == nullptr)
        return ::operator new(kClassBytes[c]);
    cache.current[c] = block->next;
    return block;
}

void Free(void* block, size_t bytes) noexcept {
    if (block == nullptr)
        return;
    const int c = ClassOf(bytes);
    ThreadCache& cache = t_cache;
    if (c < 0 || cache.closed) {
        ::operator delete(block);
        return;
    }
    Arm(cache);
    ThreadCache::Chain& chain = cache.freed[c];
    chain.head = ::new (block) Node{chain.head, nullptr, 0};
    if (++chain.length == kBatch)
        Share(chain, c);
}
#endif

size_t PooledBlocks() {
    ptrdiff_t blocks = 0;
    for (const SharedList& list : g_lists)
        blocks += list.blocks.load(std::memory_order_relaxed);
    return blocks > 0 ? static_cast<size_t>(blocks) : 0;
}

} // namespace frame_pool
