#include "core/FramePool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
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

// The classes of frames up to a whole Ethernet frame with the shared pointer's own 47 bytes
// (RTP and RTCP datagrams are nearly all of them: a G.711 datagram of 20 ms takes 261, one of
// 60 ms 581, a video datagram up to 1,561), as fine as the general allocator's, so that a frame
// whose bytes rows keep for a while takes no more room than it did there; the smallest holds the
// queued frame object itself. Larger frames (jumbo frames, reassembled datagrams) are few, and
// stay with the general allocator.
constexpr size_t kClassBytes[] = {48,  64,  80,  96,  112, 128, 160,  192,  224,  256, 320,
                                  384, 448, 512, 640, 768, 896, 1024, 1280, 1536, 1792};
constexpr int kClasses = static_cast<int>(std::size(kClassBytes));
// What a class may keep beyond the frames in use, so that a burst leaves no lasting weight. The
// blocks go round between the frames waiting for the IP thread and the lists: the capture side
// takes them back as it fills the queue again, so the lists hold at most about as many as the
// queue does (4,096 frames in a replay) at a time. Counted are the blocks shared and those a
// thread took from there and still holds.
constexpr size_t kMostPooledBlocks = 8192;
constexpr size_t kMostPooledBytes = size_t{2} << 20;

ptrdiff_t MostPooled(int c) {
    return static_cast<ptrdiff_t>(std::min(kMostPooledBlocks, kMostPooledBytes / kClassBytes[c]));
}
// Blocks a thread gathers before it shares them: one compare-and-swap for so many frees. (The
// pool's steps go unused where the address checker's build turns the pool off.)
[[maybe_unused]] constexpr int kBatch = 32;

// A pooled block. Blocks are chained into batches through `next`; a shared batch's first block
// also holds the batch shared before it.
struct Node {
    Node* next;
    Node* nextBatch;
};
static_assert(sizeof(Node) <= kClassBytes[0]);

struct alignas(64) SharedList {
    std::atomic<Node*> batches{nullptr};
    std::atomic<ptrdiff_t> blocks{0};
};
SharedList g_lists[kClasses];

// Every class is a multiple of 16 bytes: the class of a size is one look-up by its sixteenths,
// as every frame is allocated and freed once and a search through the classes took longer
// than the rest of the free.
constexpr size_t kClassStep = 16;
constexpr size_t kLargestClass = kClassBytes[kClasses - 1];
constexpr auto kClassBySteps = [] {
    std::array<int8_t, kLargestClass / kClassStep + 1> table{};
    int c = 0;
    for (size_t steps = 0; steps < table.size(); ++steps) {
        while (kClassBytes[c] < steps * kClassStep)
            ++c;
        table[steps] = static_cast<int8_t>(c);
    }
    return table;
}();
static_assert(std::all_of(std::begin(kClassBytes), std::end(kClassBytes),
                          [](size_t bytes) { return bytes % kClassStep == 0; }));

[[maybe_unused]] int ClassOf(size_t bytes) {
    if (bytes > kLargestClass)
        return -1;
    return kClassBySteps[(bytes + kClassStep - 1) / kClassStep];
}

// Frees the chain's blocks to the general allocator; how many there were.
size_t FreeChain(Node* node) {
    size_t blocks = 0;
    for (; node != nullptr; ++blocks) {
        Node* next = node->next;
        ::operator delete(node);
        node = next;
    }
    return blocks;
}

// Plain data, so that a thread's frees during its own exit still find it; CacheCloser empties it.
struct ThreadCache {
    struct Chain {
        Node* head;
        int length;
    };
    Node* current[kClasses];      // blocks of the batch being handed out
    bool currentShared[kClasses]; // they came from the shared list, and count there
    int handedOut[kClasses];      // shared blocks handed out since the count last heard of them
    Node* batches[kClasses];      // batches taken from the shared list, not yet started
    Chain freed[kClasses];        // blocks this thread let go of, not yet shared
    // The closer is set to empty the cache when the thread ends; false again once it has, so
    // that Free tells both from one flag.
    bool armed;
    bool closed; // the thread is ending: the general allocator serves it
};
thread_local ThreadCache t_cache;

struct CacheCloser {
    ~CacheCloser() {
        ThreadCache& cache = t_cache;
        cache.closed = true;
        cache.armed = false;
        for (int c = 0; c < kClasses; ++c) {
            ptrdiff_t counted = cache.handedOut[c];
            const size_t current = FreeChain(cache.current[c]);
            if (cache.currentShared[c])
                counted += static_cast<ptrdiff_t>(current);
            for (Node* batch = cache.batches[c]; batch != nullptr;) {
                Node* next = batch->nextBatch;
                counted += static_cast<ptrdiff_t>(FreeChain(batch));
                batch = next;
            }
            FreeChain(cache.freed[c].head);
            g_lists[c].blocks.fetch_sub(counted, std::memory_order_relaxed);
            cache.current[c] = cache.batches[c] = nullptr;
            cache.handedOut[c] = 0;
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
[[maybe_unused, gnu::noinline]] Node* NextBatch(ThreadCache& cache, int c) {
    ThreadCache::Chain& freed = cache.freed[c];
    if (freed.head != nullptr) {
        Node* own = freed.head;
        freed = {};
        cache.currentShared[c] = false;
        return own;
    }
    Node* batch = cache.batches[c];
    if (batch == nullptr)
        batch = g_lists[c].batches.exchange(nullptr, std::memory_order_acquire);
    if (batch == nullptr)
        return nullptr;
    Arm(cache);
    cache.batches[c] = batch->nextBatch;
    cache.currentShared[c] = true;
    return batch;
}

// Once every kBatch frees: kept out of Free, so that the free of every frame saves no
// registers for it.
[[maybe_unused, gnu::noinline]] void Share(ThreadCache::Chain& chain, int c) {
    SharedList& list = g_lists[c];
    Node* batch = chain.head;
    const ptrdiff_t length = chain.length;
    chain = {};
    if (list.blocks.load(std::memory_order_relaxed) + length > MostPooled(c)) {
        FreeChain(batch);
        return;
    }
    list.blocks.fetch_add(length, std::memory_order_relaxed);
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

namespace {

void* HandOut(ThreadCache& cache, Node* block, int c) {
    cache.current[c] = block->next;
    if (cache.currentShared[c] && ++cache.handedOut[c] == kBatch) [[unlikely]] {
        g_lists[c].blocks.fetch_sub(kBatch, std::memory_order_relaxed);
        cache.handedOut[c] = 0;
    }
    return block;
}

// A class whose batch is used up, or a thread that is ending: kept out of Allocate, so that the
// allocation of every frame saves no registers for it.
[[gnu::noinline]] void* AllocateRarely(int c) {
    ThreadCache& cache = t_cache;
    if (cache.closed)
        return ::operator new(kClassBytes[c]);
    Node* block = NextBatch(cache, c);
    if (block == nullptr)
        return ::operator new(kClassBytes[c]);
    return HandOut(cache, block, c);
}

} // namespace

void* Allocate(size_t bytes) {
    // A block of a class is as large as its class, whoever frees it later; a large frame (a SIP
    // message) comes from the general allocator.
    if (bytes > kLargestClass)
        return ::operator new(bytes);
    const int c = ClassOf(bytes);
    // An ending thread's batches are all gone: it takes the rare path too.
    Node* const block = t_cache.current[c];
    if (block == nullptr) [[unlikely]]
        return AllocateRarely(c);
    return HandOut(t_cache, block, c);
}

namespace {

void Keep(ThreadCache& cache, void* block, int c) noexcept {
    ThreadCache::Chain& chain = cache.freed[c];
    // Only a batch's first block links to another batch, and Share sets that link.
    Node* const node = ::new (block) Node;
    node->next = chain.head;
    chain.head = node;
    if (++chain.length == kBatch) [[unlikely]]
        Share(chain, c);
}

// What Free meets once a thread, or never: a null block, a thread that has not freed before,
// or one that is ending.
[[gnu::noinline]] void FreeRarely(void* block, int c) noexcept {
    if (block == nullptr)
        return;
    ThreadCache& cache = t_cache;
    if (cache.closed) {
        ::operator delete(block);
        return;
    }
    Arm(cache);
    Keep(cache, block, c);
}

} // namespace

void Free(void* block, size_t bytes) noexcept {
    // A large frame (a SIP message) was never pooled, whatever the thread's state; the general
    // allocator lets a null block be.
    if (bytes > kLargestClass) {
        ::operator delete(block);
        return;
    }
    const int c = ClassOf(bytes);
    ThreadCache& cache = t_cache;
    if (block == nullptr || !cache.armed) [[unlikely]] {
        FreeRarely(block, c);
        return;
    }
    Keep(cache, block, c);
}
#endif

size_t PooledBlocks() {
    ptrdiff_t blocks = 0;
    for (const SharedList& list : g_lists)
        blocks += list.blocks.load(std::memory_order_relaxed);
    return blocks > 0 ? static_cast<size_t>(blocks) : 0;
}

} // namespace frame_pool
