#include "core/FramePool.h"
#include "core/Queued_Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// Frames are made on a capture thread and let go on the IP thread: the blocks the second thread
// gives back are the ones the first takes next, and no two frames alive at once share memory.
TEST(FramePoolTest, BlocksFreedOnAnotherThreadServeTheNextFrames) {
    constexpr int kFrames = 400;
    constexpr size_t kBytes = 214; // a G.711 datagram with its headers
    std::vector<void*> blocks(kFrames);
    std::thread capture([&] {
        for (int i = 0; i < kFrames; ++i) {
            blocks[i] = frame_pool::Allocate(kBytes);
            std::memset(blocks[i], i & 0xff, kBytes);
        }
    });
    capture.join();
    for (int i = 0; i < kFrames; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        ASSERT_TRUE(
            std::all_of(bytes, bytes + kBytes, [&](unsigned char b) { return b == (i & 0xff); }))
            << "frame " << i << " was written over by another";
    }
    const std::set<void*> first(blocks.begin(), blocks.end());
    std::thread analysis([&] {
        for (void* block : blocks)
            frame_pool::Free(block, kBytes);
    });
    analysis.join();

    std::vector<void*> again(kFrames);
    std::thread nextCapture([&] {
        for (int i = 0; i < kFrames; ++i)
            again[i] = frame_pool::Allocate(kBytes);
    });
    nextCapture.join();
    const auto reused = std::count_if(again.begin(), again.end(),
                                      [&](void* block) { return first.count(block) != 0; });
    if (frame_pool::Recycles()) {
        EXPECT_GE(reused, kFrames * 9 / 10);
    }
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), again.size());
    for (void* block : again)
        frame_pool::Free(block, kBytes);
}

// A burst of frees keeps no more than a bounded number of blocks; frames larger than any class
// go straight to the general allocator.
TEST(FramePoolTest, KeepsABoundedNumberOfBlocksAndPassesLargeFramesOn) {
    std::vector<void*> blocks;
    for (int i = 0; i < 100'000; ++i)
        blocks.push_back(frame_pool::Allocate(200));
    for (void* block : blocks)
        frame_pool::Free(block, 200);
    EXPECT_LT(frame_pool::PooledBlocks(), blocks.size() / 10);

    void* jumbo = frame_pool::Allocate(9'000);
    std::memset(jumbo, 0x5a, 9'000);
    frame_pool::Free(jumbo, 9'000);
}

// Whatever a frame's size, the block freed for it is the one the next frame of that size takes,
// and it holds every byte asked for, up to the largest pooled size and past it.
TEST(FramePoolTest, EverySizeGetsBackTheBlockItGaveBack) {
    // The thread's own frees are handed out once the batch it holds is used up: a few dozen
    // frames at most.
    constexpr int kMostBefore = 40;
    std::thread thread([] {
        for (size_t bytes = 1; bytes <= 2'000; ++bytes) {
            void* block = frame_pool::Allocate(bytes);
            ASSERT_NE(block, nullptr);
            std::memset(block, 0x3c, bytes);
            frame_pool::Free(block, bytes);
            std::vector<void*> next;
            while (next.size() < kMostBefore && (next.empty() || next.back() != block)) {
                next.push_back(frame_pool::Allocate(bytes));
                std::memset(next.back(), 0xc3, bytes);
            }
            // Up to a whole Ethernet frame with its shared pointer's bytes.
            if (frame_pool::Recycles() && bytes <= 1'792) {
                EXPECT_EQ(next.back(), block) << bytes << " bytes";
            }
            for (void* again : next)
                frame_pool::Free(again, bytes);
        }
    });
    thread.join();
}

// The queued frame and its bytes come from the pool and go back to it whichever thread drops
// them, also when rows keep the bytes after the frame is gone.
TEST(FramePoolTest, FramesAndTheirBytesOutliveTheThreadThatMadeThem) {
    const std::vector<uint8_t> datagram(200, 0x42);
    std::vector<std::unique_ptr<CQueued_Object>> frames;
    std::thread capture([&] {
        for (int i = 0; i < 500; ++i)
            frames.push_back(std::make_unique<CQueued_Object>(datagram, CClock_Time(), 1));
    });
    capture.join();
    std::vector<std::shared_ptr<const uint8_t[]>> kept;
    std::thread analysis([&] {
        for (auto& frame : frames) {
            kept.push_back(frame->GetBuffer());
            frame.reset();
        }
    });
    analysis.join();
    for (const auto& bytes : kept)
        EXPECT_TRUE(std::equal(datagram.begin(), datagram.end(), bytes.get()));
}

// What a thread lets go of after its cache was emptied at its end (a thread-local object made
// before its first frame is destroyed after the cache) goes to the general allocator: nothing
// of it is pooled where no thread would take it again.
TEST(FramePoolTest, FreesAfterTheThreadsCacheClosedAreNotPooled) {
    constexpr int kLate = 200;
    constexpr size_t kBytes = 500;
    const size_t before = frame_pool::PooledBlocks();
    std::thread thread([] {
        struct LateFrees {
            std::vector<void*> blocks;
            ~LateFrees() {
                for (void* block : blocks) {
                    std::memset(block, 0x77, kBytes);
                    frame_pool::Free(block, kBytes);
                }
            }
        };
        thread_local LateFrees late;
        late.blocks.reserve(kLate);
        // The thread's first free sets its cache to be emptied: after `late` was made.
        frame_pool::Free(frame_pool::Allocate(kBytes), kBytes);
        for (int i = 0; i < kLate; ++i)
            late.blocks.push_back(frame_pool::Allocate(kBytes));
    });
    thread.join();
    EXPECT_LE(frame_pool::PooledBlocks(), before);
    // The pool still serves other threads afterwards.
    void* block = frame_pool::Allocate(kBytes);
    std::memset(block, 0x11, kBytes);
    frame_pool::Free(block, kBytes);
}

} // namespace
