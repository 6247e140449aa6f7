#include "calls/DataConnectionList.h"
#include "calls/VoIPCall.h"
#include "capture/APO.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "platform/TimerQueue.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testkit::Seconds;

// A call that remembers how it was failed.
class FailingCall : public testkit::ProtocolCall {
public:
    using ProtocolCall::ProtocolCall;
    void CallFailed(int code, const std::string& text, CClock_Time time) override {
        failures.push_back({code, text});
        CVoIPCall::CallFailed(code, text, time);
    }
    struct Failure {
        int code;
        std::string text;
    };
    std::vector<Failure> failures;
};

class ConnectionTimersTest : public testkit::CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        CDataConnection::SetTimerQueue(&queue);
        Configuration.SetCallStartupTimeout(30);
        Configuration.SetCallShutdownTimeout(5);
        Configuration.SetCallIdleTimeoutBoth(0);
        Configuration.SetCallIdleTimeoutEither(0);
        ActiveConnectionList().Clear();
        g_TotalSipTimeouts = 0;
        g_TotalH323Timeouts = 0;
    }
    void TearDown() override {
        ActiveConnectionList().Clear();
        queue.Shutdown();
        CDataConnection::SetTimerQueue(nullptr);
        CallsTest::TearDown();
    }

    std::shared_ptr<FailingCall> ActiveCall(int protocol = PROTOCOL_SIP) {
        auto call = std::make_shared<FailingCall>(protocol);
        ActiveConnectionList().Add(call);
        return call;
    }

    // One more IP packet of the call's signalling.
    static void AddPacket(CVoIPCall& call) {
        auto flow = std::make_shared<CAPO>("192.0.2.1", 5060, "192.0.2.2", 5060, 17, nullptr);
        flow->SetBusy(false);
        flow->traffic.ipDatagrams = 1;
        const uint8_t bytes[4] = {'I', 'N', 'V', 'I'};
        call.AddPackets(flow, bytes, 4, 3009, "INVITE", "192.0.2.1", 5060, "192.0.2.2", 5060,
                        Seconds(1), 0);
    }

    ManualClock clock;
    TimerQueue queue{"Test", clock};
};

TEST_F(ConnectionTimersTest, AStartupTimeoutFailsTheCallAndCountsItsProtocol) {
    struct Case {
        int protocol;
        int64_t sip;
        int64_t h323;
    };
    for (const Case& c :
         {Case{PROTOCOL_SIP, 1, 0}, Case{PROTOCOL_H323, 0, 1}, Case{PROTOCOL_SKINNY, 0, 0}}) {
        g_TotalSipTimeouts = 0;
        g_TotalH323Timeouts = 0;
        auto call = ActiveCall(c.protocol);
        call->CreateStartupTimer(call);
        clock.Advance(29999ms);
        EXPECT_TRUE(call->failures.empty());
        clock.Advance(1ms);
        ASSERT_EQ(call->failures.size(), 1u) << c.protocol;
        EXPECT_EQ(call->failures[0].code, 17);
        EXPECT_EQ(call->failures[0].text, "Call Startup Timeout");
        EXPECT_EQ(g_TotalSipTimeouts.load(), c.sip);
        EXPECT_EQ(g_TotalH323Timeouts.load(), c.h323);
        // A one-shot timer does not come back.
        clock.Advance(60s);
        EXPECT_EQ(call->failures.size(), 1u);
    }
}

TEST_F(ConnectionTimersTest, AShutdownTimeoutFailsWithCode19) {
    auto call = ActiveCall(PROTOCOL_H323);
    call->CreateShutdownTimer(call);
    clock.Advance(5s);
    ASSERT_EQ(call->failures.size(), 1u);
    EXPECT_EQ(call->failures[0].code, 19);
    EXPECT_EQ(call->failures[0].text, "Call Shutdown Timeout");
    EXPECT_EQ(g_TotalH323Timeouts.load(), 1);
}

TEST_F(ConnectionTimersTest, CallbacksForCallsNoLongerActiveDoNothing) {
    // Dropped by the view, completed, or freed: the timer finds nothing to end.
    auto dropped = ActiveCall();
    dropped->CreateStartupTimer(dropped);
    ActiveConnectionList().Remove(dropped.get());

    auto completed = ActiveCall();
    completed->CreateStartupTimer(completed);
    completed->Complete();

    auto freed = ActiveCall();
    freed->CreateStartupTimer(freed);
    ActiveConnectionList().Remove(freed.get());
    std::weak_ptr<FailingCall> watch = freed;
    freed.reset();
    EXPECT_TRUE(watch.expired());

    clock.Advance(31s);
    EXPECT_TRUE(dropped->failures.empty());
    EXPECT_TRUE(completed->failures.empty());
    EXPECT_EQ(g_TotalSipTimeouts.load(), 0);
}

TEST_F(ConnectionTimersTest, InQuietModeOnlyCompletionStopsACallback) {
    SetQuietReportingOverride(1);
    auto call = std::make_shared<FailingCall>(PROTOCOL_SIP); // in no list
    call->CreateStartupTimer(call);
    clock.Advance(30s);
    ASSERT_EQ(call->failures.size(), 1u);
    EXPECT_EQ(call->failures[0].code, 17);
}

TEST_F(ConnectionTimersTest, AHeldTimerLockDropsTheEventWithItsMessage) {
    auto call = ActiveCall();
    call->CreateStartupTimer(call);
    std::unique_lock held(call->GetTimerLock());
    clock.Advance(30s);
    EXPECT_TRUE(call->failures.empty());
    EXPECT_EQ(log.Occurrences("StartupTimeoutEvent: Couldn't aquire lock for connection timer "
                              "for Call"),
              1);
}

TEST_F(ConnectionTimersTest, IdleBothEndsACallOnlyAfterAWholeSilentPeriod) {
    Configuration.SetCallIdleTimeoutBoth(10);
    auto call = ActiveCall();
    call->CreateIdleTimerBoth(call);
    for (int tick = 0; tick < 3; ++tick) {
        clock.Advance(5s);
        AddPacket(*call);
        clock.Advance(5s);
    }
    EXPECT_TRUE(call->failures.empty());
    clock.Advance(10s);
    ASSERT_EQ(call->failures.size(), 1u);
    EXPECT_EQ(call->failures[0].code, 18);
    EXPECT_EQ(call->failures[0].text, "Call Idle Timeout");
    EXPECT_EQ(g_TotalSipTimeouts.load(), 1);
    EXPECT_EQ(log.Occurrences("IdleTimeoutEventBoth: Idle Timeout For SIP Call"), 1);
}

TEST_F(ConnectionTimersTest, IdleTimersAreOffAtZeroAndSkipOtherProtocols) {
    const int64_t created = ReadCounter(InstanceCounter::DataConnectionTimersCreated);
    auto call = ActiveCall();
    call->CreateIdleTimerBoth(call);
    call->CreateIdleTimerEither(call);
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionTimersCreated), created);
    EXPECT_EQ(call->GetTimer(CDataConnection::TIMER_IDLE_BOTH), TimerQueue::kNoTimer);

    Configuration.SetCallIdleTimeoutBoth(10);
    auto skinny = ActiveCall(PROTOCOL_SKINNY);
    skinny->CreateIdleTimerBoth(skinny);
    clock.Advance(100s);
    EXPECT_TRUE(call->failures.empty());
    EXPECT_TRUE(skinny->failures.empty());
}

TEST_F(ConnectionTimersTest, ASilentDirectionAloneIsNotIdle) {
    Configuration.SetCallIdleTimeoutEither(10);
    auto call = ActiveCall(PROTOCOL_H323);
    call->CreateIdleTimerEither(call);
    // Only the source talks; the destination never sent anything.
    for (int tick = 0; tick < 3; ++tick) {
        call->Counter(CVoIPCall::COUNT_SOURCE_PACKETS) += 1;
        clock.Advance(10s);
    }
    EXPECT_TRUE(call->failures.empty());
    // The source stops: the direction that had traffic went quiet.
    clock.Advance(10s);
    ASSERT_EQ(call->failures.size(), 1u);
    EXPECT_EQ(call->failures[0].code, 18);
    EXPECT_EQ(g_TotalH323Timeouts.load(), 1);
    EXPECT_EQ(log.Occurrences("IdleTimeoutEventEither: Idle Timeout For H.323 Call"), 1);
}

TEST_F(ConnectionTimersTest, DeleteTimersStopsAndCountsEveryHandle) {
    Configuration.SetCallIdleTimeoutBoth(10);
    auto call = ActiveCall();
    call->CreateStartupTimer(call);
    call->CreateIdleTimerBoth(call);
    call->CreateShutdownTimer(call);
    EXPECT_EQ(queue.TimerCount(), 3u);
    const int64_t deleted = ReadCounter(InstanceCounter::DataConnectionTimersDeleted);
    call->DeleteTimers();
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionTimersDeleted), deleted + 3);
    EXPECT_EQ(queue.TimerCount(), 0u);
    clock.Advance(100s);
    EXPECT_TRUE(call->failures.empty());
    call->DeleteTimers();
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionTimersDeleted), deleted + 3);
}

TEST_F(ConnectionTimersTest, ATimerRecreatedReplacesTheOldOne) {
    auto call = ActiveCall();
    call->CreateStartupTimer(call);
    clock.Advance(20s);
    call->CreateStartupTimer(call);
    EXPECT_EQ(queue.TimerCount(), 1u);
    clock.Advance(20s);
    EXPECT_TRUE(call->failures.empty());
    clock.Advance(10s);
    EXPECT_EQ(call->failures.size(), 1u);
}

TEST_F(ConnectionTimersTest, WithoutAQueueCreationFailsLoudlyAndLeavesNoHandle) {
    CDataConnection::SetTimerQueue(nullptr);
    const int64_t created = ReadCounter(InstanceCounter::DataConnectionTimersCreated);
    auto call = ActiveCall();
    EXPECT_EQ(call->CreateStartupTimer(call), 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::DataConnectionTimersCreated), created + 1);
    EXPECT_EQ(call->GetTimer(CDataConnection::TIMER_STARTUP), TimerQueue::kNoTimer);
    EXPECT_EQ(log.Occurrences("CDataConnection: Error creating Call startup timer event"), 1);
}

TEST_F(ConnectionTimersTest, AnEndedRegistrationLosesItsTimeToLiveTimer) {
    struct Case {
        const char* name;
        void (*end)(CVoIPCall&);
    };
    const Case cases[] = {
        {"unregister", [](CVoIPCall& c) { c.Unregister(Seconds(1010)); }},
        {"error", [](CVoIPCall& c) { c.RegistrationError(403, "Forbidden", Seconds(1010)); }},
    };
    for (const Case& c : cases) {
        auto call = ActiveCall();
        call->Register(Seconds(1000));
        call->SetRegistrationTTL(60);
        call->UpdateRegistration(Seconds(1000));
        ASSERT_EQ(queue.TimerCount(), 1u) << c.name;
        c.end(*call);
        EXPECT_EQ(queue.TimerCount(), 0u) << c.name;
        sink->Clear();
        clock.Advance(120s);
        EXPECT_EQ(sink->Count(UM_REGISTRATION_ERROR), 0u) << c.name;
        EXPECT_NE(call->GetErrorCode(), 9) << c.name;
    }
}

TEST_F(ConnectionTimersTest, AnExpiredRegistrationGoesToTheErrorState) {
    auto call = ActiveCall();
    call->Register(Seconds(1000));
    call->SetRegistrationTTL(30);
    call->UpdateRegistration(Seconds(1000));
    clock.Advance(30s);
    EXPECT_EQ(call->GetState(), STATE_ERROR);
    EXPECT_EQ(call->GetErrorCode(), 9);
    EXPECT_EQ(sink->Count(UM_REGISTRATION_ERROR), 1u);
    EXPECT_EQ(queue.TimerCount(), 0u);
}

} // namespace
