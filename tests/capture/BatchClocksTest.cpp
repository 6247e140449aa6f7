#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/FlowListLock.h"
#include "capture/PacketParameters.h"
#include "capture/PacketRows.h"
#include "platform/TimerQueue.h"
#include "tests/kit/LockElsewhere.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::shared_ptr<CAPO> FlowOf(int sourcePort) {
    return std::make_shared<CAPO>("10.0.0.1", sourcePort, "10.0.0.2", 4000, 17,
                                  &DefaultPacketParameters);
}

int64_t SecondsOf(const ManualClock& clock) {
    return std::chrono::duration_cast<std::chrono::seconds>(clock.Now().time_since_epoch()).count();
}

TEST(BatchClocksTest, FlowsFoundInABatchCarryItsReadingAndTheClocksOtherwise) {
    ManualClock clock;
    CAPOList list{clock};
    const auto flow = FlowOf(1000);
    ASSERT_EQ(list.Add(flow), 1);
    const int64_t start = SecondsOf(clock);
    EXPECT_EQ(flow->GetLastActivity(), start);
    {
        const CAPOList::BatchClock batch(list);
        clock.Advance(5s);
        EXPECT_NE(list.Find(flow->GetFlowKey()), nullptr);
        EXPECT_EQ(flow->GetLastActivity(), start);
        const auto added = FlowOf(1001);
        ASSERT_EQ(list.Add(added), 1);
        EXPECT_EQ(added->GetLastActivity(), start);
    }
    EXPECT_NE(list.Find(flow->GetFlowKey()), nullptr);
    EXPECT_EQ(flow->GetLastActivity(), start + 5);
    list.Clear();
}

TEST(BatchClocksTest, RowsMadeInAStampScopeCarryItsReadingAndNestedScopesTheirOwn) {
    int64_t outer = 0;
    {
        const CPacketRow::StampScope scope;
        outer = CPacketRow::NowMilliseconds();
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(CPacketRow::NowMilliseconds(), outer);
        CPacketRows rows;
        const uint8_t bytes[3] = {1, 2, 3};
        RowBytes copy;
        copy.assign(bytes, bytes + 3);
        rows.Emplace(0, 2001, std::move(copy), RowDescription("frame"), RowAddressesRef(), 1, 2,
                     CClock_Time(), 0);
        EXPECT_EQ(rows.At(0)->stampMilliseconds, outer);
        {
            const CPacketRow::StampScope inner;
            EXPECT_GE(CPacketRow::NowMilliseconds(), outer);
        }
        EXPECT_EQ(CPacketRow::NowMilliseconds(), outer);
        // Another thread reads its own clock.
        EXPECT_GE(
            std::async(std::launch::async, [] { return CPacketRow::NowMilliseconds(); }).get(),
            outer);
    }
    EXPECT_GE(CPacketRow::NowMilliseconds(), outer);
}

TEST(BatchClocksTest, FlowListLockIsRecursiveAndBoundsTheWaitOfOthers) {
    FlowListLock lock;
    ASSERT_TRUE(lock.try_lock());
    ASSERT_TRUE(lock.try_lock()); // the holder again
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(TakenElsewhere(lock, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 30ms);
    lock.unlock();
    EXPECT_FALSE(TakenElsewhere(lock, 0ms)); // held once more
    lock.unlock();
    EXPECT_TRUE(TakenElsewhere(lock, 0ms));
    {
        std::unique_lock held(lock);
        EXPECT_TRUE(held.owns_lock());
    }
    EXPECT_TRUE(TakenElsewhere(lock, 0ms));
}

TEST(BatchClocksTest, AWaiterTakesTheFlowListLockOnceItIsGivenBack) {
    FlowListLock lock;
    lock.lock();
    std::promise<void> waiting;
    auto taken = std::async(std::launch::async, [&] {
        waiting.set_value();
        const bool got = lock.try_lock_for(10s);
        if (got)
            lock.unlock();
        return got;
    });
    waiting.get_future().wait();
    std::this_thread::sleep_for(5ms);
    lock.unlock();
    EXPECT_TRUE(taken.get());
}

TEST(BatchClocksTest, FlowsWithTheSameMACTextsShareAStampAndOthersDoNot) {
    const auto first = FlowOf(2000);
    const auto second = FlowOf(2001);
    const auto other = FlowOf(2002);
    EXPECT_EQ(first->GetMACsStamp(), 0u);
    first->SetMACs("00AA00000001", "00BB00000002");
    second->SetMACs("00AA00000001", "00BB00000002");
    other->SetMACs("00BB00000002", "00AA00000001");
    EXPECT_NE(first->GetMACsStamp(), 0u);
    EXPECT_EQ(first->GetMACsStamp(), second->GetMACsStamp());
    EXPECT_NE(first->GetMACsStamp(), other->GetMACsStamp());
    // New texts never take a stamp that named others, here or on another thread.
    const uint64_t before = first->GetMACsStamp();
    first->SetMACs("00CC00000003", "00BB00000002");
    EXPECT_NE(first->GetMACsStamp(), before);
    EXPECT_NE(first->GetMACsStamp(), other->GetMACsStamp());
    const uint64_t elsewhere = std::async(std::launch::async, [] {
                                   const auto flow = FlowOf(2003);
                                   flow->SetMACs("00AA00000001", "00BB00000002");
                                   return flow->GetMACsStamp();
                               }).get();
    EXPECT_NE(elsewhere, 0u);
    EXPECT_NE(elsewhere, other->GetMACsStamp());
    EXPECT_NE(elsewhere, first->GetMACsStamp());
}

} // namespace
