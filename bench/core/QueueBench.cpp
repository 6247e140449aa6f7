// What the packet path pays to hand a frame from a capture thread to the IP thread.
#include "core/Queue.h"

#include <benchmark/benchmark.h>

#include <array>
#include <thread>
#include <vector>

namespace {

constexpr std::array<uint8_t, 214> kFrame{}; // a G.711 RTP frame on Ethernet

std::unique_ptr<CQueued_Object> NewFrame() {
    return CQueued_Object::Make(kFrame, CClock_Time(), 1);
}

} // namespace

// Making and dropping a frame: the copy of its bytes, which the capture thread pays per frame.
static void FrameCopy(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(NewFrame());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameCopy);

// The same with the frame's object and bytes in blocks of their own, as its constructor makes
// them: an allocation and a free more a frame.
static void FrameCopyTwoBlocks(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_unique<CQueued_Object>(kFrame, CClock_Time(), 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameCopyTwoBlocks);

// Put and get on one thread: the cost of the queue and the frame copy without contention.
static void PutGetOneThread(benchmark::State& state) {
    CIPQueue queue("IP Queue");
    for (auto _ : state) {
        queue.Put(NewFrame());
        benchmark::DoNotOptimize(queue.Get(std::chrono::milliseconds(0)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PutGetOneThread);

// A capture thread puts frames while the IP thread takes them: frames per second end to end.
static void PutGetTwoThreads(benchmark::State& state) {
    const int64_t batch = state.range(0);
    for (auto _ : state) {
        CIPQueue queue("IP Queue");
        std::thread reader([&] {
            for (int64_t received = 0; received < batch;) {
                if (auto frame = queue.Get(std::chrono::milliseconds(100)))
                    ++received;
            }
        });
        for (int64_t i = 0; i < batch; ++i)
            queue.Put(NewFrame());
        reader.join();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(PutGetTwoThreads)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four capture threads into one queue, one reader.
static void FourWritersOneReader(benchmark::State& state) {
    constexpr int kWriters = 4;
    const int64_t perWriter = state.range(0);
    for (auto _ : state) {
        CIPQueue queue("IP Queue");
        std::thread reader([&] {
            for (int64_t received = 0; received < kWriters * perWriter;) {
                if (auto frame = queue.Get(std::chrono::milliseconds(100)))
                    ++received;
            }
        });
        std::array<std::thread, kWriters> writers;
        for (auto& writer : writers)
            writer = std::thread([&] {
                for (int64_t i = 0; i < perWriter; ++i)
                    queue.Put(NewFrame());
            });
        for (auto& writer : writers)
            writer.join();
        reader.join();
    }
    state.SetItemsProcessed(state.iterations() * kWriters * perWriter);
}
BENCHMARK(FourWritersOneReader)->Arg(25000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same hand-off in batches: the writer puts a batch of frames under one lock, the reader
// takes up to a batch at once, as the loaders, the merge thread and the IP thread do. The third
// argument is 1 when the reader reports each frame done (as the IP thread once did), 0 when it
// reports the batch at once.
static void BatchesTwoThreads(benchmark::State& state) {
    const int64_t total = state.range(0);
    const auto batch = static_cast<size_t>(state.range(1));
    const bool donePerFrame = state.range(2) != 0;
    for (auto _ : state) {
        CIPQueue queue("IP Queue");
        std::thread reader([&] {
            std::vector<std::unique_ptr<CQueued_Object>> frames;
            for (int64_t received = 0; received < total;) {
                const size_t taken = queue.GetBatch(std::chrono::milliseconds(100), frames, batch);
                for (auto& frame : frames) {
                    frame.reset();
                    if (donePerFrame)
                        queue.Done(1);
                }
                frames.clear();
                if (!donePerFrame)
                    queue.Done(taken);
                received += static_cast<int64_t>(taken);
            }
        });
        std::vector<std::unique_ptr<CQueued_Object>> frames;
        for (int64_t i = 0; i < total; ++i) {
            frames.push_back(NewFrame());
            if (frames.size() == batch || i + 1 == total)
                queue.PutBatch(frames);
        }
        reader.join();
    }
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BatchesTwoThreads)
    ->Args({100000, 1, 1})
    ->Args({100000, 64, 1})
    ->Args({100000, 64, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
