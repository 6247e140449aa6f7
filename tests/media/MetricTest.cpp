#include "media/Metric.h"

#include "calls/SipCall.h"
#include "core/ViewMessages.h"
#include "h323/H323Call.h"
#include "media/AlarmThresholds.h"
#include "media/AlertAlarm.h"
#include "tests/kit/RecordingSink.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kT0 = int64_t{1772600000} * 1000000;

// kT0 plus whole and fractional seconds.
CClock_Time At(double seconds) {
    CClock_Time time;
    time.SetTime(kT0 + static_cast<int64_t>(seconds * 1000000));
    return time;
}

class MetricTest : public ::testing::Test {
protected:
    void SetUp() override { g_AlarmThresholds.SetDefaults(); }
    void TearDown() override { g_AlarmThresholds.SetDefaults(); }

    // A series of a SIP call's audio jitter, with a high alert of 10 and a high alarm of 20.
    void SetUpJitter(CMetric& metric, CVoIPCall* owner) {
        metric.Setup("Audio Jitter", 0, owner, "192.0.2.10", 6000, "192.0.2.20", 7000, "Alice",
                     At(0), CMetric::COMPONENT_AUDIO, CMetric::METRIC_JITTER, 1);
        metric.SetHighThresholds(10, 20);
    }

    // The events posted so far, as their records.
    std::vector<std::shared_ptr<CAlertAlarm>> Posted(unsigned id) const {
        std::vector<std::shared_ptr<CAlertAlarm>> events;
        for (const ViewMessage& message : m_sink->Messages()) {
            if (message.id == id)
                events.push_back(message.Object<CAlertAlarm>());
        }
        return events;
    }

    std::shared_ptr<testkit::RecordingSink> m_sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink m_installed{m_sink};
};

TEST_F(MetricTest, StatisticsFollowTheSamples) {
    const struct {
        std::vector<double> samples;
        int64_t count;
        double mean, min, max, last;
    } cases[] = {
        {{}, 0, 0, 0, 0, 0},
        {{0, 0, 5}, 3, 5, 5, 5, 5},
        // Leading zeros do not count in the mean: (4 + 8) / 2.
        {{0, 4, 8}, 3, 6, 4, 8, 8},
        {{4, 8}, 2, 6, 4, 8, 8},
        // Zeros after the first non-zero sample are samples like any other.
        {{5, 0, 10}, 3, 5, 0, 10, 10},
        {{-3, 3}, 2, 0, -3, 3, 3},
        {{2, -2, 2}, 3, 2.0 / 3, -2, 2, 2},
        // Not a measurement: a NaN or an infinity is not taken at all.
        {{4, std::nan(""), 8, HUGE_VAL, -HUGE_VAL}, 2, 6, 4, 8, 8},
    };
    for (const auto& c : cases) {
        CMetric metric;
        double second = 0;
        for (double sample : c.samples)
            metric.AddSample(sample, At(second++), 1);
        SCOPED_TRACE(::testing::PrintToString(c.samples));
        EXPECT_EQ(metric.GetCount(), c.count);
        EXPECT_DOUBLE_EQ(metric.GetMean(), c.mean);
        EXPECT_EQ(metric.GetMin(), c.min);
        EXPECT_EQ(metric.GetMax(), c.max);
        EXPECT_EQ(metric.GetLast(), c.last);
    }
}

TEST_F(MetricTest, WarmUpSamplesStayOutOfTheExtremes) {
    CMetric metric;
    metric.Setup("Audio Jitter", 10, nullptr, "", 0, "", 0, "", At(0), 1, 2, 1);
    // A large first sample (a stream settling) must not stick as the maximum once the warm-up
    // is over; until then the series shows the range of what it holds (a short stream's true
    // extremes, never a maximum of 0 below its mean).
    const double samples[] = {90, 1, 2, 3, 4, 5, 6, 7, 8, 30, 20, 50};
    for (int i = 0; i < 12; ++i) {
        metric.AddSample(samples[i], At(i), 1);
        if (i < 10) {
            EXPECT_EQ(metric.GetMin(), i == 0 ? 90.0 : 1.0) << i;
            EXPECT_EQ(metric.GetMax(), 90.0) << i;
        }
    }
    EXPECT_EQ(metric.GetMin(), 20);
    EXPECT_EQ(metric.GetMax(), 50);
    EXPECT_EQ(metric.GetCount(), 12);
}

// A warm-up set anew over held samples (a stream's series set up again without a reset): until
// the new warm-up is over the series shows the range of every sample it holds, those taken
// before the change too, and afterwards the range of the samples from the warm-up's end on,
// with those that were already past the old one.
TEST_F(MetricTest, AWarmUpSetAnewShowsEverySampleUntilItIsOver) {
    CMetric metric;
    metric.Setup("Audio Jitter", 0, nullptr, "", 0, "", 0, "", At(0), 1, 2, 1);
    metric.AddSampleAlone(5, At(0), 0);
    metric.AddSampleAlone(6, At(1), 0);
    metric.Setup("Audio Jitter", 10, nullptr, "", 0, "", 0, "", At(0), 1, 2, 1);
    metric.AddSampleAlone(1, At(2), 0);
    EXPECT_EQ(metric.GetMin(), 1);
    EXPECT_EQ(metric.GetMax(), 6);
    for (int second = 3; second < 9; ++second)
        metric.AddSampleAlone(2, At(second), 0);
    metric.AddSampleAlone(3, At(9), 0); // the tenth: past the warm-up, still shown within it
    EXPECT_EQ(metric.GetCount(), 10);
    EXPECT_EQ(metric.GetMin(), 1);
    EXPECT_EQ(metric.GetMax(), 6);
    metric.AddSampleAlone(8, At(10), 0);
    EXPECT_EQ(metric.GetMin(), 3);
    EXPECT_EQ(metric.GetMax(), 8);

    // A warm-up shortened over samples within it: the next sample starts the extremes.
    CMetric shortened;
    shortened.Setup("Audio Jitter", 5, nullptr, "", 0, "", 0, "", At(0), 1, 2, 1);
    shortened.AddSample(4, At(0), 0);
    shortened.AddSample(9, At(1), 0);
    EXPECT_EQ(shortened.GetMin(), 4);
    EXPECT_EQ(shortened.GetMax(), 9);
    shortened.Setup("Audio Jitter", 0, nullptr, "", 0, "", 0, "", At(0), 1, 2, 1);
    shortened.AddSample(7, At(2), 0);
    EXPECT_EQ(shortened.GetMin(), 7);
    EXPECT_EQ(shortened.GetMax(), 7);

    // A reset forgets the range; a series of leading zeros alone shows none.
    metric.Reset();
    EXPECT_EQ(metric.GetMin(), 0);
    EXPECT_EQ(metric.GetMax(), 0);
    metric.Setup("Audio Jitter", 10, nullptr, "", 0, "", 0, "", At(0), 1, 2, 1);
    metric.AddSampleAlone(0, At(11), 0);
    metric.AddSampleAlone(0, At(12), 0);
    EXPECT_EQ(metric.GetCount(), 2);
    EXPECT_EQ(metric.GetMin(), 0);
    EXPECT_EQ(metric.GetMax(), 0);
}

// A series long past its warm-up that is named like a model with a longer one (a stream's late
// series set up like the others) weighs its next samples against the new warm-up, as a series
// that never saw one past the old would.
TEST_F(MetricTest, ASeriesNamedLikeAModelTakesItsWarmUpOverHeldSamples) {
    CMetric model;
    model.Setup("Audio Jitter", 20, nullptr, "", 0, "", 0, "", At(0), 1, 2, 1);
    CMetric steady;
    steady.Setup("Audio Jitter", 0, nullptr, "", 0, "", 0, "", At(0), 1, 2, 1);
    for (int second = 0; second < 5; ++second)
        steady.AddSampleAlone(10 + second, At(second), 0);
    ASSERT_EQ(steady.GetMin(), 10);
    ASSERT_EQ(steady.GetMax(), 14);
    steady.SetupLike(model, "Audio Packet Interval", 1, 3);
    EXPECT_EQ(steady.GetWarmUp(), 20);
    steady.AddSampleAlone(2, At(5), 0);
    steady.AddSampleAlone(30, At(6), 0);
    // Within the new warm-up: every sample held.
    EXPECT_EQ(steady.GetMin(), 2);
    EXPECT_EQ(steady.GetMax(), 30);
    for (int second = 7; second < 20; ++second)
        steady.AddSampleAlone(12, At(second), 0);
    steady.AddSampleAlone(13, At(20), 0); // the 21st: shown as past the new warm-up
    // Those within the new warm-up stay out; the ones past the old one before it count.
    EXPECT_EQ(steady.GetMin(), 10);
    EXPECT_EQ(steady.GetMax(), 14);
    EXPECT_EQ(steady.GetCount(), 21);
    EXPECT_DOUBLE_EQ(steady.GetLast(), 13);
}

TEST_F(MetricTest, HighAlarmRaisesAtTheSixthSecond) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("call-1@example.com");
    CMetric metric;
    SetUpJitter(metric, call.get());
    // Above 20 from t0, every second; the first sample (t0) starts the exceedance.
    for (int second = 0; second <= 5; ++second)
        metric.AddSample(21 + second, At(second), 1);
    EXPECT_TRUE(Posted(UM_ADD_ALARM).empty()) << "5000 ms is not more than the persistence";
    metric.AddSample(27, At(6), 1);
    auto alarms = Posted(UM_ADD_ALARM);
    ASSERT_EQ(alarms.size(), 1u);
    const CAlertAlarm& alarm = *alarms[0];
    EXPECT_TRUE(alarm.IsAlarm());
    EXPECT_EQ(alarm.GetDuration(), 6000);
    EXPECT_EQ(alarm.GetValue(), 27);
    EXPECT_EQ(alarm.GetThreshold(), 20);
    EXPECT_EQ(alarm.GetTime(), At(0));
    EXPECT_EQ(alarm.GetText(), "Audio Jitter High Alarm");
    EXPECT_EQ(alarm.GetKeyName(), "audio.jitter");
    EXPECT_EQ(alarm.GetComponent(), 1);
    EXPECT_EQ(alarm.GetMetric(), 2);
    EXPECT_EQ(alarm.GetSource(), 1);
    EXPECT_EQ(alarm.GetSourceAddress(), "192.0.2.10");
    EXPECT_EQ(alarm.GetSourcePort(), 6000);
    EXPECT_EQ(alarm.GetDestAddress(), "192.0.2.20");
    EXPECT_EQ(alarm.GetDestPort(), 7000);
    EXPECT_EQ(metric.GetEventCount(), 1u);

    // Raised once: the exceedance goes on and ends, and nothing more comes.
    for (int second = 7; second <= 20; ++second)
        metric.AddSample(second % 3 ? 30 : 1, At(second), 1);
    EXPECT_EQ(Posted(UM_ADD_ALARM).size(), 1u);
}

TEST_F(MetricTest, ShortExcursionsRaiseNothing) {
    CMetric metric;
    auto call = std::make_shared<CSipCall>();
    SetUpJitter(metric, call.get());
    for (int second = 0; second <= 3; ++second)
        metric.AddSample(25, At(second), 1);
    metric.AddSample(5, At(4), 1);
    EXPECT_EQ(m_sink->Count(), 0u);
    // A later exceedance is measured from its own start (t10), not from t0.
    for (int second = 10; second <= 15; ++second)
        metric.AddSample(25, At(second), 1);
    EXPECT_TRUE(Posted(UM_ADD_ALARM).empty());
    metric.AddSample(25, At(16), 1);
    auto alarms = Posted(UM_ADD_ALARM);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0]->GetTime(), At(10));
    EXPECT_EQ(alarms[0]->GetDuration(), 6000);
}

TEST_F(MetricTest, AnExceedanceAfterQuietSamplesIsMeasuredFromItsFirstSample) {
    // Ten seconds inside every threshold, then six seconds beyond one: the event starts with
    // the first sample beyond, whichever machine it concerns.
    struct Case {
        const char* name;
        bool high;
        double quiet;
        double beyond;
        unsigned expected;
        double threshold;
    };
    const Case cases[] = {
        {"high alarm", true, 5, 25, UM_ADD_ALARM, 20},
        {"high alert only", true, 5, 15, UM_ADD_ALERT, 10},
        {"low alarm", false, 50, 2, UM_ADD_ALARM, 5},
        {"low alert only", false, 50, 8, UM_ADD_ALERT, 10},
    };
    auto call = std::make_shared<CSipCall>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sink->Clear();
        CMetric metric;
        metric.Setup2("Audio Jitter", call.get(), At(0), 1, 2, 1);
        if (c.high)
            metric.SetHighThresholds(10, 20);
        else
            metric.SetLowThresholds(10, 5);
        for (int second = 0; second < 10; ++second)
            metric.AddSample(c.quiet, At(second), 1);
        for (int second = 10; second <= 15; ++second)
            metric.AddSample(c.beyond, At(second), 1);
        EXPECT_EQ(m_sink->Count(), 0u);
        metric.AddSample(c.beyond, At(16), 1);
        ASSERT_EQ(m_sink->Ids(), std::vector<unsigned>{c.expected});
        auto events = Posted(c.expected);
        EXPECT_EQ(events[0]->GetTime(), At(10));
        EXPECT_EQ(events[0]->GetDuration(), 6000);
        EXPECT_EQ(events[0]->GetThreshold(), c.threshold);
    }
}

TEST_F(MetricTest, AnExceedanceThatEndsLateRaisesAsItEnds) {
    CMetric metric;
    auto call = std::make_shared<CSipCall>();
    SetUpJitter(metric, call.get());
    metric.AddSample(25, At(0), 1);
    metric.AddSample(5, At(5.5), 1);
    auto alarms = Posted(UM_ADD_ALARM);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0]->GetDuration(), 5500);
}

TEST_F(MetricTest, AThresholdValueKeepsAnExceedanceGoing) {
    CMetric metric;
    auto call = std::make_shared<CSipCall>();
    metric.Setup2("Audio Jitter", call.get(), At(0), 1, 2, 1);
    metric.SetHighThresholds(100, 20);
    metric.AddSample(25, At(0), 1);
    for (int second = 1; second <= 5; ++second)
        metric.AddSample(20, At(second), 1);
    EXPECT_TRUE(Posted(UM_ADD_ALARM).empty());
    metric.AddSample(20, At(6), 1);
    ASSERT_EQ(Posted(UM_ADD_ALARM).size(), 1u);
    EXPECT_EQ(Posted(UM_ADD_ALARM)[0]->GetValue(), 25);

    // A value at the threshold never starts one.
    CMetric other;
    other.Setup2("Audio Jitter", call.get(), At(0), 1, 2, 1);
    other.SetHighThresholds(100, 20);
    for (int second = 0; second <= 20; ++second)
        other.AddSample(20, At(second), 1);
    EXPECT_EQ(other.GetEventCount(), 0u);
}

TEST_F(MetricTest, AlertMachineStartsOneSampleAfterTheAlarm) {
    CMetric metric;
    auto call = std::make_shared<CSipCall>();
    SetUpJitter(metric, call.get());
    for (int second = 0; second <= 6; ++second)
        metric.AddSample(50, At(second), 1);
    ASSERT_EQ(Posted(UM_ADD_ALARM).size(), 1u);
    EXPECT_TRUE(Posted(UM_ADD_ALERT).empty());
    metric.AddSample(50, At(7), 1);
    auto alerts = Posted(UM_ADD_ALERT);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->GetTime(), At(1));
    EXPECT_EQ(alerts[0]->GetDuration(), 6000);
    EXPECT_EQ(alerts[0]->GetThreshold(), 10);
    EXPECT_EQ(alerts[0]->GetText(), "Audio Jitter High Alert");
    EXPECT_EQ(m_sink->Ids(), (std::vector<unsigned>{UM_ADD_ALARM, UM_ADD_ALERT}));
}

TEST_F(MetricTest, ARaisedMachineStaysRaisedWhenTimeStepsBack) {
    CMetric metric;
    auto call = std::make_shared<CSipCall>();
    SetUpJitter(metric, call.get());
    for (int second = 0; second <= 6; ++second)
        metric.AddSample(30, At(second), 1);
    ASSERT_EQ(Posted(UM_ADD_ALARM).size(), 1u);
    // A sample stamped earlier (a replay, merged adapters) ends the exceedance "early".
    metric.AddSample(5, At(2), 1);
    for (int second = 3; second <= 12; ++second)
        metric.AddSample(30, At(second), 1);
    EXPECT_EQ(Posted(UM_ADD_ALARM).size(), 1u);
    EXPECT_LE(metric.GetEventCount(), 2u);
}

TEST_F(MetricTest, LowThresholdsRaiseWithTheMinimum) {
    CMetric metric;
    auto call = std::make_shared<CSipCall>();
    metric.Setup2("Audio MOS", call.get(), At(0), 1, CMetric::METRIC_LISTENING_MOS, 2);
    metric.SetLowThresholds(80, 60);
    metric.AddSample(90, At(0), 1);
    for (int second = 1; second <= 8; ++second)
        metric.AddSample(second == 4 ? 40 : 50, At(second), 1);
    auto alarms = Posted(UM_ADD_ALARM);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0]->GetText(), "Audio MOS Low Alarm");
    EXPECT_EQ(alarms[0]->GetValue(), 40);
    EXPECT_EQ(alarms[0]->GetThreshold(), 60);
    EXPECT_EQ(alarms[0]->GetTime(), At(1));
    EXPECT_EQ(alarms[0]->GetKeyName(), "audio.lmos");
    auto alerts = Posted(UM_ADD_ALERT);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->GetText(), "Audio MOS Low Alert");
    EXPECT_EQ(alerts[0]->GetTime(), At(2));
}

TEST_F(MetricTest, ChecksRunOnlyWhenAskedAndEnabled) {
    auto call = std::make_shared<CSipCall>();
    for (int check : {0, 2, -1}) {
        CMetric metric;
        SetUpJitter(metric, call.get());
        for (int second = 0; second <= 10; ++second)
            metric.AddSample(50, At(second), check);
        EXPECT_EQ(metric.GetEventCount(), 0u) << check;
    }
    CMetric unchecked;
    unchecked.Setup2("Audio Jitter", call.get(), At(0), 1, 2, 1);
    for (int second = 0; second <= 10; ++second)
        unchecked.AddSample(50, At(second), 1);
    EXPECT_EQ(unchecked.GetEventCount(), 0u);
    EXPECT_EQ(m_sink->Count(), 0u);
}

TEST_F(MetricTest, ResetArmsTheMachinesAgain) {
    CMetric metric;
    auto call = std::make_shared<CSipCall>();
    SetUpJitter(metric, call.get());
    for (int second = 0; second <= 6; ++second)
        metric.AddSample(30, At(second), 1);
    ASSERT_EQ(Posted(UM_ADD_ALARM).size(), 1u);
    metric.Reset();
    EXPECT_EQ(metric.GetCount(), 0);
    EXPECT_EQ(metric.GetMean(), 0);
    EXPECT_FALSE(metric.IsHighCheckEnabled());
    EXPECT_EQ(metric.GetComponent(), -1);
    EXPECT_EQ(metric.GetText(), "");
    EXPECT_EQ(metric.GetEventCount(), 1u) << "Reset keeps the events";
    SetUpJitter(metric, call.get());
    for (int second = 10; second <= 16; ++second)
        metric.AddSample(30, At(second), 1);
    EXPECT_EQ(Posted(UM_ADD_ALARM).size(), 2u);
}

// Two pieces of a stream exchange their series: each takes the other's samples, figures,
// thresholds and identity, and the raised events stay with the series object the view knows.
TEST_F(MetricTest, SwappedSeriesExchangeTheirFiguresButKeepTheirEvents) {
    CMetric raised;
    CMetric quiet;
    auto call = std::make_shared<CSipCall>();
    SetUpJitter(raised, call.get());
    for (int second = 0; second <= 6; ++second)
        raised.AddSample(30, At(second), 1);
    ASSERT_EQ(raised.GetEventCount(), 1u);
    quiet.Setup("Audio Packet Interval", 0, call.get(), "192.0.2.10", 6000, "192.0.2.20", 7000,
                "Alice", At(0), CMetric::COMPONENT_AUDIO, CMetric::METRIC_INTERVAL, 1);
    quiet.AddSample(20, At(1), 0);
    quiet.AddSample(22, At(2), 0);

    raised.SwapSeries(quiet);
    EXPECT_EQ(raised.GetCount(), 2);
    EXPECT_DOUBLE_EQ(raised.GetMax(), 22.0);
    EXPECT_EQ(raised.GetText(), "Audio Packet Interval");
    EXPECT_FALSE(raised.IsHighCheckEnabled());
    EXPECT_EQ(quiet.GetCount(), 7);
    EXPECT_DOUBLE_EQ(quiet.GetLast(), 30.0);
    EXPECT_EQ(quiet.GetText(), "Audio Jitter");
    EXPECT_TRUE(quiet.IsHighCheckEnabled());
    EXPECT_EQ(raised.GetEventCount(), 1u);
    EXPECT_EQ(quiet.GetEventCount(), 0u);

    // Swapped back, the series measures on where it stopped.
    raised.SwapSeries(quiet);
    raised.AddSample(10, At(7), 1);
    EXPECT_EQ(raised.GetCount(), 8);
    EXPECT_DOUBLE_EQ(raised.GetMax(), 30.0);
    EXPECT_EQ(quiet.GetCount(), 2);
}

TEST_F(MetricTest, SipOwnerNamesTheParties) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("a84b4c76e66710@pc33.example.com");
    call->SetSourceURI("sip:alice@example.com", 1);
    call->SetDestURI("sip:bob@example.com", 1);
    call->SetSourceName("Alice Liddell");
    call->SetDestName("Bob");
    CMetric metric;
    SetUpJitter(metric, call.get());
    metric.SetText("from Alice");
    EXPECT_EQ(metric.GetCallID(), "a84b4c76e66710@pc33.example.com");
    for (int second = 0; second <= 7; ++second)
        metric.AddSample(50, At(second), 1);
    auto alarms = Posted(UM_ADD_ALARM);
    auto alerts = Posted(UM_ADD_ALERT);
    ASSERT_EQ(alarms.size(), 1u);
    ASSERT_EQ(alerts.size(), 1u);
    for (const auto& event : {alarms[0], alerts[0]}) {
        EXPECT_EQ(event->GetCallID(), "a84b4c76e66710@pc33.example.com");
        EXPECT_EQ(event->GetSourceID(), "sip:alice@example.com");
        EXPECT_EQ(event->GetDestID(), "sip:bob@example.com");
        EXPECT_EQ(event->GetDestName(), "Bob");
    }
    // A high alarm names the series' party; the other events the From display name.
    EXPECT_EQ(alarms[0]->GetSourceName(), "from Alice");
    EXPECT_EQ(alerts[0]->GetSourceName(), "Alice Liddell");
}

TEST_F(MetricTest, H323OwnerNamesItsNumbers) {
    auto call = std::make_shared<CH323Call>();
    call->SetCallID("call-identifier");
    call->SetConferenceID("conference-identifier");
    call->sourceE164 = "5551000";
    call->sourceH323Id = "alice";
    call->destH323Id = "bob";
    CMetric metric;
    metric.Setup("Video Jitter", 0, call.get(), "192.0.2.10", 6000, "192.0.2.20", 7000, "party",
                 At(0), 2, 2, 2);
    EXPECT_EQ(metric.GetCallID(), "call-identifier");
    EXPECT_EQ(metric.GetPartyText(), "party");
    metric.SetHighThresholds(10, 20);
    for (int second = 0; second <= 7; ++second)
        metric.AddSample(50, At(second), 1);
    auto alerts = Posted(UM_ADD_ALERT);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->GetCallID(), "conference-identifier");
    EXPECT_EQ(alerts[0]->GetSourceID(), "5551000");
    EXPECT_EQ(alerts[0]->GetSourceName(), "5551000");
    EXPECT_EQ(alerts[0]->GetDestID(), "bob");
    EXPECT_EQ(alerts[0]->GetDestName(), "bob");
    EXPECT_EQ(alerts[0]->GetKeyName(), "video.jitter");
    auto alarms = Posted(UM_ADD_ALARM);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0]->GetCallID(), "call-identifier");
    EXPECT_EQ(alarms[0]->GetSourceName(), "party");
}

TEST_F(MetricTest, RogueSeriesFollowTheRogueFlags) {
    auto feed = [](CMetric& metric) {
        metric.Setup("Audio Jitter", 0, nullptr, "192.0.2.10", 6000, "192.0.2.20", 7000, "ignored",
                     At(0), 1, 2, 1);
        metric.SetHighThresholds(10, 20);
        for (int second = 0; second <= 7; ++second)
            metric.AddSample(50, At(second), 1);
    };
    {
        CMetric metric;
        feed(metric);
        EXPECT_EQ(metric.GetCallID(), "Unknown");
        EXPECT_EQ(metric.GetPartyText(), "Rogue");
        EXPECT_EQ(metric.GetEventCount(), 0u);
    }
    EXPECT_EQ(m_sink->Count(), 0u);

    g_AlarmThresholds.SetRogueAlarms(true);
    {
        CMetric metric;
        feed(metric);
        EXPECT_EQ(metric.GetEventCount(), 1u);
    }
    ASSERT_EQ(Posted(UM_ADD_ALARM).size(), 1u);
    EXPECT_TRUE(Posted(UM_ADD_ALERT).empty());
    m_sink->Clear();

    g_AlarmThresholds.SetRogueAlerts(true);
    CMetric metric;
    feed(metric);
    auto alarms = Posted(UM_ADD_ALARM);
    auto alerts = Posted(UM_ADD_ALERT);
    ASSERT_EQ(alarms.size(), 1u);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alarms[0]->GetCallID(), "Unknown");
    EXPECT_EQ(alarms[0]->GetSourceName(), "Rogue");
    EXPECT_EQ(alerts[0]->GetCallID(), "");
    EXPECT_EQ(alerts[0]->GetSourceName(), "");
    EXPECT_EQ(alerts[0]->GetSourceID(), "");
}

TEST_F(MetricTest, ShortSetupNamesTheOwnersSourceOrAnUnknownUser) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("c1");
    call->SetSourceURI("sip:alice@example.com", 1);
    call->SetSourceID("alice");
    CMetric metric;
    metric.Setup("ignored", 25, call.get(), "192.0.2.1", 1, "192.0.2.2", 2, "x", At(0), 1, 1, 1);
    metric.Setup2("Bi-Directional Audio", call.get(), At(0), 1, 10, 1);
    EXPECT_EQ(metric.GetCallID(), "c1");
    EXPECT_EQ(metric.GetPartyText(), "alice");
    EXPECT_EQ(metric.GetWarmUp(), 0);
    EXPECT_EQ(metric.GetSourceAddress(), "");
    EXPECT_EQ(metric.GetDestAddress(), "");

    CMetric none;
    none.Setup2("Duplicate", nullptr, At(0), 1, 1, 1);
    EXPECT_EQ(none.GetCallID(), "Unknown");
    EXPECT_EQ(none.GetPartyText(), "Unknown User");
}

TEST_F(MetricTest, DestroyedSeriesPostsItsEventsForRemoval) {
    auto call = std::make_shared<CSipCall>();
    std::vector<std::shared_ptr<CAlertAlarm>> raised;
    {
        CMetric metric;
        SetUpJitter(metric, call.get());
        metric.SetLowThresholds(5, 1);
        metric.AddSample(3, At(0), 1);
        for (int second = 1; second <= 8; ++second)
            metric.AddSample(second < 7 ? 3 : 50, At(second), 1);
        for (int second = 9; second <= 16; ++second)
            metric.AddSample(50, At(second), 1);
        EXPECT_EQ(metric.GetEventCount(), 3u);
        for (const ViewMessage& message : m_sink->Messages())
            raised.push_back(message.Object<CAlertAlarm>());
        m_sink->Clear();
    }
    ASSERT_EQ(raised.size(), 3u);
    EXPECT_EQ(raised[0]->GetText(), "Audio Jitter Low Alert");
    const auto messages = m_sink->Messages();
    ASSERT_EQ(messages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(messages[i].id, raised[i]->IsAlarm() ? UM_DELETE_ALARM : UM_DELETE_ALERT);
        EXPECT_EQ(messages[i].Object<CAlertAlarm>(), raised[i]) << "head first, same records";
    }
}

TEST_F(MetricTest, KeyNames) {
    const struct {
        int component, kind;
        const char* name;
    } cases[] = {
        {1, 1, "audio.bandwidth"},
        {2, 1, "video.bandwidth"},
        {1, 2, "audio.jitter"},
        {2, 2, "video.jitter"},
        {1, 3, "audio.interval"},
        {2, 3, "video.interval"},
        {1, 4, "audio.packetloss"},
        {2, 4, "video.packetloss"},
        {1, 5, "audio.burstloss"},
        {2, 5, "video.burstloss"},
        {1, 6, "audio.lmos"},
        {2, 6, "undefined.alert.alarm"},
        {1, 7, "audio.lrfactor"},
        {2, 7, "undefined.alert.alarm"},
        {1, 10, "audio.oneway"},
        {2, 10, "video.oneway"},
        {1, 8, "undefined.alert.alarm"},
        {2, -1, "undefined.alert.alarm"},
        {4, 2, nullptr},
        {-1, 2, nullptr},
    };
    for (const auto& c : cases) {
        std::string buffer = "kept";
        CMetric::MakeKeyName(c.component, c.kind, buffer);
        EXPECT_EQ(buffer, c.name ? c.name : "kept") << c.component << "/" << c.kind;
    }

    // A family without key names raises events without one.
    auto call = std::make_shared<CSipCall>();
    CMetric metric;
    metric.Setup2("RTCP Jitter", call.get(), At(0), 4, 2, 1);
    metric.SetHighThresholds(100, 20);
    for (int second = 0; second <= 6; ++second)
        metric.AddSample(50, At(second), 1);
    ASSERT_EQ(Posted(UM_ADD_ALARM).size(), 1u);
    EXPECT_EQ(Posted(UM_ADD_ALARM)[0]->GetKeyName(), "");
}

TEST_F(MetricTest, SeriesAreCounted) {
    const int64_t created = ReadCounter(InstanceCounter::MetricsCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::MetricsDeleted);
    { CMetric metric; }
    EXPECT_EQ(ReadCounter(InstanceCounter::MetricsCreated) - created, 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::MetricsDeleted) - deleted, 1);
}

} // namespace

// The series of one stream name the same call, party and addresses; a change to one of them
// reaches that series alone, and its alarms name what it holds.
TEST_F(MetricTest, SeriesOfAStreamKeepTheirNamesApart) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("shared@example.com");
    CMetric jitter;
    CMetric loss;
    SetUpJitter(jitter, call.get());
    loss.Setup("Packet Loss", 0, call.get(), "192.0.2.10", 6000, "192.0.2.20", 7000, "Alice", At(0),
               CMetric::COMPONENT_AUDIO, CMetric::METRIC_PACKET_LOSS, 1);
    jitter.SetCallID("changed@example.com");
    jitter.SetSourceAddress("198.51.100.1");
    loss.SetText("Bob");
    loss.SetDestAddress("198.51.100.2");
    EXPECT_EQ(jitter.GetCallID(), "changed@example.com");
    EXPECT_EQ(jitter.GetSourceAddress(), "198.51.100.1");
    EXPECT_EQ(jitter.GetDestAddress(), "192.0.2.20");
    EXPECT_EQ(jitter.GetPartyText(), "Alice");
    EXPECT_EQ(loss.GetCallID(), "shared@example.com");
    EXPECT_EQ(loss.GetSourceAddress(), "192.0.2.10");
    EXPECT_EQ(loss.GetDestAddress(), "198.51.100.2");
    EXPECT_EQ(loss.GetPartyText(), "Bob");
    EXPECT_EQ(loss.GetText(), "Packet Loss");

    for (int second = 0; second <= 7; ++second)
        jitter.AddSample(50, At(second), 1);
    const auto alarms = Posted(UM_ADD_ALARM);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0]->GetCallID(), "changed@example.com");
    EXPECT_EQ(alarms[0]->GetSourceAddress(), "198.51.100.1");
    EXPECT_EQ(alarms[0]->GetDestAddress(), "192.0.2.20");
    EXPECT_EQ(alarms[0]->GetSourceName(), "Alice");
}

// A series' four names come back as they were given, empty or long, each one alone changed
// to empty, to longer or to shorter, while the series set up beside it keeps its own.
TEST_F(MetricTest, NamesComeBackWhateverTheirLengths) {
    auto call = std::make_shared<CSipCall>();
    const std::string longText(300, 'x');
    const struct {
        std::string callId, party, source, dest;
    } cases[] = {
        {"call-1@example.com", "Alice", "192.0.2.10", "192.0.2.20"},
        {"", "", "", ""},
        {"a", "", "2001:db8::1", ""},
        {longText, "Alice Example <sip:alice@example.com>", "", longText + "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callId.substr(0, 20) + "/" + c.party.substr(0, 20));
        call->SetCallID(c.callId);
        CMetric series;
        CMetric beside;
        series.Setup("Audio Jitter", 0, call.get(), c.source, 6000, c.dest, 7000, c.party, At(0),
                     CMetric::COMPONENT_AUDIO, CMetric::METRIC_JITTER, 1);
        beside.Setup("Audio Bandwidth", 0, call.get(), c.source, 6000, c.dest, 7000, c.party, At(0),
                     CMetric::COMPONENT_AUDIO, CMetric::METRIC_BANDWIDTH, 1);
        const auto expect = [&](const CMetric& metric, const std::string& callId,
                                const std::string& party, const std::string& source,
                                const std::string& dest) {
            EXPECT_EQ(metric.GetCallID(), callId);
            EXPECT_EQ(metric.GetPartyText(), party);
            EXPECT_EQ(metric.GetSourceAddress(), source);
            EXPECT_EQ(metric.GetDestAddress(), dest);
        };
        expect(series, c.callId, c.party, c.source, c.dest);
        for (const std::string& next : {std::string(), std::string("z"), longText}) {
            series.SetCallID(next);
            expect(series, next, c.party, c.source, c.dest);
            series.SetCallID(c.callId);
            series.SetText(next);
            expect(series, c.callId, next, c.source, c.dest);
            series.SetText(c.party);
            series.SetSourceAddress(next);
            expect(series, c.callId, c.party, next, c.dest);
            series.SetSourceAddress(c.source);
            series.SetDestAddress(next);
            expect(series, c.callId, c.party, c.source, next);
            series.SetDestAddress(c.dest);
        }
        expect(series, c.callId, c.party, c.source, c.dest);
        expect(beside, c.callId, c.party, c.source, c.dest);
    }
}

// Series share the blocks of equal texts, made on any thread; each keeps reading its own text
// whatever the others do, when more texts pass than a thread remembers, when the thread that
// made a block has ended, and after Reset or a new description.
TEST_F(MetricTest, SharedTextsStayEachSeriesOwn) {
    enum class Step { Setup, Describe, Reset };
    const struct {
        const char* name;
        std::vector<std::pair<Step, std::string>> steps; // applied to series i % 3
    } cases[] = {
        {"same text",
         {{Step::Setup, "Audio Jitter"},
          {Step::Setup, "Audio Jitter"},
          {Step::Setup, "Audio Jitter"}}},
        {"renamed",
         {{Step::Setup, "Audio Jitter"},
          {Step::Setup, "Audio Jitter"},
          {Step::Setup, "Audio Jitter"},
          {Step::Describe, "Audio Bandwidth"}}},
        {"emptied",
         {{Step::Setup, "Audio Jitter"},
          {Step::Setup, "Audio Jitter"},
          {Step::Setup, ""},
          {Step::Describe, ""}}},
        {"reset",
         {{Step::Setup, "Audio Jitter"},
          {Step::Setup, "Audio Jitter"},
          {Step::Setup, "Audio Jitter"},
          {Step::Reset, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMetric series[3];
        std::string expected[3];
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const auto& [step, text] = c.steps[i];
            CMetric& metric = series[i % 3];
            if (step == Step::Setup)
                metric.Setup(text, 0, nullptr, "", 0, "", 0, "", At(0), 1, 2, 1);
            else if (step == Step::Describe)
                metric.SetDescription(text);
            else
                metric.Reset();
            expected[i % 3] = text;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(series[i].GetText(), expected[i]) << i;
    }

    // Far more texts than a thread keeps at hand, on threads that end before the texts are read.
    constexpr int kSeries = 100;
    std::vector<CMetric> many(kSeries);
    for (int half = 0; half < 2; ++half) {
        std::thread([&] {
            for (int i = half; i < kSeries; i += 2)
                many[i].SetDescription("Series " + std::to_string(i % 40));
        }).join();
    }
    for (int i = 0; i < kSeries; ++i)
        EXPECT_EQ(many[i].GetText(), "Series " + std::to_string(i % 40)) << i;
}

// A series fed by its one writer without the lock ends with the figures and events that the
// locked way gives, warm-up, leading zeros, non-numbers and checks included.
TEST_F(MetricTest, SamplesTakenAloneGiveTheFiguresOfLockedOnes) {
    const struct {
        const char* name;
        int32_t warmUp;
        bool thresholds;
        int check;
        std::vector<double> samples;
    } cases[] = {
        {"plain", 0, false, 0, {3, 9, 1, 4}},
        {"leading zeros", 0, false, 0, {0, 0, 7, 0, 2}},
        {"warm-up", 3, false, 0, {5, 1, 8, 2, 6}},
        {"within the warm-up", 10, false, 0, {5, 1, 8}},
        {"not numbers", 0, false, 0, {std::nan(""), 4, HUGE_VAL, 6}},
        {"checks off", 0, true, 0, {50, 50, 50, 50, 50, 50, 50, 50}},
        {"checks on", 0, true, 1, {50, 50, 50, 50, 50, 50, 50, 50, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMetric locked;
        CMetric alone;
        for (CMetric* metric : {&locked, &alone}) {
            metric->Setup("Audio Jitter", c.warmUp, nullptr, "192.0.2.10", 6000, "192.0.2.20", 7000,
                          "", At(0), CMetric::COMPONENT_AUDIO, CMetric::METRIC_JITTER, 1);
            if (c.thresholds)
                metric->SetHighThresholds(10, 20);
        }
        g_AlarmThresholds.SetRogueAlarms(true);
        double second = 0;
        for (double sample : c.samples) {
            locked.AddSample(sample, At(second), c.check);
            alone.AddSampleAlone(sample, At(second), c.check);
            ++second;
        }
        EXPECT_EQ(alone.GetCount(), locked.GetCount());
        EXPECT_EQ(alone.GetMean(), locked.GetMean());
        EXPECT_EQ(alone.GetMin(), locked.GetMin());
        EXPECT_EQ(alone.GetMax(), locked.GetMax());
        EXPECT_EQ(alone.GetLast(), locked.GetLast());
        EXPECT_EQ(alone.GetLastSampleTime().GetTime(), locked.GetLastSampleTime().GetTime());
        EXPECT_EQ(alone.GetEventCount(), locked.GetEventCount());
    }
    EXPECT_EQ(Posted(UM_ADD_ALARM).size(), 2u); // one of each series, from "checks on"
}

// A checked series fed alone takes its samples within the thresholds without the lock until a
// sample goes beyond one: high and low checks, a short exceedance, long ones that raise events,
// a reset and a leading zero all end as the locked series ends, event for event.
TEST_F(MetricTest, CheckedSamplesTakenAloneRaiseWhatLockedOnesRaise) {
    const std::vector<double> samples = {0,  20, 21, 19, 23, 20, 20, 15, 15, 15, 15, 15,
                                         15, 15, 20, 25, 25, 25, 25, 25, 25, 25, 20, 20};
    const auto feed = [&](CMetric& metric, bool alone) {
        metric.Setup("Audio Packet Interval", 0, nullptr, "192.0.2.10", 6000, "192.0.2.20", 7000,
                     "", At(0), CMetric::COMPONENT_AUDIO, CMetric::METRIC_INTERVAL, 1);
        metric.SetHighThresholds(22, 24);
        metric.SetLowThresholds(18, 16);
        double second = 0;
        for (int round = 0; round < 2; ++round) {
            for (double sample : samples) {
                if (alone)
                    metric.AddSampleAlone(sample, At(second), 1);
                else
                    metric.AddSample(sample, At(second), 1);
                ++second;
            }
            // A reset leaves the machines idle: the next round starts as the first did.
            metric.Reset();
            metric.Setup("Audio Packet Interval", 0, nullptr, "192.0.2.10", 6000, "192.0.2.20",
                         7000, "", At(0), CMetric::COMPONENT_AUDIO, CMetric::METRIC_INTERVAL, 1);
            metric.SetHighThresholds(22, 24);
            metric.SetLowThresholds(18, 16);
        }
        if (alone)
            metric.AddSampleAlone(20, At(second), 1);
        else
            metric.AddSample(20, At(second), 1);
    };
    g_AlarmThresholds.SetRogueAlerts(true);
    g_AlarmThresholds.SetRogueAlarms(true);
    const auto texts = [&] {
        std::vector<std::string> all;
        for (unsigned id : {UM_ADD_ALERT, UM_ADD_ALARM})
            for (const auto& event : Posted(id))
                all.push_back(event->GetText() + " " + std::to_string(event->GetDuration()) + " " +
                              std::to_string(event->GetValue()));
        return all;
    };

    CMetric locked;
    feed(locked, false);
    const std::vector<std::string> lockedEvents = texts();
    m_sink->Clear();
    CMetric alone;
    feed(alone, true);
    EXPECT_EQ(texts(), lockedEvents);
    EXPECT_EQ(lockedEvents.size(), 4u); // each round: a low and a high alarm
    EXPECT_EQ(alone.GetEventCount(), locked.GetEventCount());
    EXPECT_EQ(alone.GetCount(), locked.GetCount());
    EXPECT_EQ(alone.GetMean(), locked.GetMean());
    EXPECT_EQ(alone.GetMin(), locked.GetMin());
    EXPECT_EQ(alone.GetMax(), locked.GetMax());
}

// A series fed alone matches one fed under the lock after every sample, not only at the end:
// leading zeros, a warm-up, thresholds that no float holds and samples on either side of them
// and of their floats, long enough to raise events, values no float holds, non-numbers, checks
// switched on and off, a warm-up set anew on a steady series, new thresholds and resets; zeros
// fed as such too.
TEST_F(MetricTest, SamplesTakenAloneMatchLockedOnesAtEverySample) {
    g_AlarmThresholds.SetRogueAlerts(true);
    g_AlarmThresholds.SetRogueAlarms(true);
    struct Limits {
        double highAlert, highAlarm, lowAlert, lowAlarm;
    };
    // Thresholds whose floats lie above them and below them, high and low.
    const Limits limits[] = {{20.4, 30.000000001, 10.1, 5.3}, {22.2, 33.3, 10.4, 5.1}};
    CMetric locked;
    CMetric alone;
    const auto setUp = [&](int32_t warmUp, const Limits& l) {
        for (CMetric* metric : {&locked, &alone}) {
            metric->Setup("Audio Packet Interval", warmUp, nullptr, "192.0.2.10", 6000,
                          "192.0.2.20", 7000, "", At(0), CMetric::COMPONENT_AUDIO,
                          CMetric::METRIC_INTERVAL, 1);
            metric->SetHighThresholds(l.highAlert, l.highAlarm);
            metric->SetLowThresholds(l.lowAlert, l.lowAlarm);
        }
    };
    const auto reset = [&] {
        locked.Reset();
        alone.Reset();
    };
    int sample = 0;
    size_t events = 0;
    const auto step = [&](double value, int check) {
        const size_t before = m_sink->Messages().size();
        locked.AddSample(value, At(sample), check);
        const size_t middle = m_sink->Messages().size();
        // Every other zero the way a stream without loss feeds one.
        if (value == 0 && !std::signbit(value) && sample % 2 == 0)
            alone.AddZeroAlone(At(sample), [check] { return check; });
        else
            alone.AddSampleAlone(value, At(sample), check);
        const std::vector<ViewMessage> posted = m_sink->Messages();
        SCOPED_TRACE("sample " + std::to_string(sample) + ": " + std::to_string(value));
        ++sample;
        ASSERT_EQ(posted.size() - middle, middle - before);
        for (size_t k = 0; k < middle - before; ++k) {
            const auto& mine = *posted[middle + k].Object<CAlertAlarm>();
            const auto& theirs = *posted[before + k].Object<CAlertAlarm>();
            EXPECT_EQ(posted[middle + k].id, posted[before + k].id);
            EXPECT_EQ(mine.GetText(), theirs.GetText());
            EXPECT_EQ(mine.GetDuration(), theirs.GetDuration());
            EXPECT_EQ(mine.GetValue(), theirs.GetValue());
            EXPECT_EQ(mine.GetThreshold(), theirs.GetThreshold());
        }
        events += middle - before;
        ASSERT_EQ(alone.GetCount(), locked.GetCount());
        ASSERT_EQ(alone.GetMean(), locked.GetMean());
        ASSERT_EQ(alone.GetMin(), locked.GetMin());
        ASSERT_EQ(alone.GetMax(), locked.GetMax());
        ASSERT_EQ(alone.GetLast(), locked.GetLast());
        ASSERT_EQ(alone.GetLastSampleTime().GetTime(), locked.GetLastSampleTime().GetTime());
        ASSERT_EQ(alone.GetEventCount(), locked.GetEventCount());
    };

    // Each threshold, the floats beside it and the doubles beside those.
    std::vector<double> values = {0,    -0.0,  1,        15,        25,          40,
                                  1e39, -1e39, HUGE_VAL, -HUGE_VAL, std::nan("")};
    for (const Limits& l : limits) {
        for (const double threshold : {l.highAlert, l.highAlarm, l.lowAlert, l.lowAlarm}) {
            const float rounded = static_cast<float>(threshold);
            for (const double near : {threshold, static_cast<double>(rounded),
                                      static_cast<double>(std::nextafter(rounded, 0.0f)),
                                      static_cast<double>(std::nextafter(rounded, 100.0f))}) {
                values.push_back(near);
                values.push_back(std::nextafter(near, 0.0));
                values.push_back(std::nextafter(near, 100.0));
            }
        }
    }

    // Every value from a steady series with idle machines: held long enough to raise, and in
    // two short exceedances that a calm sample between them ends, which raise nothing.
    const std::vector<int> patterns[] = {{2, 8, 2}, {2, 3, 1, 4, 2}};
    for (const Limits& l : limits) {
        for (const double value : values) {
            for (const std::vector<int>& pattern : patterns) {
                reset();
                setUp(0, l);
                for (size_t stretch = 0; stretch < pattern.size(); ++stretch) {
                    for (int i = 0; i < pattern[stretch]; ++i)
                        step(stretch % 2 == 0 ? 15.0 : value, 1);
                }
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
    const size_t swept = events;
    EXPECT_GE(swept, 40u);

    // Runs of random values and checks, with a warm-up, new thresholds and a reset midway.
    reset();
    setUp(5, limits[0]);
    uint32_t random = 12345;
    const auto next = [&](uint32_t bound) {
        random = random * 1103515245u + 12345u;
        return (random >> 8) % bound;
    };
    const int first = sample;
    for (int run = 0; run < 400; ++run) {
        const double value = values[next(static_cast<uint32_t>(values.size()))];
        const int check = next(8) == 0 ? 0 : 1;
        const uint32_t length = 1 + next(12);
        for (uint32_t i = 0; i < length; ++i) {
            switch (sample - first) {
            case 900: // steady: the new warm-up takes both back to holding
                setUp(8, limits[0]);
                break;
            case 1400:
                setUp(8, limits[1]);
                break;
            case 1800:
                reset();
                setUp(3, limits[1]);
                break;
            default:
                break;
            }
            step(value, check);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    EXPECT_GT(sample - first, 2000);
    EXPECT_GE(events - swept, 8u);
}

// One writer feeds a series without the lock while a view reads it: every figure read is one the
// series held (the ThreadSanitizer build checks the rest).
TEST_F(MetricTest, ReadersSeeWholeFiguresOfASeriesFedAlone) {
    CMetric metric;
    constexpr int kSamples = 20000;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        int64_t lastCount = 0;
        while (!done.load()) {
            const int64_t count = metric.GetCount();
            EXPECT_GE(count, lastCount);
            lastCount = count;
            const double mean = metric.GetMean();
            EXPECT_TRUE(mean == 0.0 || (mean >= 1.0 && mean <= 2.0)) << mean;
            const double last = metric.GetLast();
            EXPECT_TRUE(last == 0.0 || last == 1.0 || last == 2.0) << last;
            EXPECT_LE(metric.GetMax(), 2.0);
        }
    });
    for (int i = 0; i < kSamples; ++i)
        metric.AddSampleAlone(1.0 + (i % 2), At(i * 0.02), 0);
    done.store(true);
    reader.join();
    EXPECT_EQ(metric.GetCount(), kSamples);
    EXPECT_DOUBLE_EQ(metric.GetMean(), 1.5);
    EXPECT_EQ(metric.GetMin(), 1.0);
    EXPECT_EQ(metric.GetMax(), 2.0);
}

// A series without thresholds reports them as 0 and checks nothing; Reset forgets set ones.
TEST_F(MetricTest, ThresholdsReadZeroUntilSetAndAfterReset) {
    CMetric metric;
    metric.Setup("RTCP Jitter", 0, nullptr, "192.0.2.10", 6001, "192.0.2.20", 7001, "", At(0),
                 CMetric::COMPONENT_AUDIO, CMetric::METRIC_JITTER, 1);
    EXPECT_EQ(metric.GetHighAlarmThreshold(), 0.0);
    EXPECT_EQ(metric.GetLowAlertThreshold(), 0.0);
    EXPECT_FALSE(metric.IsHighCheckEnabled());
    for (int second = 0; second <= 7; ++second)
        metric.AddSample(50, At(second), 1);
    EXPECT_EQ(metric.GetEventCount(), 0u);
    metric.SetLowThresholds(5, 2);
    EXPECT_EQ(metric.GetLowAlertThreshold(), 5.0);
    EXPECT_EQ(metric.GetLowAlarmThreshold(), 2.0);
    EXPECT_EQ(metric.GetHighAlertThreshold(), 0.0);
    metric.Reset();
    EXPECT_EQ(metric.GetLowAlertThreshold(), 0.0);
    EXPECT_FALSE(metric.IsLowCheckEnabled());
    EXPECT_EQ(metric.GetSourceAddress(), "");
    EXPECT_EQ(metric.GetCallID(), "");
}

// Streams of a kind get equal thresholds, which their series share: each series still reads
// and checks against its own, whatever the others are given later, whether they reset, and on
// whichever thread they were given.
TEST_F(MetricTest, SharedThresholdsStayEachSeriesOwn) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("call-1@example.com");
    constexpr int kSeries = 6;
    CMetric series[kSeries];
    for (CMetric& metric : series) {
        SetUpJitter(metric, call.get());
        metric.SetLowThresholds(2, 1);
    }
    // One changes its high pair, one its low pair, one resets, one is given the same again, one
    // takes different values on another thread; the last keeps what it was given.
    series[0].SetHighThresholds(30, 40);
    series[1].SetLowThresholds(-0.0, -1);
    series[2].Reset();
    series[3].SetHighThresholds(10, 20);
    std::thread([&] {
        series[4].SetHighThresholds(11, 21);
        series[4].SetLowThresholds(0, 0);
    }).join();
    const struct {
        double highAlert, highAlarm, lowAlert, lowAlarm;
        bool high, low;
    } expected[kSeries] = {
        {30, 40, 2, 1, true, true}, {10, 20, -0.0, -1, true, true}, {0, 0, 0, 0, false, false},
        {10, 20, 2, 1, true, true}, {11, 21, 0, 0, true, true},     {10, 20, 2, 1, true, true},
    };
    for (int i = 0; i < kSeries; ++i) {
        SCOPED_TRACE(i);
        const auto& e = expected[i];
        EXPECT_EQ(series[i].GetHighAlertThreshold(), e.highAlert);
        EXPECT_EQ(series[i].GetHighAlarmThreshold(), e.highAlarm);
        EXPECT_EQ(series[i].GetLowAlertThreshold(), e.lowAlert);
        EXPECT_EQ(std::signbit(series[i].GetLowAlertThreshold()), std::signbit(e.lowAlert));
        EXPECT_EQ(series[i].GetLowAlarmThreshold(), e.lowAlarm);
        EXPECT_EQ(series[i].IsHighCheckEnabled(), e.high);
        EXPECT_EQ(series[i].IsLowCheckEnabled(), e.low);
    }

    // Each series' machines run on its own samples: 25 for seven seconds is beyond the high
    // alarm of those that kept 20 and 21, and within the others' (40, and no check at all).
    for (int second = 0; second <= 7; ++second) {
        for (CMetric& metric : series)
            metric.AddSample(25, At(second), 1);
    }
    const size_t raised[kSeries] = {0, 2, 0, 2, 2, 2}; // alarm and alert of 20/10 and 21/11
    for (int i = 0; i < kSeries; ++i)
        EXPECT_EQ(series[i].GetEventCount(), raised[i]) << i;
    std::vector<double> thresholds;
    for (const auto& alarm : Posted(UM_ADD_ALARM))
        thresholds.push_back(alarm->GetThreshold());
    EXPECT_EQ(thresholds, (std::vector<double>{20, 20, 21, 20}));
}

// The IP thread adds samples while a view reads the series and a timer renames it: the series'
// lock keeps every reading whole and loses no sample (the ThreadSanitizer build checks the
// rest).
TEST_F(MetricTest, ReadersAndARenamingTimerLoseNoSample) {
    CMetric metric;
    SetUpJitter(metric, nullptr);
    constexpr int kSamples = 20000;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        int64_t lastCount = 0;
        while (!done.load()) {
            const int64_t count = metric.GetCount();
            EXPECT_GE(count, lastCount);
            lastCount = count;
            const double mean = metric.GetMean();
            EXPECT_TRUE(mean == 0.0 || (mean >= 1.0 && mean <= 2.0)) << mean;
            EXPECT_LE(metric.GetMax(), 2.0);
        }
    });
    std::thread renamer([&] {
        for (int i = 0; !done.load(); ++i)
            metric.SetText(i % 2 == 0 ? "Alice" : "Bob");
    });
    for (int i = 0; i < kSamples; ++i)
        metric.AddSample(1.0 + (i % 2), At(i * 0.02), 0);
    done.store(true);
    reader.join();
    renamer.join();
    EXPECT_EQ(metric.GetCount(), kSamples);
    EXPECT_DOUBLE_EQ(metric.GetMean(), 1.5);
    EXPECT_EQ(metric.GetMin(), 1.0);
    EXPECT_EQ(metric.GetMax(), 2.0);
}
