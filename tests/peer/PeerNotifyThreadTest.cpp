// The peer notification thread: each finished call it takes becomes the call summary document
// the subscribers asked for, handed over for call.summary and, when watched, watch.summary; a
// discarded one goes without a word; the thread stops at once when asked.
#include "peer/PeerNotifyThread.h"

#include "calls/SipCall.h"
#include "core/TextHelpers.h"
#include "peer/EventPackages.h"
#include "peer/PeerNotifySink.h"
#include "peerxml/CallSummaryElements.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The publications the thread hands over, as the owner of the local peer would take them.
class Publications {
public:
    CPeerNotifyThread::Deliver Deliver() {
        return [this](PeerPublication publication) {
            std::lock_guard lock(m_lock);
            m_taken.push_back(std::move(publication));
            m_changed.notify_all();
        };
    }
    std::vector<PeerPublication> WaitFor(size_t count) {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, 10s, [&] { return m_taken.size() >= count; });
        return m_taken;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<PeerPublication> m_taken;
};

std::unique_ptr<CPeerNotifyItem> FinishedCall(const std::string& callId, bool watched,
                                              int32_t action = CPeerNotifyItem::kPublish) {
    auto item = std::make_unique<CPeerNotifyItem>();
    item->action = action;
    item->watched = watched;
    item->sourceAddress = "127.0.0.1";
    item->destAddress = "127.0.0.2";
    item->call = std::make_unique<CCallSummaryElement>();
    item->call->callid = callId;
    item->call->srcip = "127.0.0.1";
    item->call->dstip = "127.0.0.2";
    auto detail = std::make_unique<CCallDetailElement>();
    item->call->AddChild(std::move(detail));
    return item;
}

TEST(PeerNotifyThreadTest, FinishedCallsBecomeSummariesAtTheDepthAskedFor) {
    testkit::ScopedLogCapture log;
    Publications publications;
    CPeerNotifyThread thread;
    ASSERT_TRUE(thread.Start("probe-1", "Probe One", publications.Deliver()));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(log.Count("PeerThread: Starting thread for Probe One"), 1);

    ASSERT_TRUE(PeerNotifyQueue.Put(FinishedCall("first", false)));
    ASSERT_TRUE(PeerNotifyQueue.Put(FinishedCall("dropped", true, CPeerNotifyItem::kDiscard)));
    std::vector<PeerPublication> taken = publications.WaitFor(1);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].package, kCallSummaryPackage);
    EXPECT_EQ(taken[0].selector, 1);
    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(taken[0].text)) << taken[0].text;
    EXPECT_EQ(reader.GetRoot()->GetPeerId(), "probe-1");
    EXPECT_EQ(reader.GetCount(CPeerFabric::CALLSUMMARY), 1);
    // Depth 1, a summary: the call's details stay out.
    EXPECT_EQ(reader.GetCount(CPeerFabric::CALLDETAIL), 0);
    EXPECT_EQ(testkit::CountOf(taken[0].text, "callid=\"first\""), 1);

    // A watched call at depth 2: its summary with details, for both packages.
    thread.SetDepth(2);
    ASSERT_TRUE(PeerNotifyQueue.Put(FinishedCall("second", true)));
    taken = publications.WaitFor(3);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[1].package, kCallSummaryPackage);
    EXPECT_EQ(taken[2].package, kWatchSummaryPackage);
    EXPECT_EQ(taken[1].text, taken[2].text);
    ASSERT_TRUE(reader.ParseDocument(taken[1].text));
    EXPECT_EQ(reader.GetCount(CPeerFabric::CALLDETAIL), 1);
    EXPECT_EQ(testkit::CountOf(taken[1].text, "callid=\"second\""), 1);
    EXPECT_EQ(testkit::CountOf(taken[1].text, "dropped"), 0);
    EXPECT_EQ(thread.GetPublishedCount(), 2);

    // The stop ends the thread; what is queued after it is refused.
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(log.Count("PeerThread: Stopping"), 1);
    EXPECT_FALSE(PeerNotifyQueue.Put(FinishedCall("late", false)));
    // It starts again for the next run.
    ASSERT_TRUE(thread.Start("probe-1", "Probe One", publications.Deliver()));
    ASSERT_TRUE(PeerNotifyQueue.Put(FinishedCall("third", false)));
    EXPECT_EQ(publications.WaitFor(4).size(), 4u);
    thread.Stop();
}

// The roll-up step: a finished call is queued, with its rows and watch flag, only while someone
// subscribes to call summaries, and not past the queue's bound.
TEST(PeerNotifyThreadTest, FinishedCallsAreQueuedWhileWantedAndWithinTheBound) {
    testkit::ScopedLogCapture log;
    ClearCallRollupSinks();
    InstallPeerNotifySink();
    PeerNotifyQueue.Start();
    PeerNotifyQueue.Flush();
    const auto finish = [](bool watched) {
        CClock_Time start;
        start.SetTime(int64_t{1700000000} * 1000000);
        auto call = std::make_shared<CSipCall>(start);
        call->SetStartTime(start);
        if (watched)
            call->SetWatched();
        call->CallFailed(18, "Call Idle Timeout", CClock_Time());
    };
    SetPeerCallSummariesWanted(false);
    finish(false);
    EXPECT_EQ(PeerNotifyQueue.GetCount(), 0u);

    SetPeerCallSummariesWanted(true);
    finish(true);
    ASSERT_EQ(PeerNotifyQueue.GetCount(), 1u);
    std::unique_ptr<CPeerNotifyItem> item = PeerNotifyQueue.RemoveHead();
    EXPECT_EQ(item->action, CPeerNotifyItem::kPublish);
    EXPECT_TRUE(item->watched);
    ASSERT_TRUE(item->call);
    EXPECT_EQ(item->call->start, FormatLocalTime(1700000000, "%Y-%m-%d %H:%M:%S"));

    // Full: the call is counted, once said, and not queued.
    for (size_t i = 0; i < CPeerNotifySink::kMaxWaiting; ++i)
        PeerNotifyQueue.Put(std::make_unique<CPeerNotifyItem>());
    const int64_t dropped = CPeerNotifySink::GetDroppedCount();
    finish(false);
    finish(false);
    EXPECT_EQ(PeerNotifyQueue.GetCount(), CPeerNotifySink::kMaxWaiting);
    EXPECT_EQ(CPeerNotifySink::GetDroppedCount() - dropped, 2);
    EXPECT_EQ(log.Count("finished calls wait already; calls are not published"),
              dropped == 0 ? 1 : 0);

    SetPeerCallSummariesWanted(false);
    PeerNotifyQueue.Flush();
    UninstallPeerNotifySink();
}

} // namespace
