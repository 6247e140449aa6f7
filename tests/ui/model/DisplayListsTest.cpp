#include "ui/model/DisplayLists.h"

#include "calls/DataConnectionList.h"
#include "calls/ErrorCategory.h"
#include "calls/SipCall.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "media/AlertAlarm.h"
#include "media/RTP_Media_Channel.h"
#include "media/RTP_Media_Channel_List.h"
#include "tests/kit/LogCapture.h"
#include "ui/model/MainLists.h"
#include "ui/model/MainViewMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The view's lists with the run's display timers on a clock the test moves; posted messages
// wait in `posted` until the test hands them to the message handling, as the event loop would.
class DisplayListsTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetReplayMode(false);
        ClearLists();
        m_lists.CreateAll();
        m_display.SetTimerQueue(&m_timers);
        m_display.SetQueueTraps(false);
    }
    void TearDown() override {
        m_timers.Shutdown();
        Configuration.SetReplayMode(false);
        ClearLists();
    }

    static void ClearLists() {
        ActiveConnectionList().Clear();
        InactiveConnectionList().Clear();
        ErrorConnectionList().Clear();
        WatchConnectionList().Clear();
        RegistrationConnectionList().Clear();
        ErrorCategoryList().DeleteAll();
    }

    std::shared_ptr<CVoIPCall> Call(const std::string& callId, int64_t seconds = 0) {
        auto call = std::make_shared<CSipCall>();
        call->SetState(STATE_CONNECTED);
        call->SetCallID(callId);
        call->SetStartTimeSeconds(1700000000);
        if (seconds > 0)
            call->SetEndTimeSeconds(1700000000 + seconds);
        return call;
    }

    ViewMessage Message(unsigned id, const std::shared_ptr<CVoIPCall>& call, int64_t wParam = 0) {
        return ViewMessage{MessageTarget::MainView, id, wParam, call, &typeid(CVoIPCall)};
    }

    // Hands every posted message to the view's handling, in order.
    void Deliver() {
        for (;;) {
            ViewMessage message;
            {
                std::lock_guard lock(m_postedLock);
                if (m_posted.empty())
                    return;
                message = std::move(m_posted.front());
                m_posted.pop_front();
            }
            m_messages.Handle(message);
        }
    }

    size_t Posted(unsigned id) {
        std::lock_guard lock(m_postedLock);
        return static_cast<size_t>(std::count_if(
            m_posted.begin(), m_posted.end(), [id](const ViewMessage& m) { return m.id == id; }));
    }

    CListRows& Rows(int listId) { return m_lists.Find(listId)->Rows(); }

    std::mutex m_postedLock;
    std::deque<ViewMessage> m_posted;
    ManualClock m_clock;
    TimerQueue m_timers{"DisplayTimersTest", m_clock};
    CMainLists m_lists{nullptr};
    CDisplayLists m_display{m_lists, [this](ViewMessage message) {
                                std::lock_guard lock(m_postedLock);
                                m_posted.push_back(std::move(message));
                            }};
    CMainViewMessages m_messages{m_display};
};

TEST_F(DisplayListsTest, AFinishedCallLeavesAfterTwiceItsLengthAndTurnsUpInRecentCalls) {
    Configuration.SetDisplayTime(15);
    const auto call = Call("short@127.0.0.1", 3);
    m_messages.Handle(Message(UM_ADD_CALL, call));
    EXPECT_EQ(Rows(kActiveCallList).GetCount(), 1);
    EXPECT_TRUE(ActiveConnectionList().Contains(call.get()));

    EXPECT_EQ(m_messages.Handle(Message(UM_CALL_SUCCESS, call)), 1);
    m_clock.Advance(5999ms);
    EXPECT_EQ(Posted(UM_DELETE_CALL), 0u);
    m_clock.Advance(1ms); // min(15 s, 2 x 3 s)
    EXPECT_EQ(Posted(UM_DELETE_CALL), 1u);
    Deliver();
    EXPECT_EQ(Rows(kActiveCallList).GetCount(), 0);
    EXPECT_EQ(Rows(kRecentCallList).GetCount(), 1);
    EXPECT_FALSE(ActiveConnectionList().Contains(call.get()));
    EXPECT_TRUE(InactiveConnectionList().Contains(call.get()));
}

TEST_F(DisplayListsTest, DisplayTimeIsTheLimitForALongCallAndZeroMeansAtOnce) {
    Configuration.SetDisplayTime(15);
    const auto longCall = Call("long@127.0.0.1", 600);
    m_display.AddCall(longCall);
    m_display.CallComplete(longCall);
    m_clock.Advance(14999ms);
    EXPECT_EQ(Posted(UM_DELETE_CALL), 0u);
    m_clock.Advance(1ms);
    EXPECT_EQ(Posted(UM_DELETE_CALL), 1u);

    Configuration.SetDisplayTime(0);
    const auto quick = Call("quick@127.0.0.1", 600);
    m_display.AddCall(quick);
    m_display.CallComplete(quick);
    EXPECT_EQ(Posted(UM_DELETE_CALL), 2u);
}

TEST_F(DisplayListsTest, AReplayedCallMovesOnAtOnce) {
    m_display.SetReplaying(true);
    const auto call = Call("replayed@127.0.0.1", 600);
    m_display.AddCall(call);
    m_display.CallComplete(call);
    EXPECT_EQ(Posted(UM_DELETE_CALL), 1u);
    EXPECT_EQ(m_timers.TimerCount(), 0u);
}

TEST_F(DisplayListsTest, AFailedCallIsListedInRecentErrorsAndKeptByTheErrorList) {
    Configuration.SetDisplayTime(0);
    const auto call = Call("failed@127.0.0.1");
    call->SetState(STATE_ERROR);
    call->AddError("Busy Here");
    m_messages.Handle(Message(UM_ADD_CALL, call));
    EXPECT_EQ(m_messages.Handle(Message(UM_CALL_ERROR, call, 486)), 1);
    CListRows& errors = Rows(kErrorList);
    ASSERT_EQ(errors.GetCount(), 1);
    EXPECT_EQ(errors.GetText(0, 0), "Error");
    EXPECT_EQ(errors.GetText(0, 2), "486");
    EXPECT_EQ(errors.GetText(0, 3), "Busy Here");
    Deliver();
    EXPECT_EQ(Rows(kActiveCallList).GetCount(), 0);
    EXPECT_EQ(Rows(kRecentCallList).GetCount(), 0); // a failure does not go to Recent Calls
    EXPECT_TRUE(ErrorConnectionList().Contains(call.get()));

    // A code below 100 keeps its three digits.
    const auto early = Call("early@127.0.0.1");
    early->AddError("Timeout");
    m_display.AddCall(early);
    m_display.CallError(early, 8, "Timeout");
    EXPECT_EQ(errors.GetText(0, 2), "008");
}

TEST_F(DisplayListsTest, TheSameCallPostedTwiceIsListedOnce) {
    const auto call = Call("twice@127.0.0.1");
    EXPECT_EQ(m_display.AddCall(call), 1);
    EXPECT_EQ(m_display.AddCall(call), 0);
    EXPECT_EQ(Rows(kActiveCallList).GetCount(), 1);
    auto alert = std::make_shared<CAlertAlarm>(CAlertAlarm::KIND_ALERT);
    EXPECT_EQ(m_display.AddAlert(alert), 1);
    EXPECT_EQ(m_display.AddAlert(alert), 0);
    EXPECT_EQ(Rows(kAlertList).GetCount(), 1);
}

TEST_F(DisplayListsTest, ASelectedRowIsTriedAgainEveryTwoSecondsOutsideReplay) {
    Configuration.SetDisplayTime(0);
    const auto call = Call("watched@127.0.0.1", 10);
    m_display.AddCall(call);
    m_lists.Find(kActiveCallList)->OnRowSelected(0);
    m_display.CallComplete(call);
    Deliver();
    EXPECT_EQ(Rows(kActiveCallList).GetCount(), 1); // still shown
    m_clock.Advance(1999ms);
    EXPECT_EQ(Posted(UM_DELETE_CALL), 0u);
    m_clock.Advance(1ms);
    EXPECT_EQ(Posted(UM_DELETE_CALL), 1u);
    m_lists.Find(kActiveCallList)->OnRowSelected(-1);
    Deliver();
    EXPECT_EQ(Rows(kActiveCallList).GetCount(), 0);
    EXPECT_EQ(Rows(kRecentCallList).GetCount(), 1);
}

TEST_F(DisplayListsTest, ATimerLockHeldElsewhereIsLoggedAndTheCallLeftAlone) {
    testkit::ScopedLogCapture log;
    const auto call = Call("locked@127.0.0.1", 10);
    m_display.AddCall(call);
    std::unique_lock held(call->GetTimerLock());
    std::thread other([&] { EXPECT_EQ(m_display.CallComplete(call), 0); });
    other.join();
    held.unlock();
    EXPECT_EQ(log.Count("MainView::CallComplete: Timer mutex lock timeout."), 1);
    EXPECT_EQ(Rows(kActiveCallList).GetCount(), 1);
    EXPECT_EQ(m_timers.TimerCount(), 0u);
    EXPECT_EQ(Posted(UM_DELETE_CALL), 0u);
}

TEST_F(DisplayListsTest, RecentCallsAreTrimmedOldestFirstPassingOverTheSelectedRow) {
    Configuration.SetCallHistorySize(2);
    Configuration.SetCallsInsertTop(true);
    std::vector<std::shared_ptr<CVoIPCall>> calls;
    for (int i = 0; i < 2; ++i) {
        calls.push_back(Call("c" + std::to_string(i)));
        InactiveConnectionList().Add(calls.back());
        m_display.AddRecentCall(calls.back());
    }
    // The oldest (bottom) row is selected: the next oldest goes instead.
    m_lists.Find(kRecentCallList)->OnRowSelected(1);
    calls.push_back(Call("c2"));
    InactiveConnectionList().Add(calls.back());
    EXPECT_EQ(m_display.AddRecentCall(calls.back()), 1);
    CListRows& recent = Rows(kRecentCallList);
    ASSERT_EQ(recent.GetCount(), 2);
    EXPECT_EQ(recent.FindRow(calls[0].get()), 1);
    EXPECT_EQ(recent.FindRow(calls[1].get()), -1);
    EXPECT_FALSE(InactiveConnectionList().Contains(calls[1].get()));
    // The list's hold on the trimmed call is gone; only the test's is left.
    EXPECT_EQ(calls[1].use_count(), 1);
}

TEST_F(DisplayListsTest, ATimerNeverKeepsOrReachesAFreedCall) {
    Configuration.SetDisplayTime(15);
    auto call = Call("gone@127.0.0.1", 600);
    m_display.AddCall(call);
    m_display.CallComplete(call);
    std::weak_ptr<CVoIPCall> weak = call;
    // Everything that held the call lets it go before its timer fires.
    Rows(kActiveCallList).DeleteAll();
    ActiveConnectionList().Clear();
    call.reset();
    EXPECT_TRUE(weak.expired());
    m_clock.Advance(15000ms);
    EXPECT_EQ(Posted(UM_DELETE_CALL), 0u);
}

TEST_F(DisplayListsTest, AfterStopOnlyAlertAndAlarmRemovalsAreHandled) {
    const auto call = Call("late@127.0.0.1");
    auto alert = std::make_shared<CAlertAlarm>(CAlertAlarm::KIND_ALERT);
    m_display.AddAlert(alert);
    m_messages.SetStopped(true);
    const unsigned ignored[] = {UM_ADD_CALL,
                                UM_UPDATE_CALL,
                                UM_CALL_SUCCESS,
                                UM_CALL_ERROR,
                                UM_DELETE_CALL,
                                UM_ADD_REGISTRATION,
                                UM_UPDATE_REGISTRATION,
                                UM_REGISTRATION_COMPLETE,
                                UM_REGISTRATION_ERROR,
                                UM_DELETE_REGISTRATION,
                                UM_DELETE_WATCH,
                                UM_DELETE_ERROR};
    for (const unsigned id : ignored)
        EXPECT_FALSE(m_messages.Handle(Message(id, call)).has_value()) << id;
    EXPECT_FALSE(ActiveConnectionList().Contains(call.get()));
    EXPECT_EQ(m_messages.Handle(ViewMessage{MessageTarget::MainView, UM_DELETE_ALERT, 0, alert,
                                            &typeid(CAlertAlarm)}),
              1);
    EXPECT_EQ(Rows(kAlertList).GetCount(), 0);
}

TEST_F(DisplayListsTest, AMessageWithoutItsObjectIsRefused) {
    for (const unsigned id :
         {UM_ADD_CALL, UM_UPDATE_CALL, UM_CALL_SUCCESS, UM_DELETE_CALL, UM_ADD_REGISTRATION,
          UM_ADD_ALERT, UM_ADD_ENDPOINT, UM_ADD_ROGUE_AUDIO, UM_REMOVE_ROGUE_CHANNEL})
        EXPECT_FALSE(
            m_messages.Handle(ViewMessage{MessageTarget::MainView, id, 0, nullptr, nullptr})
                .has_value())
            << id;
    for (const auto& list : m_lists.All())
        EXPECT_EQ(list->Rows().GetCount(), 0);
}

TEST_F(DisplayListsTest, AnErrorForACallNotListedIsLoggedAndPassedOn) {
    testkit::ScopedLogCapture log;
    const auto call = Call("unknown@127.0.0.1");
    call->AddError("Not Found");
    EXPECT_FALSE(m_messages.Handle(Message(UM_CALL_ERROR, call, 404)).has_value());
    EXPECT_EQ(log.Count("UM_CALL_ERROR: Can't Find Call "), 1);
    EXPECT_EQ(log.Count("In ActiveList."), 1);
    EXPECT_EQ(Rows(kErrorList).GetCount(), 0);
    // Listed, but without an error text: 0 and nothing changes.
    const auto silent = Call("silent@127.0.0.1");
    m_display.AddCall(silent);
    EXPECT_EQ(m_messages.Handle(Message(UM_CALL_ERROR, silent, 500)), 0);
    EXPECT_EQ(Rows(kErrorList).GetCount(), 0);
}

TEST_F(DisplayListsTest, AlertRowsShowTheRecordsFigures) {
    auto alarm = std::make_shared<CAlertAlarm>(CAlertAlarm::KIND_ALARM);
    alarm->SetText("Audio Jitter High Alarm");
    alarm->SetThreshold(1234.5);
    alarm->SetValue(2.25);
    alarm->SetDuration(1500);
    alarm->SetSourceName("alice");
    alarm->SetSourceAddress("127.0.0.1");
    alarm->SetSourcePort(6000);
    alarm->SetDestAddress("127.0.0.2");
    alarm->SetCallID("abc@127.0.0.1");
    m_display.AddAlarm(alarm);
    CListRows& rows = Rows(kAlarmList);
    ASSERT_EQ(rows.GetCount(), 1);
    EXPECT_EQ(rows.GetText(0, 1), "Audio Jitter High Alarm");
    EXPECT_EQ(rows.GetText(0, 2), "1,234.50");
    EXPECT_EQ(rows.GetText(0, 3), "2.25");
    EXPECT_EQ(rows.GetText(0, 4), "1500 ms");
    EXPECT_EQ(rows.GetText(0, 5), "alice");
    EXPECT_EQ(rows.GetText(0, 6), "127.0.0.1:6000");
    EXPECT_EQ(rows.GetText(0, 7), "127.0.0.2");
    EXPECT_EQ(rows.GetText(0, 8), "abc@127.0.0.1");
}

TEST_F(DisplayListsTest, AReplayedRegistrationStaysListedWhenComplete) {
    m_display.SetReplaying(true);
    const auto registration = Call("reg@127.0.0.1");
    registration->SetState(STATE_REGISTERED);
    m_messages.Handle(Message(UM_ADD_REGISTRATION, registration));
    EXPECT_EQ(Rows(kRegistrationList).GetCount(), 1);
    registration->SetState(STATE_UNREGISTERED);
    EXPECT_EQ(m_messages.Handle(Message(UM_REGISTRATION_COMPLETE, registration)), 1);
    EXPECT_EQ(Posted(UM_DELETE_REGISTRATION), 0u);
    EXPECT_EQ(Rows(kRegistrationList).GetText(0, 0), "Unregistered");

    m_display.SetReplaying(false);
    Configuration.SetDisplayTime(0);
    m_messages.Handle(Message(UM_REGISTRATION_COMPLETE, registration));
    Deliver();
    EXPECT_EQ(Rows(kRegistrationList).GetCount(), 0);
    EXPECT_FALSE(RegistrationConnectionList().Contains(registration.get()));
}

} // namespace

namespace {

// The analyzer takes a silent rogue stream off its list before it posts the removal; the row
// goes all the same, or it would stay on the screen for good.
TEST_F(DisplayListsTest, ARogueStreamTheAnalyzerAlreadyDroppedLeavesTheScreen) {
    std::shared_ptr<CRTP_Media_Channel> stream = std::make_shared<CRTP_Audio_Media_Channel>();
    stream->mediaAddress = "127.0.0.1";
    stream->mediaPort = 6000;
    stream->destAddress = "127.0.0.2";
    stream->destPort = 7000;
    stream->ssrc = 0x2E3D;
    const ViewMessage add{MessageTarget::MainView, UM_ADD_ROGUE_AUDIO, 0, stream,
                          &typeid(CRTP_Media_Channel)};
    EXPECT_EQ(m_messages.Handle(add), 1);
    EXPECT_EQ(m_messages.Handle(add), 0); // listed once
    CListRows& rows = Rows(kOtherAudioList);
    ASSERT_EQ(rows.GetCount(), 1);
    EXPECT_EQ(rows.GetText(0, 0), "127.0.0.1");
    EXPECT_EQ(rows.GetText(0, 1), "6000");
    EXPECT_EQ(rows.GetText(0, 3), "7000");
    EXPECT_EQ(rows.GetText(0, 6), "00002E3D");
    EXPECT_FALSE(RogueChannelList().Contains(*stream));
    m_messages.Handle(ViewMessage{MessageTarget::MainView, UM_REMOVE_ROGUE_CHANNEL, 0, stream,
                                  &typeid(CRTP_Media_Channel)});
    EXPECT_EQ(rows.GetCount(), 0);
}

} // namespace
