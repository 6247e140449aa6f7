#include "core/QueueWriterThread.h"

#include "platform/Thread.h"
#include "tests/kit/LogCapture.h"
#include "tests/core/RecordingReports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

using testkit::RecordingReports;

// Fails the first `failures` peer items it is given, then sends.
class FlakyPeerSender : public PeerMessageSender {
public:
    explicit FlakyPeerSender(int failures) : m_failures(failures) {}
    int WriteToPeer(const CActionItem&) override { return calls++ < m_failures ? 111 : 0; }
    std::atomic<int> calls{0};

private:
    const int m_failures;
};

class QueueWriterThreadTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetPeerMessageSender(nullptr);
        m_queue.Stop();
        m_thread.Stop();
    }

    void StartWriter() { ASSERT_TRUE(StartQueueWriterThread(m_thread, m_queue)); }

    // Waits until `count` lines of the log hold `part`.
    bool WaitForLog(const testkit::ScopedLogCapture& log, const std::string& part, int count) {
        for (int i = 0; i < 1000; ++i) {
            if (log.Count(part) >= count)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::unique_ptr<CActionItem> PeerItem() {
        return std::make_unique<CActionItem>(CActionItem::kWriteToPeer, nullptr, "MESSAGE",
                                             "127.0.0.1", 5070, "", "");
    }

    CActionQueue m_queue{"Action Queue"};
    Thread m_thread;
};

TEST_F(QueueWriterThreadTest, ServesItemsInQueueOrder) {
    testkit::ScopedLogCapture log;
    RecordingReports reports;
    StartWriter();
    EXPECT_EQ(m_thread.Name(), "PeerThreadProc");
    ASSERT_TRUE(m_queue.Put(std::make_unique<CActionItem>(1, &reports, 1)));
    ASSERT_TRUE(m_queue.Put(std::make_unique<CActionItem>(13, &reports, 15, "row 1")));
    ASSERT_TRUE(m_queue.Put(std::make_unique<CActionItem>(13, &reports, 1, "row 2")));
    ASSERT_TRUE(m_queue.Put(std::make_unique<CActionItem>(15, &reports)));
    ASSERT_TRUE(reports.WaitForCount(4));
    EXPECT_EQ(reports.Calls(),
              (std::vector<std::string>{"open 1 1", "write 1 row 1", "write 1 row 2", "close 1"}));

    m_queue.Stop();
    ASSERT_TRUE(m_thread.Stop());
    EXPECT_EQ(m_thread.ExitCode(), 0);
    EXPECT_EQ(log.Count("Queue Writer Thread : Startup event semaphore posted."), 1);
    EXPECT_EQ(log.Count("Queue Writer Thread : Starting."), 1);
    EXPECT_EQ(log.Count(" @ QueueWriterThread: Processing action item type 13"), 2);
    EXPECT_EQ(log.Count(" @ QueueWriterThread: Successfully processed action item."), 4);
}

TEST_F(QueueWriterThreadTest, FailedReportItemsAreDroppedAndDeleted) {
    testkit::ScopedLogCapture log;
    RecordingReports reports;
    const int64_t deleted = ReadCounter(InstanceCounter::ActionItemsDeleted);
    StartWriter();
    ASSERT_TRUE(m_queue.Put(std::make_unique<CActionItem>(12, &reports)));
    ASSERT_TRUE(m_queue.Put(std::make_unique<CActionItem>(0, nullptr)));
    ASSERT_TRUE(WaitForLog(log, "Could not process action item type 0", 1));
    // The items are deleted once the writer is done with them.
    m_queue.Stop();
    ASSERT_TRUE(m_thread.Stop());
    EXPECT_EQ(log.Count("QueueWriterThread: Could not process action item type 12"), 1);
    EXPECT_EQ(log.Count("HandleActionItem: Report Handle NULL."), 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::ActionItemsDeleted) - deleted, 2);
    EXPECT_TRUE(m_queue.IsEmpty());
}

TEST_F(QueueWriterThreadTest, APeerThatNeverAnswersIsGivenUpOn) {
    testkit::ScopedLogCapture log;
    RecordingReports reports;
    StartWriter();
    auto item = PeerItem();
    item->SetPeerName("probe-9");
    ASSERT_TRUE(m_queue.Put(std::move(item)));
    // Report work queued meanwhile goes before the peer item's next attempt.
    ASSERT_TRUE(m_queue.Put(std::make_unique<CActionItem>(2, &reports, 1)));

    ASSERT_TRUE(WaitForLog(log, "Giving up on action (53) for probe-9@127.0.0.1:5070", 1));
    EXPECT_EQ(log.Count("Re-adding transaction to queue..."), kMaxPeerItemAttempts - 1);
    EXPECT_EQ(log.Count("after 5 attempts"), 1);
    EXPECT_EQ(reports.Calls(), std::vector<std::string>{"open 2 1"});
    EXPECT_TRUE(m_queue.IsEmpty());
}

TEST_F(QueueWriterThreadTest, APeerThatAnswersLateIsServed) {
    testkit::ScopedLogCapture log;
    FlakyPeerSender sender(2);
    SetPeerMessageSender(&sender);
    StartWriter();
    ASSERT_TRUE(m_queue.Put(PeerItem()));
    ASSERT_TRUE(WaitForLog(log, "Successfully processed action item.", 1));
    EXPECT_EQ(sender.calls.load(), 3);
    EXPECT_EQ(log.Count("Re-adding transaction to queue..."), 2);
    EXPECT_EQ(log.Count("HandleActionItem: Error 111 sending data to peer '' at 127.0.0.1:5070."),
              2);
}

TEST_F(QueueWriterThreadTest, StopDuringABackOffEndsTheThread) {
    testkit::ScopedLogCapture log;
    StartWriter();
    ASSERT_TRUE(m_queue.Put(PeerItem()));
    ASSERT_TRUE(WaitForLog(log, "Re-adding transaction to queue...", 1));
    m_queue.Stop();
    EXPECT_TRUE(m_thread.Stop());
    EXPECT_EQ(m_thread.ExitCode(), 0);
}

TEST_F(QueueWriterThreadTest, TheStopEventAloneEndsTheThread) {
    StartWriter();
    EXPECT_TRUE(m_thread.Stop());
    EXPECT_EQ(m_thread.ExitCode(), 0);
}

TEST_F(QueueWriterThreadTest, NoControlRecordEndsAtOnce) {
    testkit::ScopedLogCapture log;
    EXPECT_EQ(QueueWriterThread(nullptr, m_queue), 1);
    EXPECT_EQ(
        log.Count("Queue Writer Thread : No thread control data received, terminating thread."), 1);
}

} // namespace
