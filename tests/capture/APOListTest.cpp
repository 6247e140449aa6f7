#include "capture/APOList.h"

#include "capture/APO.h"
#include "capture/PacketParameters.h"
#include "core/Clock_Time.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "core/TrafficLog.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct TestUser : CAPOUser {
    std::vector<CAPO*> flows;
    void ForgetFlow(CAPO* flow) override {
        flows.erase(std::remove(flows.begin(), flows.end(), flow), flows.end());
    }
};

std::shared_ptr<CAPO> MakeFlow(const std::string& source, int sourcePort, const std::string& dest,
                               int destPort, uint8_t protocol = 17) {
    return std::make_shared<CAPO>(source, sourcePort, dest, destPort, protocol,
                                  &DefaultPacketParameters);
}

class APOListTest : public ::testing::Test {
protected:
    ManualClock clock;
    TimerQueue timers{"APO test timers", clock};
    CAPOList list{clock};

    void TearDown() override { list.StopPurgeTimer(); }

    // One datagram's life for an existing or new flow, as the IP thread runs it.
    std::shared_ptr<CAPO> Datagram(const std::string& source, int sourcePort,
                                   const std::string& dest, int destPort, short result,
                                   uint8_t type = FLOW_UNTYPED) {
        auto flow = list.Find(source, sourcePort, dest, destPort, 17);
        const bool created = !flow;
        if (created)
            flow = MakeFlow(source, sourcePort, dest, destPort);
        flow->SetType(type);
        list.Dispose(flow, created, result);
        return flow;
    }
};

// A TCP connection's datagram at `seconds` of capture time, as the IP thread disposes of it: a
// new flow kept by the layer (result 1), with a whole message carried or not.
std::shared_ptr<CAPO> TcpDatagram(CAPOList& list, int sourcePort, double seconds,
                                  bool wholeMessage = false) {
    auto flow = list.Find("10.7.2.1", sourcePort, "10.7.0.1", 5060, 6);
    const bool created = !flow;
    if (created)
        flow = MakeFlow("10.7.2.1", sourcePort, "10.7.0.1", 5060, 6);
    if (wholeMessage)
        flow->NoteWholeMessage();
    list.Dispose(flow, created, 1, static_cast<int64_t>(seconds * 1000000));
    return flow;
}

class HalfOpenTest : public APOListTest {
protected:
    testkit::ScopedLogCapture log{LOG_WARNING};
    const int64_t atLimit = ReadCounter(InstanceCounter::ApoHalfOpenDroppedAtLimit);
    const int64_t byAge = ReadCounter(InstanceCounter::ApoHalfOpenDroppedByAge);

    void SetUp() override {
        TrafficLogBudget().Reset();
        Configuration.SetMaxHalfOpenConnections(3);
    }
    void TearDown() override {
        Configuration.SetMaxHalfOpenConnections(CConfiguration::kDefaultMaxHalfOpenConnections);
        APOListTest::TearDown();
    }
    int64_t DroppedAtLimit() const {
        return ReadCounter(InstanceCounter::ApoHalfOpenDroppedAtLimit) - atLimit;
    }
    int64_t DroppedByAge() const {
        return ReadCounter(InstanceCounter::ApoHalfOpenDroppedByAge) - byAge;
    }
    bool InTheList(int sourcePort) {
        auto flow = list.Find("10.7.2.1", sourcePort, "10.7.0.1", 5060, 6);
        if (flow)
            list.Dispose(flow, false, 1);
        return flow != nullptr;
    }
};

// Five connections that never carry a whole message, with room for three: the two oldest make
// room, counted and logged; the rest are dropped once they are older than the age limit by the
// frames' capture time, whatever the clock says.
TEST_F(HalfOpenTest, HalfOpenConnectionsAreBoundedByCountAndByCaptureTime) {
    std::vector<std::weak_ptr<CAPO>> flows;
    for (int n = 0; n < 5; ++n)
        flows.push_back(TcpDatagram(list, 20000 + n, 100 + 0.001 * n));
    EXPECT_EQ(list.GetHalfOpenCount(), 3u);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(DroppedAtLimit(), 2);
    EXPECT_TRUE(flows[0].expired());
    EXPECT_TRUE(flows[1].expired());
    EXPECT_EQ(log.Count("APO List: Maximum Half-Open Connections (3) reached: the oldest "
                        "half-open TCP connection (10.7.2.1:20000 -> 10.7.0.1:5060) was dropped."),
              1);
    for (int n = 2; n < 5; ++n)
        EXPECT_TRUE(InTheList(20000 + n)) << n;

    // A later datagram of a listed connection keeps it listed since its first one.
    TcpDatagram(list, 20002, 120);
    list.DropAgedHalfOpen(132'002'500); // over 32 s after the third, not yet after the fourth
    EXPECT_EQ(DroppedByAge(), 1);
    EXPECT_TRUE(flows[2].expired());
    clock.Advance(3600s); // the clock does not age them
    list.DropAgedHalfOpen(132'002'600);
    EXPECT_EQ(list.GetHalfOpenCount(), 2u);
    list.DropAgedHalfOpen(200'000'000);
    EXPECT_EQ(DroppedByAge(), 3);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(log.Count("APO List: A half-open TCP connection (10.7.2.1:20004 -> 10.7.0.1:5060) "
                        "carried no whole message in 32 seconds and was dropped."),
              1);
}

// What is no half-open connection stays: a flow whose first datagram or a later one carried a
// whole message, a flow a call took, UDP flows; a listed flow that leaves the list leaves the
// listing too, and the limit counts only those still listed.
TEST_F(HalfOpenTest, ConnectionsThatCarriedAMessageOrHaveAUserAreNotDropped) {
    TestUser user;
    TcpDatagram(list, 30000, 10, true);        // whole at once
    TcpDatagram(list, 30001, 10);              // half-open ...
    TcpDatagram(list, 30001, 10.5, true);      // ... until its first message
    auto taken = TcpDatagram(list, 30002, 11); // listed, then a call takes it
    taken->AddUser(&user);
    auto removed = TcpDatagram(list, 30003, 11); // listed, then let go
    Datagram("10.0.0.1", 1000, "10.0.0.2", 2000, 1, FLOW_RTP);
    EXPECT_EQ(list.GetHalfOpenCount(), 2u);
    ASSERT_EQ(list.Remove(removed.get()), 1);
    EXPECT_EQ(list.GetHalfOpenCount(), 1u);
    for (int n = 0; n < 3; ++n)
        TcpDatagram(list, 31000 + n, 12);
    EXPECT_EQ(DroppedAtLimit(), 0); // the flow a call took only left the listing
    list.DropAgedHalfOpen(100'000'000);
    EXPECT_EQ(DroppedByAge(), 3);
    EXPECT_TRUE(InTheList(30000));
    EXPECT_TRUE(InTheList(30001));
    EXPECT_TRUE(InTheList(30002));
    EXPECT_NE(list.Find("10.0.0.1", 1000, "10.0.0.2", 2000, 17), nullptr);
    EXPECT_EQ(list.GetHalfOpenCount(), 0u);
    taken->RemoveUser(&user);
}

TEST(APOTest, KeyAndFreshState) {
    auto flow = MakeFlow("10.0.0.1", 5060, "10.0.0.2", 5060);
    EXPECT_EQ(flow->GetKey(), "10.0.0.1:5060::10.0.0.2:5060::17");
    EXPECT_EQ(flow->GetType(), FLOW_UNTYPED);
    EXPECT_TRUE(flow->IsFirstPacket());
    EXPECT_TRUE(flow->IsBusy());
    EXPECT_EQ(flow->GetOwner(), nullptr);
    EXPECT_EQ(flow->GetUserCount(), 0u);
    EXPECT_GT(flow->GetCreationTime(), 0);
}

TEST(APOTest, AddPacketRowsAndWarnings) {
    testkit::ScopedLogCapture log;
    auto flow = MakeFlow("10.0.0.1", 1000, "10.0.0.2", 2000);
    const uint8_t bytes[] = {1, 2, 3};
    CClock_Time time;
    time.SetTime(int64_t{99});
    EXPECT_EQ(flow->AddPacket(bytes, 0, 4001, "UDP", "a", 1, "b", 2, time, 0), 0);
    EXPECT_EQ(flow->AddPacket(nullptr, 3, 4001, "UDP", "a", 1, "b", 2, time, 0), 0);
    EXPECT_EQ(log.Occurrences("APO::AddPacket : Data / Length Invalid"), 2);
    EXPECT_EQ(flow->AddPacket(bytes, 3, 4001, "UDP", "a", 1, "b", 2, time, 3), 1);
    EXPECT_EQ(flow->AddPacket(bytes, 2, 0, nullptr, "a", 1, "b", 2, time, -1), 1);
    EXPECT_EQ(log.Occurrences("APO::AddPacket : No Packet Type Specified"), 1);
    CPacketRows& rows = flow->GetPacketRows();
    ASSERT_EQ(rows.GetCount(), 2u);
    const std::optional<CPacketRow> first = rows.At(0);
    EXPECT_EQ(first->sequenceNumber, 0);
    EXPECT_EQ(first->packetType, 4001);
    EXPECT_EQ(first->description, "UDP");
    EXPECT_EQ(first->GetLength(), 3);
    EXPECT_EQ(first->captureTime.GetTime(), 99);
    EXPECT_EQ(first->adapterNumber, 3);
    EXPECT_GT(first->WallClockTime(), 0);
    EXPECT_GE(first->TimeOfDay(), 0);
    EXPECT_LT(first->TimeOfDay(), 24 * 3600 * 1000);
    EXPECT_EQ(rows.At(1)->sequenceNumber, 1);
    EXPECT_EQ(rows.At(1)->description, "");
    flow->traffic.udpBytes = 5;
    flow->ClearPackets();
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_EQ(flow->traffic.udpBytes, 0u);
}

TEST(APOTest, UsersAreUniqueAndRemovalForgetsTheFlow) {
    auto flow = MakeFlow("10.0.0.1", 1000, "10.0.0.2", 2000);
    TestUser user;
    user.flows.push_back(flow.get());
    EXPECT_EQ(flow->AddUser(&user), 1);
    EXPECT_EQ(flow->AddUser(&user), 0);
    EXPECT_EQ(flow->GetFirstUser(), &user);
    EXPECT_EQ(flow->RemoveUser(&user), 1);
    EXPECT_TRUE(user.flows.empty());
    EXPECT_EQ(flow->RemoveUser(&user), 0);
    EXPECT_EQ(flow->GetFirstUser(), nullptr);
}

TEST(APOTest, UsersKeepTheirOrderWhicheverLeaves) {
    auto flow = MakeFlow("10.0.0.1", 1000, "10.0.0.2", 2000);
    TestUser first, second, third, fourth;
    for (TestUser* user : {&first, &second, &third}) {
        user->flows.push_back(flow.get());
        EXPECT_EQ(flow->AddUser(user), 1);
    }
    EXPECT_EQ(flow->AddUser(&second), 0);
    EXPECT_EQ(flow->GetUserCount(), 3u);
    EXPECT_EQ(flow->GetFirstUser(), &first);

    // The first leaves: the next in line is first.
    EXPECT_EQ(flow->RemoveUser(&first), 1);
    EXPECT_EQ(flow->GetUserCount(), 2u);
    EXPECT_EQ(flow->GetFirstUser(), &second);
    EXPECT_EQ(flow->RemoveUser(&first), 0);
    EXPECT_EQ(flow->RemoveUser(&fourth), 0);

    // One that was never first leaves: the first stays.
    EXPECT_EQ(flow->RemoveUser(&third), 1);
    EXPECT_TRUE(third.flows.empty());
    EXPECT_EQ(flow->GetUserCount(), 1u);
    EXPECT_EQ(flow->GetFirstUser(), &second);

    // Joining again after leaving counts as new, behind the ones still there.
    EXPECT_EQ(flow->AddUser(&first), 1);
    EXPECT_EQ(flow->GetFirstUser(), &second);
    EXPECT_EQ(flow->RemoveUser(&second), 1);
    EXPECT_EQ(flow->GetFirstUser(), &first);
    EXPECT_EQ(flow->RemoveUser(&first), 1);
    EXPECT_EQ(flow->GetUserCount(), 0u);
    EXPECT_EQ(flow->GetFirstUser(), nullptr);
    EXPECT_EQ(flow->AddUser(&fourth), 1);
    EXPECT_EQ(flow->GetFirstUser(), &fourth);
}

TEST_F(APOListTest, DirectionsAndProtocolsAreDistinctFlows) {
    ASSERT_EQ(list.Add(MakeFlow("10.0.0.1", 5060, "10.0.0.2", 5060)), 1);
    EXPECT_EQ(list.Find("10.0.0.2", 5060, "10.0.0.1", 5060, 17), nullptr);
    EXPECT_EQ(list.Find("10.0.0.1", 5060, "10.0.0.2", 5060, 6), nullptr);
    ASSERT_EQ(list.Add(MakeFlow("10.0.0.2", 5060, "10.0.0.1", 5060)), 1);
    ASSERT_EQ(list.Add(MakeFlow("10.0.0.1", 5060, "10.0.0.2", 5060, 6)), 1);
    EXPECT_EQ(list.GetCount(), 3u);
    auto found = list.Find("10.0.0.1", 5060, "10.0.0.2", 5060, 6);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetProtocol(), 6);
    EXPECT_TRUE(found->IsBusy());
}

TEST_F(APOListTest, AddRefusesIncompleteFlowsQuietlyAndDuplicatesWithAWarning) {
    testkit::ScopedLogCapture log;
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.Add(MakeFlow("", 1, "10.0.0.2", 2)), 0);
    EXPECT_EQ(list.Add(MakeFlow("10.0.0.1", 1, "", 2)), 0);
    EXPECT_EQ(list.Add(MakeFlow("10.0.0.1", 0, "10.0.0.2", 2)), 0);
    EXPECT_EQ(list.Add(MakeFlow("10.0.0.1", 1, "10.0.0.2", 0)), 0);
    EXPECT_EQ(log.Occurrences("APOList"), 0);
    auto first = MakeFlow("10.0.0.1", 1, "10.0.0.2", 2);
    ASSERT_EQ(list.Add(first), 1);
    EXPECT_EQ(first->GetOwner(), &list);
    EXPECT_EQ(list.Add(MakeFlow("10.0.0.1", 1, "10.0.0.2", 2)), 0);
    EXPECT_EQ(log.Occurrences("for key '10.0.0.1:1::10.0.0.2:2::17' but a entry"), 1);
    EXPECT_EQ(list.Find("10.0.0.1", 1, "10.0.0.2", 2, 17), first);
}

TEST_F(APOListTest, RemoveAnswersByTheBusyFlagWhenAbsent) {
    auto flow = MakeFlow("10.0.0.1", 1, "10.0.0.2", 2);
    EXPECT_EQ(list.Remove(flow.get()), 0); // busy, not listed
    flow->SetBusy(false);
    EXPECT_EQ(list.Remove(flow.get()), 1);
    ASSERT_EQ(list.Add(flow), 1);
    EXPECT_EQ(list.Remove(flow.get()), 1);
    EXPECT_EQ(flow->GetOwner(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(APOListTest, PurgeDropsIdleFlowsWithoutUsers) {
    ASSERT_TRUE(list.StartPurgeTimer(timers));
    TestUser user;
    std::weak_ptr<CAPO> untyped = Datagram("10.0.0.1", 1001, "10.0.0.2", 2000, 1);
    std::weak_ptr<CAPO> typed = Datagram("10.0.0.1", 1002, "10.0.0.2", 2000, 1, FLOW_RTP);
    auto used = Datagram("10.0.0.1", 1003, "10.0.0.2", 2000, 1, FLOW_SIP);
    used->AddUser(&user);
    ASSERT_EQ(list.GetCount(), 3u);

    // Untyped and idle for 31 s by the first purge (the list was touched at second 0 + 29).
    clock.Advance(29s);
    Datagram("10.0.0.9", 9, "10.0.0.9", 9, 0); // a lookup without effect on the others
    clock.Advance(31s);                        // the timer fires at 60 s
    EXPECT_TRUE(list.IsPurgeDue());
    EXPECT_NE(list.Find("10.0.0.1", 1002, "10.0.0.2", 2000, 17), nullptr); // runs the purge
    list.Dispose(list.Find("10.0.0.1", 1002, "10.0.0.2", 2000, 17), false, 1);
    EXPECT_TRUE(untyped.expired());
    EXPECT_FALSE(typed.expired());

    // The typed flow keeps talking: it is never idle long enough, however old it gets.
    for (int minute = 0; minute < 5; ++minute) {
        clock.Advance(30s);
        Datagram("10.0.0.1", 1002, "10.0.0.2", 2000, 1, FLOW_RTP);
        clock.Advance(30s);
        Datagram("10.0.0.1", 1002, "10.0.0.2", 2000, 1, FLOW_RTP);
    }
    EXPECT_FALSE(typed.expired());

    // Silent for 61 s: gone. The flow with a user stays, however idle.
    clock.Advance(61s);
    clock.Advance(60s);
    list.Find("10.0.0.7", 7, "10.0.0.7", 7, 17);
    EXPECT_TRUE(typed.expired());
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.Find("10.0.0.1", 1003, "10.0.0.2", 2000, 17), used);
}

TEST_F(APOListTest, PurgeLimitsAreStrict) {
    auto untyped = MakeFlow("10.0.0.1", 1, "10.0.0.2", 2);
    auto typed = MakeFlow("10.0.0.1", 3, "10.0.0.2", 4);
    typed->SetType(FLOW_SIP);
    list.Add(untyped);
    list.Add(typed);
    clock.Advance(30s);
    list.SetPurgeDue();
    list.Find("x", 1, "y", 2, 17);
    EXPECT_EQ(list.GetCount(), 2u); // 30 s idle: stays
    clock.Advance(1s);
    list.SetPurgeDue();
    list.Find("x", 1, "y", 2, 17);
    EXPECT_EQ(list.GetCount(), 1u); // 31 s: the untyped one goes
    clock.Advance(29s);
    list.SetPurgeDue();
    list.Find("x", 1, "y", 2, 17);
    EXPECT_EQ(list.GetCount(), 1u); // typed, 60 s: stays
    clock.Advance(1s);
    list.SetPurgeDue();
    list.Find("x", 1, "y", 2, 17);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(untyped->GetOwner(), nullptr);
}

TEST_F(APOListTest, DisposeByResult) {
    // 1 adds a new flow; -1 takes it out; 0 lets a flow without users go.
    std::weak_ptr<CAPO> kept = Datagram("10.0.0.1", 1, "10.0.0.2", 2, 1);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_FALSE(kept.expired());
    Datagram("10.0.0.1", 1, "10.0.0.2", 2, -1);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(kept.expired()); // nobody else held it

    std::weak_ptr<CAPO> released = Datagram("10.0.0.1", 3, "10.0.0.2", 4, 0);
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(list.GetCount(), 0u);

    TestUser user;
    auto flow = Datagram("10.0.0.1", 5, "10.0.0.2", 6, 1);
    flow->AddUser(&user);
    Datagram("10.0.0.1", 5, "10.0.0.2", 6, 0);
    EXPECT_EQ(list.GetCount(), 1u); // it has a user
    EXPECT_FALSE(flow->IsBusy());
}

TEST_F(APOListTest, FlowsThatAddRefusesAreFreed) {
    std::weak_ptr<CAPO> refused;
    {
        auto flow = MakeFlow("10.0.0.1", 0, "10.0.0.2", 2);
        refused = flow;
        list.Dispose(flow, true, 1);
    }
    EXPECT_TRUE(refused.expired());
    auto first = Datagram("10.0.0.1", 1, "10.0.0.2", 2, 1);
    {
        auto twin = MakeFlow("10.0.0.1", 1, "10.0.0.2", 2);
        refused = twin;
        list.Dispose(twin, true, 1);
    }
    EXPECT_TRUE(refused.expired());
    EXPECT_EQ(list.Find("10.0.0.1", 1, "10.0.0.2", 2, 17), first);
}

TEST_F(APOListTest, ReleaseOfTheLastUserWhileBusyIsDeferredToTheIPThread) {
    TestUser user;
    std::shared_ptr<CAPO> flow = Datagram("10.0.0.1", 1, "10.0.0.2", 2, 1);
    flow->AddUser(&user);
    user.flows.push_back(flow.get());
    std::weak_ptr<CAPO> watch = flow;

    // The IP thread is inside a layer with the flow when the call lets it go.
    auto inHand = list.Find("10.0.0.1", 1, "10.0.0.2", 2, 17);
    flow.reset();
    const int64_t requested = ReadCounter(InstanceCounter::ApoDeferredDeletesRequested);
    const int64_t executed = ReadCounter(InstanceCounter::ApoDeferredDeletesExecuted);
    ReleaseFlowUser(inHand, &user, list);
    EXPECT_TRUE(user.flows.empty());
    EXPECT_EQ(ReadCounter(InstanceCounter::ApoDeferredDeletesRequested), requested + 1);
    EXPECT_EQ(list.GetCount(), 1u); // still listed: the IP thread is using it
    EXPECT_FALSE(inHand->IsBusy());

    list.Dispose(inHand, false, 1);
    inHand.reset();
    EXPECT_EQ(ReadCounter(InstanceCounter::ApoDeferredDeletesExecuted), executed + 1);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_TRUE(watch.expired());
}

TEST_F(APOListTest, ReleaseOfTheLastUserOfAnIdleFlowRemovesItAtOnce) {
    TestUser user;
    std::shared_ptr<CAPO> flow = Datagram("10.0.0.1", 1, "10.0.0.2", 2, 1);
    flow->AddUser(&user);
    TestUser other;
    flow->AddUser(&other);
    std::weak_ptr<CAPO> watch = flow;
    ReleaseFlowUser(flow, &user, list);
    EXPECT_EQ(list.GetCount(), 1u); // another user remains
    ReleaseFlowUser(flow, &other, list);
    EXPECT_EQ(list.GetCount(), 0u);
    flow.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(APOListTest, ClearAndSnapshot) {
    list.Add(MakeFlow("10.0.0.2", 1, "10.0.0.3", 2));
    list.Add(MakeFlow("10.0.0.1", 1, "10.0.0.3", 2));
    const auto flows = list.Snapshot();
    ASSERT_EQ(flows.size(), 2u);
    EXPECT_EQ(flows[0]->GetSourceAddress(), "10.0.0.1");
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(flows[0]->GetOwner(), nullptr);
}

TEST_F(APOListTest, SnapshotIsInTheOrderOfTheKeyTexts) {
    // Text order, not address order: ".10" sorts before ".9", port "10" before "1" and "9".
    list.Add(MakeFlow("10.0.0.9", 1, "10.0.0.3", 2));
    list.Add(MakeFlow("10.0.0.10", 1, "10.0.0.3", 2));
    list.Add(MakeFlow("10.0.0.10", 9, "10.0.0.3", 2));
    list.Add(MakeFlow("10.0.0.10", 10, "10.0.0.3", 2));
    std::vector<std::string> keys;
    for (const auto& flow : list.Snapshot())
        keys.push_back(flow->GetKey());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "10.0.0.10:10::10.0.0.3:2::17", "10.0.0.10:1::10.0.0.3:2::17",
                        "10.0.0.10:9::10.0.0.3:2::17", "10.0.0.9:1::10.0.0.3:2::17"}));
}

} // namespace

namespace {

// The key the IP layer builds from a datagram's header for a flow given by its texts.
FlowKey HeaderKey(uint32_t source, int sourcePort, uint32_t dest, int destPort, uint8_t protocol) {
    return FlowKey{source, dest, static_cast<uint16_t>(sourcePort), static_cast<uint16_t>(destPort),
                   protocol};
}

} // namespace

TEST_F(APOListTest, BinaryKeyFindsTheFlowOfItsTexts) {
    auto flow = MakeFlow("192.168.10.1", 5060, "10.0.0.254", 40000);
    ASSERT_EQ(list.Add(flow), 1);
    list.Dispose(flow, false, 1);
    EXPECT_EQ(flow->GetFlowKey(), HeaderKey(0xC0A80A01, 5060, 0x0A0000FE, 40000, 17));
    EXPECT_EQ(list.Find(HeaderKey(0xC0A80A01, 5060, 0x0A0000FE, 40000, 17)), flow);
    list.Dispose(flow, false, 1);
    // Every field of the 5-tuple tells flows apart.
    const FlowKey others[] = {
        HeaderKey(0x0A0000FE, 5060, 0xC0A80A01, 40000, 17), // addresses swapped
        HeaderKey(0xC0A80A01, 40000, 0x0A0000FE, 5060, 17), // ports swapped
        HeaderKey(0xC0A80A01, 5060, 0x0A0000FE, 40000, 6),  // protocol
        HeaderKey(0xC0A80A02, 5060, 0x0A0000FE, 40000, 17), // source address
        HeaderKey(0xC0A80A01, 5061, 0x0A0000FE, 40000, 17), // source port
    };
    for (const FlowKey& key : others)
        EXPECT_EQ(list.Find(key), nullptr);

    // A flow made from a header's key has the texts of its addresses.
    auto fromHeader = std::make_shared<CAPO>(HeaderKey(0x7F000001, 1, 0x0A000102, 2, 6),
                                             &DefaultPacketParameters);
    EXPECT_EQ(fromHeader->GetSourceAddress(), "127.0.0.1");
    EXPECT_EQ(fromHeader->GetDestAddress(), "10.0.1.2");
    EXPECT_EQ(fromHeader->GetKey(), "127.0.0.1:1::10.0.1.2:2::6");
    ASSERT_EQ(list.Add(fromHeader), 1);
    EXPECT_EQ(list.Find("127.0.0.1", 1, "10.0.1.2", 2, 6), fromHeader);
}

// A scan: every datagram another 5-tuple, every one kept by its layer. The table grows only
// until the purge, which empties it again; it never grows without end. (Room for every tuple
// as a half-open connection: the purge is what this measures, not that bound.)
TEST_F(APOListTest, FloodOfDistinctTuplesIsPurged) {
    ASSERT_TRUE(list.StartPurgeTimer(timers));
    constexpr int kTuples = 20000;
    Configuration.SetMaxHalfOpenConnections(kTuples);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kTuples; ++i) {
            const FlowKey key =
                HeaderKey(0x0A000001, 40000 + round, 0x0A010000 + (i >> 8), 1 + (i & 0xFF), 6);
            auto flow = list.Find(key);
            ASSERT_EQ(flow, nullptr);
            flow = std::make_shared<CAPO>(key, &DefaultPacketParameters);
            list.Dispose(flow, true, 1);
        }
        EXPECT_EQ(list.GetCount(), static_cast<size_t>(kTuples));
        clock.Advance(60s); // untyped and idle past the limit when the timer fires
        ASSERT_TRUE(list.IsPurgeDue());
        EXPECT_EQ(list.Find(HeaderKey(1, 1, 1, 1, 17)), nullptr); // runs the purge
        EXPECT_EQ(list.GetCount(), 0u);
    }
    Configuration.SetMaxHalfOpenConnections(CConfiguration::kDefaultMaxHalfOpenConnections);
}

namespace {

std::shared_ptr<CAPO> FlowFromKey(const FlowKey& key) {
    return std::make_shared<CAPO>(key, &DefaultPacketParameters);
}

} // namespace

// Flows made from binary keys name their addresses in dotted text, whichever flows came before
// them: a few hosts talking with many peers (the same two hosts the other way round, pairs
// coming back after thousands of others) each get their own texts, and flows between the same
// two hosts the same texts.
TEST(APOKeyTest, AFlowFromAKeyNamesItsOwnAddresses) {
    const auto text = [](uint32_t a) {
        return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
               std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
    };
    std::vector<std::shared_ptr<CAPO>> flows;
    std::mt19937 random(11);
    for (int round = 0; round < 3; ++round) {
        for (uint32_t i = 0; i < 6000; ++i) {
            const uint32_t host = 0x0A000001 + i % 8;
            const uint32_t peer = 0xC0A80000 + (random() & 0xFFFF);
            const FlowKey key = round == 1 ? FlowKey{peer, host, 4000, 5060, 17}
                                           : FlowKey{host, peer, 5060, 4000, 17};
            auto flow = FlowFromKey(key);
            ASSERT_EQ(flow->GetSourceAddress(), text(key.sourceAddress)) << round << " " << i;
            ASSERT_EQ(flow->GetDestAddress(), text(key.destAddress)) << round << " " << i;
            if (i % 1000 == 0)
                flows.push_back(std::move(flow));
        }
    }
    for (const auto& flow : flows) {
        const FlowKey key = flow->GetFlowKey();
        auto again = FlowFromKey(FlowKey{key.sourceAddress, key.destAddress, 1, 2, 6});
        EXPECT_EQ(again->GetSourceAddress(), flow->GetSourceAddress());
        EXPECT_EQ(again->GetDestAddress(), flow->GetDestAddress());
        EXPECT_EQ(flow->GetSourceAddress(), text(key.sourceAddress));
    }
    const auto zero = FlowFromKey(FlowKey{0, 0, 0, 0, 17});
    EXPECT_EQ(zero->GetSourceAddress(), "0.0.0.0");
    EXPECT_EQ(zero->GetDestAddress(), "0.0.0.0");
    // Such a flow's texts follow its key; one made from texts need not.
    EXPECT_TRUE(zero->TextsFollowKey());
    const CAPO fromTexts("10.0.0.1", 5000, "10.0.0.2", 4000, 17, &DefaultPacketParameters);
    EXPECT_FALSE(fromTexts.TextsFollowKey());
}

// What every datagram touches of a flow lies on the four lines from the shared count that
// std::make_shared puts 16 bytes before the object (the allocator's classes of flows are
// multiples of 64 bytes): the counts on the first, the traffic counters alone on the second, the
// key with the layers' state on the third, the waiting rows on the fourth.
TEST(APOKeyTest, WhatADatagramTouchesTakesTheFlowsFirstFourLines) {
    const auto flow = FlowFromKey(FlowKey{0x0A000001, 0x0A000002, 5000, 4000, 17});
    const auto* object = reinterpret_cast<const char*>(flow.get());
    const auto at = [&](const void* field) {
        return static_cast<size_t>(static_cast<const char*>(field) - object) + 16;
    };
    EXPECT_LT(at(&flow->totalDatagrams), 64u);
    EXPECT_EQ(at(&flow->traffic), 64u);
    EXPECT_EQ(at(&flow->traffic) + sizeof flow->traffic, 128u);
    EXPECT_EQ(at(&flow->stream) / 64, 2u);
    EXPECT_EQ(at(&flow->GetFlowKey()) / 64, 2u);
    EXPECT_EQ((at(&flow->GetFlowKey()) + sizeof(FlowKey) - 1) / 64, 2u);
    const std::span<const CAPO::PendingRow> pending = flow->PendingRows();
    EXPECT_EQ(at(pending.data()), 192u);
    EXPECT_EQ(at(pending.data()) + sizeof(CAPO::PendingRow) * CAPO::kPendingRows, 256u);
}
