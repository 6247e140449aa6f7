#include "calls/DataConnectionList.h"
#include "calls/SipCall.h"
#include "calls/VoIPCall.h"
#include "capture/LayerReports.h"
#include "core/Configuration.h"
#include "media/AlarmThresholds.h"
#include "media/CallMediaChannels.h"
#include "media/MediaRollupSink.h"
#include "media/RTP_Media_Channel.h"
#include "platform/TimerQueue.h"
#include "sip/SipTransactionRules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

CClock_Time At(int64_t micros) {
    CClock_Time time;
    time.SetTime(micros);
    return time;
}

class NamedCall : public CVoIPCall {
public:
    NamedCall() {
        SetProtocol(PROTOCOL_SIP);
        SetSourceIP("192.0.2.10");
        SetDestIP("192.0.2.20");
    }
    std::string GetSourceName() const override { return "Alice"; }
    std::string GetDestName() const override { return "Bob"; }
};

class OneWayTimersTest : public testing::Test {
protected:
    void SetUp() override {
        InstallMediaSupport();
        SetQuietReportingOverride(0);
        CDataConnection::SetTimerQueue(&queue);
        ActiveConnectionList().Clear();
        g_AlarmThresholds.SetDefaults();
        g_AlarmThresholds.SetThresholds(AlarmRow::OneWayAudio, 2.7, 9.2);
        g_AlarmThresholds.SetThresholds(AlarmRow::OneWayVideo, 4.0, 6.0);
        g_AlarmThresholds.SetEnabled(AlarmRow::OneWayAudio, true);
        g_AlarmThresholds.SetEnabled(AlarmRow::OneWayVideo, true);
    }
    void TearDown() override {
        ActiveConnectionList().Clear();
        queue.Shutdown();
        CDataConnection::SetTimerQueue(nullptr);
        SetQuietReportingOverride(-1);
        g_AlarmThresholds.SetDefaults();
        UninstallMediaSupport();
    }

    std::shared_ptr<NamedCall> ActiveCall() {
        auto call = std::make_shared<NamedCall>();
        ActiveConnectionList().Add(call);
        return call;
    }

    static CCallMediaChannels& Media(const CVoIPCall& call) {
        return *CCallMediaChannels::Of(call);
    }

    ManualClock clock;
    TimerQueue queue{"OneWay", clock};
};

TEST_F(OneWayTimersTest, TheAlertFiresAfterTheWholeSecondsAndAddsThresholdPlusOne) {
    auto call = ActiveCall();
    CCallMediaChannels& media = Media(*call);
    media.sourceAudio->packets = 50;
    media.sourceAudio->lastPacketTime = At(7000000);
    call->CreateBidirectionalAudioTimers(call);

    clock.Advance(1999ms);
    EXPECT_EQ(media.oneWayAudio.GetCount(), 0);
    clock.Advance(1ms);
    ASSERT_EQ(media.oneWayAudio.GetCount(), 1);
    EXPECT_DOUBLE_EQ(media.oneWayAudio.GetLast(), 3.7);
    EXPECT_EQ(media.oneWayAudio.GetLastSampleTime().GetTime(), 7000000);
    EXPECT_EQ(media.oneWayAudio.GetText(),
              "Bi-Directional Audio was not detected (from 192.0.2.20 to 192.0.2.10).");
    EXPECT_EQ(media.oneWayAudio.GetPartyText(), "Bob");

    // The alarm timer: 9 whole seconds, the alarm threshold plus one.
    clock.Advance(7000ms);
    ASSERT_EQ(media.oneWayAudio.GetCount(), 2);
    EXPECT_DOUBLE_EQ(media.oneWayAudio.GetLast(), 10.2);
    EXPECT_EQ(media.oneWayVideo.GetCount(), 0);
}

TEST_F(OneWayTimersTest, OnlyASilentDirectionIsReported) {
    struct Case {
        const char* name;
        uint64_t sourcePackets;
        uint64_t destPackets;
        int64_t samples;
        const char* text;
        const char* party;
        int64_t time;
    };
    const Case cases[] = {
        {"both directions", 10, 12, 0, "", "", 0},
        {"neither direction", 0, 0, 0, "", "", 0},
        {"source silent", 0, 12, 1,
         "Bi-Directional Video was not detected (from 192.0.2.10 to 192.0.2.20).", "Alice",
         9000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = ActiveCall();
        CCallMediaChannels& media = Media(*call);
        media.sourceVideo->packets = c.sourcePackets;
        media.sourceVideo->lastPacketTime = At(8000000);
        media.destVideo->packets = c.destPackets;
        media.destVideo->lastPacketTime = At(9000000);
        call->CreateBidirectionalVideoTimers(call);
        clock.Advance(6000ms);
        EXPECT_EQ(media.oneWayVideo.GetCount(), c.samples * 2);
        if (c.samples == 0) {
            EXPECT_EQ(media.oneWayVideo.GetText(), "Bi-Directional Video was not detected.");
            continue;
        }
        EXPECT_EQ(media.oneWayVideo.GetText(), c.text);
        EXPECT_EQ(media.oneWayVideo.GetPartyText(), c.party);
        EXPECT_EQ(media.oneWayVideo.GetLastSampleTime().GetTime(), c.time);
        EXPECT_DOUBLE_EQ(media.oneWayVideo.GetLast(), 7.0);
        ActiveConnectionList().Clear();
    }
}

TEST_F(OneWayTimersTest, CallsThatAreGoneFinishedOrFreedGetNothing) {
    // Not in the active list any more.
    auto dropped = std::make_shared<NamedCall>();
    Media(*dropped).sourceAudio->packets = 5;
    dropped->CreateBidirectionalAudioTimers(dropped);
    // Completed.
    auto finished = ActiveCall();
    Media(*finished).sourceAudio->packets = 5;
    finished->CreateBidirectionalAudioTimers(finished);
    finished->Complete();
    // Freed before its timers are due: the timers hold it only weakly.
    auto freed = std::make_shared<NamedCall>();
    Media(*freed).sourceAudio->packets = 5;
    freed->CreateBidirectionalAudioTimers(freed);
    std::weak_ptr<NamedCall> watch = freed;
    freed.reset();
    EXPECT_TRUE(watch.expired());

    clock.Advance(10000ms);
    EXPECT_EQ(Media(*dropped).oneWayAudio.GetCount(), 0);
    EXPECT_EQ(Media(*finished).oneWayAudio.GetCount(), 0);
}

TEST_F(OneWayTimersTest, QuietModeOnlyAsksThatTheCallIsNotFinished) {
    SetQuietReportingOverride(1);
    auto call = std::make_shared<NamedCall>(); // in no list
    Media(*call).destAudio->packets = 3;
    CDataConnection::BidirectionalAudioAlertEvent(call);
    EXPECT_EQ(Media(*call).oneWayAudio.GetCount(), 1);
    EXPECT_DOUBLE_EQ(Media(*call).oneWayAudio.GetLast(), 3.7);
    CDataConnection::BidirectionalAudioAlarmEvent(nullptr); // nothing, no crash
}

TEST_F(OneWayTimersTest, DeletedTimersNeverFire) {
    auto call = ActiveCall();
    Media(*call).sourceAudio->packets = 5;
    call->CreateBidirectionalAudioTimers(call);
    EXPECT_NE(call->GetTimer(CDataConnection::TIMER_AUDIO_ALERT), TimerQueue::kNoTimer);
    EXPECT_NE(call->GetTimer(CDataConnection::TIMER_AUDIO_ALARM), TimerQueue::kNoTimer);
    call->DeleteTimers();
    clock.Advance(10000ms);
    EXPECT_EQ(Media(*call).oneWayAudio.GetCount(), 0);
}

} // namespace

// The SIP analyzer starts the timers of an answered call: only for a medium whose check is on,
// with the series named after the call so that its alerts carry the Call-ID and addresses.
TEST_F(OneWayTimersTest, AnAnsweredSipCallWatchesTheMediaWhoseCheckIsOn) {
    g_AlarmThresholds.SetEnabled(AlarmRow::OneWayVideo, false);
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("a84b4c76e66710@pc33.example.com");
    call->SetSourceIP("192.0.2.10");
    call->SetDestIP("192.0.2.20");
    ActiveConnectionList().Add(call);
    CCallMediaChannels& media = Media(*call);
    media.sourceAudio->packets = 50;
    media.sourceAudio->lastPacketTime = At(7000000);
    media.sourceVideo->packets = 50;
    media.sourceVideo->lastPacketTime = At(7000000);

    StartOneWayMediaTimers(call);
    EXPECT_EQ(media.oneWayAudio.GetCallID(), "a84b4c76e66710@pc33.example.com");
    EXPECT_EQ(media.oneWayAudio.GetSourceAddress(), "192.0.2.10");
    clock.Advance(2000ms);
    EXPECT_EQ(media.oneWayAudio.GetCount(), 1);
    clock.Advance(20000ms);
    EXPECT_EQ(media.oneWayVideo.GetCount(), 0);
}

TEST_F(OneWayTimersTest, ACallWithoutMediaStartsNoTimers) {
    UninstallMediaSupport();
    auto call = std::make_shared<CSipCall>();
    ActiveConnectionList().Add(call);
    ASSERT_EQ(call->GetMedia(), nullptr);
    StartOneWayMediaTimers(call);
    clock.Advance(60000ms);
    EXPECT_EQ(queue.TimerCount(), 0u);
}
