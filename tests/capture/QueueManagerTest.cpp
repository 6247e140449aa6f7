#include "capture/QueueManager.h"

#include "core/Queue.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

// A frame whose one byte names it, stamped with `time`.
void PutFrame(CIPQueue& queue, int64_t time, uint8_t name) {
    const uint8_t bytes[1] = {name};
    CClock_Time stamp;
    stamp.SetTime(time);
    ASSERT_TRUE(queue.Put(std::make_unique<CQueued_Object>(bytes, stamp, 0)));
}

// Takes `count` frames from the output (or fewer when they do not come within a generous
// time) and answers their names.
std::vector<uint8_t> TakeNames(CIPQueue& output, size_t count) {
    std::vector<uint8_t> names;
    while (names.size() < count) {
        auto frame = output.Get(milliseconds(10000));
        if (!frame)
            break;
        names.push_back(frame->GetData()[0]);
    }
    return names;
}

TEST(QueueManagerTest, NamesAndStartWithoutOutput) {
    CQueueManager manager;
    EXPECT_EQ(manager.AddInputQueue()->GetName(), "Input Queue 1");
    manager.AddInputQueue();
    EXPECT_EQ(manager.AddInputQueue()->GetName(), "Input Queue 3");
    EXPECT_FALSE(manager.Start());
    EXPECT_FALSE(manager.IsStarted());
    EXPECT_FALSE(manager.Stop());
}

TEST(QueueManagerTest, MergesByCaptureTimeAndTiesGoToTheEarlierQueue) {
    CQueueManager manager;
    CIPQueue output("IP Queue");
    CIPQueue* first = manager.AddInputQueue();
    CIPQueue* second = manager.AddInputQueue();
    ASSERT_TRUE(manager.SetOutputQueue(&output));
    PutFrame(*first, 100, 1);
    PutFrame(*first, 300, 3);
    PutFrame(*first, 500, 6);
    PutFrame(*second, 200, 2);
    PutFrame(*second, 400, 4);
    PutFrame(*second, 500, 7);
    PutFrame(*second, 600, 8);
    // Late in queue 1: it comes out once it is that queue's head, after the tie at 500.
    PutFrame(*first, 400, 5);
    ASSERT_TRUE(manager.Start());
    EXPECT_EQ(TakeNames(output, 8), (std::vector<uint8_t>{1, 2, 3, 4, 6, 5, 7, 8}));
    EXPECT_TRUE(manager.Stop());
    EXPECT_EQ(manager.GetInputQueueCountForTest(), 0u);
}

TEST(QueueManagerTest, OutOfOrderFrameIsLoggedAndMoved) {
    testkit::ScopedLogCapture log;
    CQueueManager manager;
    CIPQueue output("IP Queue");
    CIPQueue* only = manager.AddInputQueue();
    manager.SetOutputQueue(&output);
    ASSERT_TRUE(manager.Start());
    PutFrame(*only, 2000000, 1);
    PutFrame(*only, 1000000, 2);
    EXPECT_EQ(TakeNames(output, 2), (std::vector<uint8_t>{1, 2}));
    manager.Stop();
    EXPECT_EQ(log.Occurrences("Input Queue 1: Adding out of order packet (0) with ts of "), 1);
    EXPECT_EQ(log.Occurrences(" to output queue IP Queue.  Previous: "), 1);
}

TEST(QueueManagerTest, IdleQueueDoesNotHoldBackTheBusyOne) {
    CQueueManager manager;
    CIPQueue output("IP Queue");
    manager.AddInputQueue(); // an adapter that never sees a frame
    CIPQueue* busy = manager.AddInputQueue();
    manager.SetOutputQueue(&output);
    ASSERT_TRUE(manager.Start());
    constexpr int kFrames = 2000;
    for (int i = 0; i < kFrames; ++i)
        PutFrame(*busy, 1000 + i, static_cast<uint8_t>(i));
    EXPECT_EQ(TakeNames(output, kFrames).size(), static_cast<size_t>(kFrames));
    // Two waits mark the queue idle; it is not waited for again until it shows a frame.
    EXPECT_LE(manager.GetEmptyWaits(), 10u);
    manager.Stop();
}

TEST(QueueManagerTest, StopIsPromptAndDropsWaitingFrames) {
    CQueueManager manager;
    CIPQueue output("IP Queue");
    CIPQueue* first = manager.AddInputQueue();
    manager.AddInputQueue();
    manager.SetOutputQueue(&output);
    ASSERT_TRUE(manager.Start());
    for (int i = 0; i < 100; ++i)
        PutFrame(*first, 1000 + i, 0);
    std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(manager.Stop());
    EXPECT_FALSE(manager.IsStarted());
    EXPECT_TRUE(output.IsStopped());
    EXPECT_EQ(manager.GetCount(), 0);
    // A second run needs new input queues.
    CIPQueue* again = manager.AddInputQueue();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetName(), "Input Queue 1");
    manager.SetOutputQueue(&output);
    ASSERT_TRUE(manager.Start());
    PutFrame(*again, 5, 42);
    EXPECT_EQ(TakeNames(output, 1), std::vector<uint8_t>{42});
    manager.Stop();
}

} // namespace

namespace {

// A second start while a merge runs (an earlier run that nobody stopped) must not wait for that
// merge forever: it ends it and merges on.
TEST(QueueManagerTest, AStartWhileAMergeRunsEndsThatMergeInsteadOfWaitingForIt) {
    CQueueManager manager;
    CIPQueue output("IP Queue");
    CIPQueue* input = manager.AddInputQueue();
    ASSERT_TRUE(manager.SetOutputQueue(&output));
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(manager.Start());
    PutFrame(*input, 100, 1);
    EXPECT_EQ(TakeNames(output, 1), std::vector<uint8_t>{1});
    EXPECT_TRUE(manager.Stop());
}

} // namespace
