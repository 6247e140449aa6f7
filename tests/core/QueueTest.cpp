#include "core/Queue.h"

#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// An item that knows how many of its kind are alive, so that tests see what a queue frees.
struct Tracked {
    static inline std::atomic<int> alive{0};
    explicit Tracked(int v) : value(v) { ++alive; }
    ~Tracked() { --alive; }
    int value;
};

using TrackedQueue = CQueue<Tracked>;

std::unique_ptr<Tracked> Make(int value) {
    return std::make_unique<Tracked>(value);
}

// Items valued 0 to count - 1, for a batch.
std::vector<std::unique_ptr<Tracked>> MakeBatch(int count) {
    std::vector<std::unique_ptr<Tracked>> items;
    for (int i = 0; i < count; ++i)
        items.push_back(Make(i));
    return items;
}

// A queue whose lock a test can hold from another thread.
class LockableQueue : public TrackedQueue {
public:
    LockableQueue() : TrackedQueue("Lockable") { SetLockTimeout(50ms); }
    using TrackedQueue::Mutex;
};

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { Tracked::alive = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0) << "a queue leaked or lost items"; }
};

TEST_F(QueueTest, NameDefaultsToUnnamed) {
    EXPECT_EQ(TrackedQueue().GetName(), "Unnamed Queue");
    EXPECT_EQ(TrackedQueue("Action Queue").GetName(), "Action Queue");
    EXPECT_EQ(g_IPQueue.GetName(), "IP Queue");
}

TEST_F(QueueTest, ReadersSeeTailOrderWithHeadPutsFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> puts; // value, at head
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"tail only", {{1, false}, {2, false}, {3, false}}, {1, 2, 3}},
        {"A tail then B head", {{1, false}, {2, true}}, {2, 1}},
        {"heads stack", {{1, true}, {2, true}, {3, false}}, {2, 1, 3}},
    };
    for (const Case& c : cases) {
        TrackedQueue queue;
        for (auto [value, atHead] : c.puts)
            ASSERT_TRUE(queue.Put(Make(value), atHead)) << c.name;
        EXPECT_EQ(queue.GetCount(), c.puts.size()) << c.name;
        std::vector<int> got;
        while (auto item = queue.Get(0ms))
            got.push_back(item->value);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_TRUE(queue.IsEmpty()) << c.name;
    }
}

TEST_F(QueueTest, GetOnAnEmptyQueueTimesOut) {
    TrackedQueue queue;
    EXPECT_EQ(queue.Get(0ms), nullptr);
    EXPECT_EQ(queue.Get(20ms), nullptr);
    EXPECT_EQ(queue.RemoveHead(), nullptr);
}

TEST_F(QueueTest, BlockedReaderWakesOnStop) {
    TrackedQueue queue;
    std::promise<void> waiting;
    auto reader = std::async(std::launch::async, [&] {
        waiting.set_value();
        return queue.Get() == nullptr;
    });
    waiting.get_future().wait();
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(queue.Stop());
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(reader.get());
    // A stopped queue answers at once.
    EXPECT_EQ(queue.Get(), nullptr);
}

TEST_F(QueueTest, BlockedReaderWakesOnPut) {
    TrackedQueue queue;
    auto reader = std::async(std::launch::async, [&] {
        auto item = queue.Get(10s);
        return item ? item->value : -1;
    });
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(queue.Put(Make(7)));
    EXPECT_EQ(reader.get(), 7);
}

TEST_F(QueueTest, StopFreesWhatWaitsAndRefusesLaterPuts) {
    TrackedQueue queue;
    ASSERT_TRUE(queue.Put(Make(1)));
    ASSERT_TRUE(queue.Put(Make(2)));
    ASSERT_TRUE(queue.Stop());
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_TRUE(queue.IsStopped());

    auto item = Make(3);
    Tracked* raw = item.get();
    EXPECT_FALSE(queue.Put(std::move(item)));
    EXPECT_EQ(item.get(), raw) << "a refused item stays with the caller";
    EXPECT_FALSE(queue.Put(std::move(item), true));
    EXPECT_EQ(item.get(), raw);
    EXPECT_TRUE(queue.IsEmpty());

    ASSERT_TRUE(queue.Start());
    EXPECT_FALSE(queue.IsStopped());
    EXPECT_TRUE(queue.Put(std::move(item)));
    EXPECT_EQ(item, nullptr);
    auto back = queue.Get(0ms);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back.get(), raw);
}

TEST_F(QueueTest, FlushTakeAllAndDestructionFreeItems) {
    TrackedQueue queue;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(queue.Put(Make(i)));
    queue.Flush();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(queue.Get(0ms), nullptr) << "flush clears the data event";

    ASSERT_TRUE(queue.Put(Make(8)));
    ASSERT_TRUE(queue.Put(Make(9)));
    auto taken = queue.TakeAll();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken.front()->value, 8);
    taken.clear();

    {
        TrackedQueue doomed;
        ASSERT_TRUE(doomed.Put(Make(1)));
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(QueueTest, NullItemsAreRefused) {
    TrackedQueue queue;
    EXPECT_FALSE(queue.Put(nullptr));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(QueueTest, PausedPutsDoNotWakeReaders) {
    TrackedQueue queue;
    ASSERT_TRUE(queue.Pause());
    EXPECT_FALSE(queue.Pause());
    ASSERT_TRUE(queue.Put(Make(1)));
    EXPECT_EQ(queue.Get(0ms), nullptr);
    EXPECT_EQ(queue.GetCount(), 1u);
    ASSERT_TRUE(queue.Resume());
    EXPECT_FALSE(queue.Resume());
    auto item = queue.Get(0ms);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->value, 1);
}

TEST_F(QueueTest, ALockThatCannotBeTakenLeavesTheListAlone) {
    testkit::ScopedLogCapture log;
    LockableQueue queue;
    ASSERT_TRUE(queue.Put(Make(1)));

    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        std::lock_guard hold(queue.Mutex());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();

    auto item = Make(2);
    EXPECT_FALSE(queue.Put(std::move(item)));
    EXPECT_NE(item, nullptr) << "the refused item stays with the caller";
    EXPECT_EQ(queue.Get(0ms), nullptr);
    EXPECT_EQ(queue.RemoveHead(), nullptr);
    EXPECT_FALSE(queue.Stop());
    EXPECT_EQ(queue.GetCount(), 1u);

    release.set_value();
    holder.join();
    EXPECT_EQ(log.Count("could not lock the queue 'Lockable'"), 4);
    auto head = queue.Get(0ms);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->value, 1);
}

TEST_F(QueueTest, ManyProducersAndReadersLoseNothing) {
    constexpr int kProducers = 4;
    constexpr int kReaders = 3;
    constexpr int kPerProducer = 5000;
    TrackedQueue queue;
    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::atomic<int> received{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            while (auto item = queue.Get()) {
                ++seen[item->value];
                ++received;
            }
        });
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
                ASSERT_TRUE(queue.Put(Make(p * kPerProducer + i), i % 7 == 0));
        });
    }
    for (auto& producer : producers)
        producer.join();
    while (received.load() < kProducers * kPerProducer && !queue.IsEmpty())
        std::this_thread::sleep_for(1ms);
    while (received.load() < kProducers * kPerProducer)
        std::this_thread::sleep_for(1ms);
    queue.Stop();
    for (auto& reader : readers)
        reader.join();
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](auto& n) { return n.load() == 1; }));
}

// ---- the queue of frames ---------------------------------------------------------------------

std::unique_ptr<CQueued_Object> Frame(int64_t microseconds, int tag = 1) {
    static const uint8_t bytes[4] = {1, 2, 3, 4};
    CClock_Time time;
    time.SetTime(microseconds);
    return std::make_unique<CQueued_Object>(bytes, time, tag);
}

TEST_F(QueueTest, PeekHeadTimeLeavesTheHeadFrame) {
    CIPQueue queue("Input Queue 1");
    EXPECT_EQ(queue.PeekHeadTime(0ms), 0);
    EXPECT_EQ(queue.PeekHeadTime(10ms), 0);
    ASSERT_TRUE(queue.Put(Frame(2'000'000)));
    ASSERT_TRUE(queue.Put(Frame(3'000'000)));
    EXPECT_EQ(queue.PeekHeadTime(0ms), 2'000'000);
    EXPECT_EQ(queue.GetCount(), 2u);
    ASSERT_TRUE(queue.Put(Frame(1'000'000), true));
    EXPECT_EQ(queue.PeekHeadTime(0ms), 1'000'000);
    EXPECT_EQ(queue.Get(0ms)->GetCaptureTime().GetTime(), 1'000'000);
}

TEST_F(QueueTest, FramesAreDeletedWhenFlushedOrStopped) {
    const int64_t deletedBefore = ReadCounter(InstanceCounter::QueuedObjectsDeleted);
    CIPQueue queue("IP Queue");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.Put(Frame(i)));
    queue.Flush();
    EXPECT_EQ(ReadCounter(InstanceCounter::QueuedObjectsDeleted) - deletedBefore, 3);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(queue.Put(Frame(i)));
    queue.Stop();
    EXPECT_EQ(ReadCounter(InstanceCounter::QueuedObjectsDeleted) - deletedBefore, 5);
}

TEST_F(QueueTest, PeerMessageQueueDeletesThroughTheVirtualDestructor) {
    struct Message : CPeerQueueItem {
        explicit Message(int& count) : deleted(count) {}
        ~Message() override { ++deleted; }
        int& deleted;
    };
    int deleted = 0;
    CPeerMessageQueue queue;
    ASSERT_TRUE(queue.Put(std::make_unique<Message>(deleted)));
    ASSERT_TRUE(queue.Put(std::make_unique<Message>(deleted)));
    queue.Flush();
    EXPECT_EQ(deleted, 2);
}

} // namespace

// Batches: one hand-off moves many items in their order, and the items a reader holds still
// count until it is done with them, so a wait for the queue to drain waits for them too.
TEST(QueueBatchTest, PutAndGetInBatchesKeepOrderAndCount) {
    TrackedQueue queue("batches");
    std::vector<std::unique_ptr<Tracked>> in = MakeBatch(5);
    ASSERT_TRUE(queue.PutBatch(in));
    EXPECT_TRUE(in.empty());
    ASSERT_TRUE(queue.Put(Make(5)));
    EXPECT_EQ(queue.GetCount(), 6u);

    std::vector<std::unique_ptr<Tracked>> out;
    ASSERT_EQ(queue.GetBatch(0ms, out, 4), 4u);
    EXPECT_EQ(queue.GetCount(), 6u); // four in the reader's hands, two waiting
    queue.Done(3);
    EXPECT_EQ(queue.GetCount(), 3u);
    ASSERT_EQ(queue.GetBatch(0ms, out, 10), 2u);
    queue.Done(3);
    EXPECT_TRUE(queue.IsEmpty());
    ASSERT_EQ(out.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)]->value, i);
    EXPECT_EQ(queue.GetBatch(0ms, out, 10), 0u); // empty: nothing, at once
}

TEST(QueueBatchTest, StoppedQueueRefusesBatchWhole) {
    TrackedQueue queue("stopped");
    ASSERT_TRUE(queue.Stop());
    std::vector<std::unique_ptr<Tracked>> in;
    in.push_back(Make(1));
    in.push_back(Make(2));
    EXPECT_FALSE(queue.PutBatch(in));
    EXPECT_EQ(in.size(), 2u); // still the caller's
    std::vector<std::unique_ptr<Tracked>> out;
    EXPECT_EQ(queue.GetBatch(10ms, out, 8), 0u);
}

TEST(QueueBatchTest, BatchWakesWaitingReader) {
    TrackedQueue queue("wake");
    auto reader = std::async(std::launch::async, [&queue] {
        std::vector<std::unique_ptr<Tracked>> out;
        const size_t taken = queue.GetBatch(5000ms, out, 8);
        queue.Done(taken);
        return taken;
    });
    std::this_thread::sleep_for(20ms);
    std::vector<std::unique_ptr<Tracked>> in;
    in.push_back(Make(1));
    in.push_back(Make(2));
    ASSERT_TRUE(queue.PutBatch(in));
    const size_t taken = reader.get();
    EXPECT_GE(taken, 1u);
    EXPECT_EQ(queue.GetCount(), 2u - taken);
}

// A reader behind its writers hands what it is done with back for the next put to destroy; the
// items count until they are gone, so a drain waits for them, and at most one pile waits.
TEST_F(QueueTest, ItemsHandedBackCountUntilTheNextPutDestroysThem) {
    TrackedQueue queue("given back");
    std::vector<std::unique_ptr<Tracked>> in = MakeBatch(6);
    ASSERT_TRUE(queue.PutBatch(in));

    std::vector<std::unique_ptr<Tracked>> batch;
    ASSERT_EQ(queue.GetBatch(0ms, batch, 2), 2u);
    queue.Done(batch); // four still wait: handed back
    EXPECT_TRUE(batch.empty());
    EXPECT_GE(batch.capacity(), 2u);
    EXPECT_EQ(Tracked::alive, 6);
    EXPECT_EQ(queue.GetCount(), 6u);

    // A second pile while the first waits is destroyed at once.
    ASSERT_EQ(queue.GetBatch(0ms, batch, 2), 2u);
    queue.Done(batch);
    EXPECT_EQ(Tracked::alive, 4);
    EXPECT_EQ(queue.GetCount(), 4u);

    // The next put destroys the pile, refused or not.
    ASSERT_TRUE(queue.Put(Make(6)));
    EXPECT_EQ(Tracked::alive, 3);
    EXPECT_EQ(queue.GetCount(), 3u);

    // With nothing more waiting the reader destroys its items itself, and a pile left behind.
    ASSERT_EQ(queue.GetBatch(0ms, batch, 1), 1u);
    queue.Done(batch);
    EXPECT_EQ(Tracked::alive, 3);
    ASSERT_EQ(queue.GetBatch(0ms, batch, 10), 2u);
    queue.Done(batch);
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(QueueTest, StopTakeAllAndDestructionDestroyAPileHandedBack) {
    const auto handBack = [](TrackedQueue& queue) {
        std::vector<std::unique_ptr<Tracked>> in = MakeBatch(2);
        ASSERT_TRUE(queue.PutBatch(in));
        std::vector<std::unique_ptr<Tracked>> batch;
        ASSERT_EQ(queue.GetBatch(0ms, batch, 1), 1u);
        queue.Done(batch);
        ASSERT_EQ(Tracked::alive, 2);
    };
    {
        TrackedQueue queue("stopped");
        handBack(queue);
        ASSERT_TRUE(queue.Stop());
        EXPECT_EQ(Tracked::alive, 0);
        EXPECT_TRUE(queue.IsEmpty());
    }
    {
        TrackedQueue queue("taken");
        handBack(queue);
        EXPECT_EQ(queue.TakeAll().size(), 1u);
        EXPECT_EQ(Tracked::alive, 0);
        EXPECT_TRUE(queue.IsEmpty());
    }
    {
        TrackedQueue queue("destroyed");
        handBack(queue);
    }
    EXPECT_EQ(Tracked::alive, 0);
}
