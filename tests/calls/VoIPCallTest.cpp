#include "calls/VoIPCall.h"
#include "calls/NetworkMetrics.h"
#include "capture/APO.h"
#include "capture/IPThread.h"
#include "capture/WatchLists.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "platform/TimerQueue.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testkit::CallsTest;
using testkit::Seconds;

using VoIPCallTest = CallsTest;

TEST_F(VoIPCallTest, EveryPhaseSetterKeepsItsFirstTime) {
    using Setter = std::function<void(CVoIPCall&, CClock_Time)>;
    const std::vector<std::pair<CVoIPCall::Stamp, Setter>> setters = {
        {CVoIPCall::STAMP_START, [](CVoIPCall& c, CClock_Time t) { c.SetStartTime(t); }},
        {CVoIPCall::STAMP_INITIAL_RESPONSE,
         [](CVoIPCall& c, CClock_Time t) { c.SetInitialResponseTime(t); }},
        {CVoIPCall::STAMP_RINGING, [](CVoIPCall& c, CClock_Time t) { c.SetRingingTime(t); }},
        {CVoIPCall::STAMP_ANSWER, [](CVoIPCall& c, CClock_Time t) { c.SetAnswerTime(t); }},
        {CVoIPCall::STAMP_CONNECTED, [](CVoIPCall& c, CClock_Time t) { c.SetConnectedTime(t); }},
        {CVoIPCall::STAMP_DISCONNECT,
         [](CVoIPCall& c, CClock_Time t) { c.SetDisconnectTime(t, TERMINATOR_SOURCE); }},
        {CVoIPCall::STAMP_END, [](CVoIPCall& c, CClock_Time t) { c.SetEndTime(t); }},
        {CVoIPCall::STAMP_FIRST_DEST_VIDEO,
         [](CVoIPCall& c, CClock_Time t) {
             c.SetFirstMediaTime(CVoIPCall::STAMP_FIRST_DEST_VIDEO, t);
         }},
    };
    for (const auto& [stamp, set] : setters) {
        auto call = MakeCall();
        set(*call, Seconds(10));
        set(*call, Seconds(20));
        EXPECT_EQ(call->GetStamp(stamp).GetTime(), 10000000) << stamp;
    }
    auto call = MakeCall();
    call->SetReopenTime(Seconds(30));
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_ANSWER).GetTime(), 0);
    EXPECT_EQ(call->GetAnswerTimeSeconds(), 30);
}

TEST_F(VoIPCallTest, IntervalsAreMinusOneAndTextsEmptyWhileAStampIsMissing) {
    auto call = MakeCall();
    call->SetStartTime(Seconds(100));
    call->SetRingingTime(Seconds(101.5));
    EXPECT_EQ(call->GetRingingDelay(), 1500000);
    EXPECT_FALSE(call->GetRingingDelayText().empty());
    EXPECT_EQ(call->GetRingDuration(), -1);
    EXPECT_EQ(call->GetRingDurationText(), "");
    EXPECT_EQ(call->GetAnswerDelay(), -1);
    EXPECT_EQ(call->GetTimeToConnect(), -1);
    EXPECT_EQ(call->GetTeardownTime(), -1);
    EXPECT_EQ(call->GetConnectedDuration(), -1);
    EXPECT_EQ(call->GetEndToEndTime(), -1);
    EXPECT_EQ(call->GetInitialResponseTime(), -1);
    EXPECT_EQ(call->GetMediaDelayText1(), "");
    EXPECT_EQ(call->GetStartTime(), 100);
}

TEST_F(VoIPCallTest, IntervalTextsAreSpansAndStayOnceMade) {
    auto call = MakeCall();
    call->SetStartTime(Seconds(100));
    call->SetConnectedTime(Seconds(102.25));
    const std::string text = call->GetTimeToConnectText();
    EXPECT_EQ(text, Seconds(2.25).FormatSpan());
    call->SetFirstMediaTime(CVoIPCall::STAMP_FIRST_SOURCE_AUDIO, Seconds(102));
    EXPECT_EQ(call->GetMediaDelayText1(), Seconds(0.25).FormatSpan());
}

TEST_F(VoIPCallTest, PhaseSamplesFeedTheProcessStatistics) {
    ResetNetworkMetrics();
    CNetworkMetric& responses = NetworkMetricSeries(NetworkMetric::InitialResponseTime);
    CNetworkMetric& teardowns = NetworkMetricSeries(NetworkMetric::TeardownTime);
    auto call = MakeCall();
    call->SetInitialResponseTime(Seconds(5)); // no start yet: no sample
    call->SetEndTime(Seconds(9));             // no disconnect: no sample
    EXPECT_EQ(responses.GetCount(), 0);
    EXPECT_EQ(teardowns.GetCount(), 0);
    EXPECT_EQ(call->GetStamp(CVoIPCall::STAMP_END).GetTime(), 9000000);

    // In milliseconds with their fractions: a response under a second is not a response of 0.
    auto second = MakeCall();
    second->SetStartTime(Seconds(1));
    second->SetInitialResponseTime(Seconds(1.0075));
    second->SetDisconnectTime(Seconds(10), TERMINATOR_DESTINATION);
    second->SetEndTime(Seconds(10.25));
    auto third = MakeCall();
    third->SetStartTime(Seconds(1));
    third->SetInitialResponseTime(Seconds(3));
    third->SetInitialResponseTime(Seconds(4)); // the first stands
    EXPECT_EQ(responses.GetCount(), 2);
    EXPECT_EQ(teardowns.GetCount(), 1);
    EXPECT_DOUBLE_EQ(responses.GetMean(), (7.5 + 2000) / 2);
    EXPECT_DOUBLE_EQ(teardowns.GetMean(), 250.0);
}

// A text once made stays as it was made; a new call in the same object starts with none, and
// a text a reader still holds reads empty rather than going away. The trace file's name goes
// with the texts.
TEST_F(VoIPCallTest, TextsAreKeptUntilTheObjectTakesANewCall) {
    auto call = MakeCall(PROTOCOL_SIP);
    EXPECT_EQ(call->GetTraceFileName(), "");
    call->SetTraceFileName("/tmp/trace-1.txt");
    EXPECT_EQ(call->GetTraceFileName(), "/tmp/trace-1.txt");
    call->SetStartTime(Seconds(100));
    call->SetRingingTime(Seconds(101));
    call->SetAnswerTime(Seconds(104));
    call->SetConnectedTime(Seconds(105));
    call->SetEndTime(Seconds(200));
    const std::string& ringing = call->GetRingingDelayText();
    const std::string made = ringing;
    ASSERT_FALSE(made.empty());
    const std::string signalling = call->GetSignallingTimeText();
    ASSERT_FALSE(signalling.empty());
    EXPECT_EQ(&call->GetRingingDelayText(), &ringing);
    EXPECT_EQ(call->GetRingingDelayText(), made);
    EXPECT_EQ(call->GetSignallingTimeText(), signalling);
    EXPECT_EQ(call->GetTraceFileName(), "/tmp/trace-1.txt");

    call->Initialize();
    EXPECT_EQ(ringing, "");
    EXPECT_EQ(call->GetTraceFileName(), "");
    EXPECT_EQ(call->GetRingingDelayText(), "");
    EXPECT_EQ(call->GetSignallingTimeText(), "");
    call->SetStartTime(Seconds(300));
    call->SetRingingTime(Seconds(303));
    EXPECT_EQ(call->GetRingingDelayText(), Seconds(3).FormatSpan());

    // A call asked for texts it cannot make yet, then for one it can.
    auto fresh = MakeCall(PROTOCOL_SIP);
    EXPECT_EQ(fresh->GetTeardownTimeText(), "");
    EXPECT_EQ(fresh->GetSignallingTimeText(), "");
    fresh->SetDisconnectTime(Seconds(10), TERMINATOR_SOURCE);
    fresh->SetEndTime(Seconds(12));
    EXPECT_EQ(fresh->GetTeardownTimeText(), Seconds(2).FormatSpan());
}

TEST_F(VoIPCallTest, SignallingTimeFollowsTheProtocol) {
    auto sip = MakeCall(PROTOCOL_SIP);
    sip->SetStartTime(Seconds(100));
    sip->SetRingingTime(Seconds(101));
    sip->SetAnswerTime(Seconds(104));
    EXPECT_EQ(sip->GetSignallingTimeText(), "");
    sip->SetConnectedTime(Seconds(105));
    sip->SetEndTime(Seconds(200));
    // Time to connect (5 s) less the ring duration (3 s).
    EXPECT_EQ(sip->GetSignallingTimeText(), Seconds(2).FormatSpan());

    auto h323 = MakeCall(PROTOCOL_H323);
    h323->SetStartTime(Seconds(100));
    h323->SetConnectedTime(Seconds(101.5));
    h323->SetEndTime(Seconds(200));
    EXPECT_EQ(h323->GetSignallingTimeText(), ""); // no disconnect stamp
    h323->SetDisconnectTime(Seconds(199), TERMINATOR_SOURCE);
    // Connect (1.5 s) plus teardown (1 s).
    EXPECT_EQ(h323->GetSignallingTimeText(), Seconds(2.5).FormatSpan());

    auto none = MakeCall(PROTOCOL_NONE);
    none->SetStartTime(Seconds(100));
    none->SetConnectedTime(Seconds(101));
    none->SetDisconnectTime(Seconds(102), TERMINATOR_SOURCE);
    none->SetEndTime(Seconds(103));
    EXPECT_EQ(none->GetSignallingTimeText(), "");
}

TEST_F(VoIPCallTest, DurationInReplayNeedsAnAnswer) {
    Configuration.SetReplayMode(true);
    auto unanswered = MakeCall();
    unanswered->SetStartTime(Seconds(1000));
    unanswered->SetEndTimeSeconds(1060);
    EXPECT_EQ(unanswered->GetDuration(), 0);

    auto answered = MakeCall();
    answered->SetAnswerTime(Seconds(1010));
    answered->SetDisconnectTime(Seconds(1070), TERMINATOR_SOURCE);
    EXPECT_EQ(answered->GetDuration(), 60);
}

// A replayed call's "now" is the capture's last frame read, while the replay runs and after it
// has stopped: never the machine's clock.
TEST_F(VoIPCallTest, ReplayedDurationFollowsTheCaptureAfterTheRunToo) {
    struct Case {
        const char* name;
        int64_t answer;     // 0: never answered
        int64_t disconnect; // 0: no BYE or Release Complete
        int64_t end;        // 0: still up
        int64_t lastFrame;  // the capture time of the last frame read
        int64_t duration;
    };
    const Case cases[] = {
        {"answered and hung up", 1010, 1070, 1071, 1200, 60},
        {"still up at the last frame", 1010, 0, 0, 1045, 35},
        {"ended without a disconnect", 1010, 0, 1030, 1200, 20},
        {"never answered", 0, 0, 0, 1200, 0},
    };
    for (const Case& c : cases) {
        Configuration.SetReplayMode(true);
        auto call = MakeCall();
        call->SetStartTime(Seconds(1000));
        if (c.answer != 0)
            call->SetAnswerTime(Seconds(c.answer));
        if (c.disconnect != 0)
            call->SetDisconnectTime(Seconds(c.disconnect), TERMINATOR_SOURCE);
        if (c.end != 0)
            call->SetEndTimeSeconds(c.end);
        g_FirstPacketTime.store(Seconds(1000).GetTime());
        g_LastPacketTime.store(Seconds(c.lastFrame).GetTime());
        EXPECT_TRUE(call->IsReplayed()) << c.name;
        EXPECT_EQ(call->GetDuration(), c.duration) << c.name;
        // The run stops: the call keeps the capture's times.
        Configuration.SetReplayMode(false);
        EXPECT_EQ(call->GetDuration(), c.duration) << c.name;
    }
    g_FirstPacketTime.store(0);
    g_LastPacketTime.store(0);
}

TEST_F(VoIPCallTest, LiveDurationMeasuresFromTheStart) {
    auto call = MakeCall();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    call->SetStartTimeSeconds(now - 30);
    const int64_t open = call->GetDuration();
    EXPECT_GE(open, 30);
    EXPECT_LE(open, 40);
    call->SetEndTimeSeconds(now - 10);
    EXPECT_EQ(call->GetDuration(), 20);
}

TEST_F(VoIPCallTest, NamesAndTerminatorTextsOfTheBaseClass) {
    auto call = std::make_shared<CVoIPCall>();
    EXPECT_EQ(call->GetProtocol(), PROTOCOL_NONE);
    EXPECT_EQ(call->GetSourceName(), "Unknown Call Type");
    EXPECT_EQ(call->GetDestName(), "Unknown Call Type");
    EXPECT_EQ(call->GetCallTerminatorText(), "");
    call->Complete();
    EXPECT_EQ(call->GetCallTerminatorText(), "Unknown");
    auto ended = MakeCall();
    ended->SetDisconnectTime(Seconds(5), TERMINATOR_DESTINATION);
    EXPECT_EQ(ended->GetCallTerminatorText(), "Destination");
}

TEST_F(VoIPCallTest, CallEventsPostTheCallAsTheBaseType) {
    auto call = MakeCall();
    const int64_t total = g_TotalCalls.load();
    const int64_t completed = g_CallsCompleted.load();
    call->CallStarted();
    call->CallUpdated();
    call->SetState(STATE_COMPLETED);
    call->CallSucceeded(Seconds(1), 1);
    call->CallSucceeded(Seconds(1), 0);
    call->SetState(STATE_ERROR);
    call->CallFailed(486, "Busy Here", Seconds(2));
    EXPECT_EQ(sink->Ids(),
              (std::vector<unsigned>{UM_ADD_CALL, UM_UPDATE_CALL, UM_CALL_SUCCESS, UM_CALL_ERROR}));
    const auto messages = sink->Messages();
    EXPECT_EQ(messages.back().wParam, 486);
    EXPECT_EQ(messages.back().Object<CVoIPCall>().get(), call.get());
    EXPECT_EQ(g_TotalCalls.load(), total + 3);
    EXPECT_EQ(g_CallsCompleted.load(), completed + 2);
}

TEST_F(VoIPCallTest, QuietModeSucceedsWithoutPosting) {
    SetQuietReportingOverride(1);
    auto call = MakeCall();
    call->CallSucceeded(Seconds(1), 1);
    EXPECT_EQ(sink->Count(), 0u);
}

TEST_F(VoIPCallTest, RegistrationEventsPostWithTheirStates) {
    auto call = MakeCall();
    call->Register(Seconds(1000));
    EXPECT_TRUE(call->IsRegistration());
    EXPECT_TRUE(call->IsRegistered());
    EXPECT_EQ(call->GetStateText(), "Registering");
    EXPECT_EQ(call->GetRegistrationTime(), 1000);

    call->UpdateRegistration(Seconds(1001));
    EXPECT_EQ(call->GetStateText(), "Registered");
    EXPECT_EQ(log.Occurrences("No Registration Timeout Set!"), 1);

    call->Unregister(Seconds(1002));
    EXPECT_EQ(call->GetState(), STATE_UNREGISTERED);
    EXPECT_FALSE(call->IsRegistered());
    EXPECT_TRUE(call->IsComplete());
    EXPECT_EQ(sink->Ids(), (std::vector<unsigned>{UM_ADD_REGISTRATION, UM_UPDATE_REGISTRATION,
                                                  UM_REGISTRATION_COMPLETE}));
}

TEST_F(VoIPCallTest, RegistrationErrorRecordsTheFailure) {
    Configuration.SetReplayMode(true);
    auto call = MakeCall();
    // In replay a finished connection takes its times from its rows.
    auto flow = std::make_shared<CAPO>("10.0.0.1", 5060, "10.0.0.2", 5060, 17, nullptr);
    const uint8_t bytes[1] = {0};
    call->AddPackets(flow, bytes, 1, 3009, "REGISTER", "a", 1, "b", 2, Seconds(1000), 0);
    call->AddPackets(flow, bytes, 1, 3009, "403", "b", 2, "a", 1, Seconds(1005), 0);
    call->Register(Seconds(1000));
    call->RegistrationError(403, "Forbidden", Seconds(1005));
    EXPECT_EQ(call->GetState(), STATE_ERROR);
    EXPECT_EQ(call->GetStateText(), "Error");
    EXPECT_TRUE(call->HasError());
    EXPECT_EQ(call->GetLastError(), "Forbidden");
    EXPECT_EQ(call->GetErrorCode(), 403);
    EXPECT_FALSE(call->IsRegistered());
    EXPECT_EQ(call->GetRegistrationTTL(), 0);
    EXPECT_EQ(call->GetStartTime(), 1000);
    EXPECT_EQ(call->GetEndTime(), 1005);
    const auto messages = sink->Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].id, UM_REGISTRATION_ERROR);
    EXPECT_EQ(messages[1].wParam, 403);
}

TEST_F(VoIPCallTest, AnExpiredTimeToLiveEndsTheRegistration) {
    ManualClock clock;
    TimerQueue queue("Test", clock);
    CDataConnection::SetTimerQueue(&queue);
    auto call = MakeCall();
    call->Register(Seconds(1000));
    call->SetRegistrationTTL(60);
    call->UpdateRegistration(Seconds(1000));
    EXPECT_NE(call->GetDisplayTimer(), TimerQueue::kNoTimer);

    // A refresh re-arms the timer for the full time again.
    clock.Advance(50s);
    call->UpdateRegistration(Seconds(1050));
    clock.Advance(50s);
    EXPECT_EQ(sink->Count(UM_REGISTRATION_ERROR), 0u);
    clock.Advance(10s);
    EXPECT_EQ(sink->Count(UM_REGISTRATION_ERROR), 1u);
    EXPECT_EQ(call->GetErrorCode(), 9);
    EXPECT_EQ(call->GetLastError(), "Registration Expired");
    CDataConnection::SetTimerQueue(nullptr);
}

TEST_F(VoIPCallTest, AFreedRegistrationIgnoresItsTimer) {
    ManualClock clock;
    TimerQueue queue("Test", clock);
    CDataConnection::SetTimerQueue(&queue);
    {
        auto call = MakeCall();
        call->SetRegistrationTTL(5);
        call->UpdateRegistration(Seconds(1));
        sink->Clear();
    }
    clock.Advance(10s);
    EXPECT_EQ(sink->Count(), 0u);
    CDataConnection::SetTimerQueue(nullptr);
}

TEST_F(VoIPCallTest, AnUnsharedCallPostsNothing) {
    testkit::ProtocolCall call(PROTOCOL_SIP);
    call.CallStarted();
    EXPECT_EQ(sink->Count(), 0u);
    EXPECT_EQ(log.Occurrences("not posted, the call is not shared."), 1);
}

TEST_F(VoIPCallTest, TheRegistrarIsAWatchableValue) {
    auto call = MakeCall();
    call->SetRegistrar("Registrar.Example.com");
    EXPECT_EQ(call->GetRegistrar(), "Registrar.Example.com");
    EXPECT_EQ(call->GetCallIdText(), "Registrar.Example.com");
    EXPECT_EQ(call->GetLabel("registrar.example.com"), "Registrar");
}

// A replay runs ahead of the window, so the analyzer marks a call watched as it starts or
// changes: its record file and media captures must not wait for the view, which lists it
// later. A call that matches no watch stays as it was.
TEST_F(VoIPCallTest, CallEventsMarkTheCallWatchedBeforeTheViewTakesThem) {
    struct Case {
        const char* watch;
        bool byPeer;
        bool onStart; // the value is there when the call starts, else only at an update
        bool watched;
    } cases[] = {
        {"1-1966@10.0.2.20", false, true, true},
        {"1-1966@10.0.2.20", true, true, true},
        {"1-1966@10.0.2.20", false, false, true},
        {"1-1968@10.0.2.20", false, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << test.watch << " peer " << test.byPeer << " start " << test.onStart);
        g_Watches.clear();
        g_Watches[test.watch] = test.byPeer ? std::make_shared<int>(1) : nullptr;
        auto call = MakeCall();
        if (test.onStart)
            call->SetLabelValue("Call ID", "1-1966@10.0.2.20");
        call->CallStarted();
        if (!test.onStart) {
            EXPECT_FALSE(call->IsWatched());
            call->SetLabelValue("Call ID", "1-1966@10.0.2.20");
            call->CallUpdated();
        }
        EXPECT_EQ(call->IsWatched(), test.watched);
        // The view has not taken it yet.
        EXPECT_FALSE(call->IsWatchTaken());
    }
    g_Watches.clear();
}

} // namespace
