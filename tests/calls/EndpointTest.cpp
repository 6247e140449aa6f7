#include "calls/Endpoint.h"
#include "capture/IPThread.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace {

class EndpointTest : public testkit::CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        Configuration.SetMaxEndpoints(1024);
        Configuration.SetEPHistorySize(8);
    }

    // A finished call of `seconds` between two addresses.
    static std::shared_ptr<testkit::ProtocolCall> Call(int64_t seconds) {
        auto call = MakeCall();
        call->SetSourceIP("192.0.2.1");
        call->SetDestIP("192.0.2.2");
        call->SetStartTimeSeconds(1000);
        call->SetEndTimeSeconds(1000 + seconds);
        return call;
    }

    // Places (or receives) and finishes one call on the endpoint.
    static void Talk(CEndpointList& list, CEndpoint& endpoint, int64_t seconds, bool placed,
                     bool succeeded = true) {
        auto call = Call(seconds);
        ASSERT_EQ(endpoint.Attach(call.get()), 1);
        placed ? endpoint.CountPlacedCall() : endpoint.CountReceivedCall();
        succeeded ? endpoint.CallSucceeded(call.get()) : endpoint.CallFailed(call.get());
        (void)list;
    }

    static std::vector<std::string> Keys(const std::vector<std::shared_ptr<CEndpoint>>& list) {
        std::vector<std::string> keys;
        for (const auto& endpoint : list)
            keys.push_back(endpoint->GetKey());
        return keys;
    }
};

TEST_F(EndpointTest, TheOldestIdleEndpointMakesRoomButAnActiveOneDoesNot) {
    Configuration.SetMaxEndpoints(2);
    CEndpointList list;
    auto call = Call(1);
    auto a = std::make_shared<CEndpoint>();
    auto b = std::make_shared<CEndpoint>();
    ASSERT_EQ(list.Add("a", a, call.get()), 1);
    ASSERT_EQ(list.Add("b", b, nullptr), 1);
    EXPECT_EQ(list.Add("a", std::make_shared<CEndpoint>(), nullptr), 0);

    // "a" is the oldest and serves a live call: the newcomer is refused.
    EXPECT_EQ(list.Add("c", std::make_shared<CEndpoint>(), nullptr), 0);
    EXPECT_EQ(Keys(list.GetOrder()), (std::vector<std::string>{"a", "b"}));

    // Once idle, it is the one pushed out.
    a->CallSucceeded(call.get());
    EXPECT_EQ(list.Add("c", std::make_shared<CEndpoint>(), nullptr), 1);
    EXPECT_EQ(Keys(list.GetOrder()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(list.Find("a"), nullptr);
    EXPECT_EQ(sink->Count(UM_ADD_ENDPOINT), 3u);
    EXPECT_EQ(sink->Count(UM_DELETE_ENDPOINT), 1u);
}

TEST_F(EndpointTest, AttachingMovesAnEndpointToTheNewestEnd) {
    CEndpointList list;
    for (const char* key : {"a", "b", "c"})
        list.Add(key, std::make_shared<CEndpoint>(), nullptr);
    auto call = Call(1);
    EXPECT_EQ(list.Find("a")->Attach(call.get()), 1);
    EXPECT_EQ(Keys(list.GetOrder()), (std::vector<std::string>{"b", "c", "a"}));
    // An endpoint in no list cannot be attached.
    CEndpoint loose;
    EXPECT_EQ(loose.Attach(call.get()), 0);
}

TEST_F(EndpointTest, RemovingAndAttachingKeepTheOrderOfTheOthers) {
    CEndpointList list;
    for (const char* key : {"a", "b", "c", "d"})
        list.Add(key, std::make_shared<CEndpoint>(), nullptr);
    auto call = Call(1);
    EXPECT_EQ(list.Remove("b"), 1);
    EXPECT_EQ(list.Find("c")->Attach(call.get()), 1);
    EXPECT_EQ(list.Find("a")->Attach(call.get()), 1);
    EXPECT_EQ(Keys(list.GetOrder()), (std::vector<std::string>{"d", "c", "a"}));
    EXPECT_EQ(list.Remove("a"), 1);
    EXPECT_EQ(list.Remove("a"), 0);
    EXPECT_EQ(Keys(list.GetOrder()), (std::vector<std::string>{"d", "c"}));

    // A listed endpoint takes no second key; a removed one can come back.
    auto d = list.Find("d");
    EXPECT_EQ(list.Add("d2", d, nullptr), 0);
    EXPECT_EQ(list.Remove("d"), 1);
    EXPECT_EQ(d->Attach(call.get()), 0);
    EXPECT_EQ(list.Add("d2", d, nullptr), 1);
    EXPECT_EQ(Keys(list.GetOrder()), (std::vector<std::string>{"c", "d2"}));
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST_F(EndpointTest, TheHistoryKeepsOnlyTheNewestCalls) {
    Configuration.SetEPHistorySize(3);
    CEndpointList list;
    auto endpoint = std::make_shared<CEndpoint>();
    endpoint->SetAddress("192.0.2.1");
    list.Add("e", endpoint, nullptr);
    for (int64_t seconds : {10, 20, 30, 40})
        Talk(list, *endpoint, seconds, true);
    ASSERT_EQ(endpoint->GetHistory().size(), 3u);
    EXPECT_EQ(endpoint->GetHistory().front().duration, 40);
    EXPECT_EQ(endpoint->GetHistory().back().duration, 20);
    EXPECT_EQ(endpoint->GetHistory().front().peerAddress, "192.0.2.2");
    EXPECT_EQ(endpoint->GetSuccessful(), 4);
}

// The history is empty until a call finishes, and stays empty when no history is kept.
TEST_F(EndpointTest, TheHistoryStartsEmpty) {
    for (int size : {0, 1, 8}) {
        SCOPED_TRACE(size);
        Configuration.SetEPHistorySize(size);
        CEndpointList list;
        auto endpoint = std::make_shared<CEndpoint>();
        endpoint->SetAddress("192.0.2.1");
        list.Add("e", endpoint, nullptr);
        EXPECT_TRUE(endpoint->GetHistory().empty());
        for (int64_t seconds : {10, 20})
            Talk(list, *endpoint, seconds, true, seconds == 10);
        ASSERT_EQ(endpoint->GetHistory().size(), static_cast<size_t>(std::min(size, 2)));
        if (size > 0) {
            EXPECT_EQ(endpoint->GetHistory().front().duration, 20);
        }
        EXPECT_EQ(endpoint->GetSuccessful(), 1);
        EXPECT_EQ(endpoint->GetFailed(), 1);
    }
}

TEST_F(EndpointTest, AForeignCallLeavesTheEndpointAttached) {
    CEndpointList list;
    auto endpoint = std::make_shared<CEndpoint>();
    auto mine = Call(5);
    auto other = Call(5);
    list.Add("e", endpoint, mine.get());
    endpoint->CallFailed(other.get());
    EXPECT_TRUE(endpoint->IsActive());
    EXPECT_EQ(endpoint->GetFailed(), 0);
    EXPECT_EQ(log.Occurrences("CEndpoint::CallFailed(): Call '"), 1);
    endpoint->CallFailed(mine.get());
    EXPECT_FALSE(endpoint->IsActive());
    EXPECT_EQ(endpoint->GetFailed(), 1);
    EXPECT_EQ(endpoint->GetLastResult(), 0);
}

TEST_F(EndpointTest, TopListsAreDescendingWithTiesInActivityOrder) {
    CEndpointList list;
    auto first = std::make_shared<CEndpoint>();
    auto second = std::make_shared<CEndpoint>();
    auto silent = std::make_shared<CEndpoint>();
    list.Add("first", first, nullptr);
    list.Add("second", second, nullptr);
    list.Add("silent", silent, nullptr);
    Talk(list, *first, 45, true);
    Talk(list, *second, 60, true);
    Talk(list, *second, 30, false);
    EXPECT_EQ(second->GetTotalCallTime(), 90);
    // Talking reordered them: first, then second, by last attach.
    list.BuildTopList(CEndpointList::TOP_CALL_TIME);
    EXPECT_EQ(Keys(list.GetTopList()), (std::vector<std::string>{"second", "first"}));

    Talk(list, *first, 1, false);
    // Both have two calls now; activity order is second, first.
    list.BuildTopList(CEndpointList::TOP_CALLS);
    EXPECT_EQ(Keys(list.GetTopList()), (std::vector<std::string>{"second", "first"}));

    first->AddMediaBytes(4096, 0);
    list.BuildTopList(CEndpointList::TOP_KBYTES);
    EXPECT_EQ(Keys(list.GetTopList()), (std::vector<std::string>{"first"}));

    list.BuildTopList(7);
    EXPECT_EQ(list.GetTopList().size(), 3u);
}

// An endpoint of a replay counts its time online to the capture's last frame read once the
// replay has stopped, never to the machine's clock.
TEST_F(EndpointTest, AReplayedEndpointIsOnlineToTheLastFrameAfterTheRun) {
    Configuration.SetReplayMode(true);
    CEndpoint endpoint(1105725482);
    g_FirstPacketTime.store(int64_t{1105725482} * 1000000);
    g_LastPacketTime.store(int64_t{1105725517} * 1000000 + 874679);
    EXPECT_EQ(endpoint.GetLastActivity(), 0);
    Configuration.SetReplayMode(false);
    EXPECT_TRUE(endpoint.IsReplayed());
    EXPECT_EQ(endpoint.GetLastActivity(), 35);
    EXPECT_EQ(endpoint.CurrentSeconds(), 1105725517);
    g_FirstPacketTime.store(0);
    g_LastPacketTime.store(0);
    EXPECT_FALSE(CEndpoint(1000).IsReplayed());
}

TEST_F(EndpointTest, NoOnlineTimeWhileReplaying) {
    CEndpoint endpoint(1000);
    EXPECT_GT(endpoint.GetLastActivity(), 0);
    Configuration.SetReplayMode(true);
    EXPECT_EQ(endpoint.GetLastActivity(), 0);
    EXPECT_EQ(CEndpoint().GetLastActivity(), 0);
}

} // namespace
