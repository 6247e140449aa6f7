#include "calls/QualityRollup.h"
#include "calls/SipCall.h"
#include "core/Configuration.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testkit::Seconds;

// Writes down every step of the roll-up in the order it happened.
class RecordingRollupSink : public CCallRollupSink {
public:
    bool GetStreamInputs(CVoIPCall&, Stream stream, StreamQualityInputs& in) override {
        ++reads;
        return Inputs(stream, in);
    }
    bool PeekStreamInputs(CVoIPCall&, Stream stream, StreamQualityInputs& in) override {
        ++peeks;
        return Inputs(stream, in);
    }
    static bool Inputs(Stream stream, StreamQualityInputs& in) {
        if (stream > DEST_AUDIO)
            return false;
        in.packets = 100;
        in.perfectInterval = 20;
        in.meanInterval = 20;
        in.lastJitter = stream == SOURCE_AUDIO ? 4 : 2;
        in.meanJitter = in.lastJitter;
        return true;
    }
    void SetStreamScore(CVoIPCall&, Stream stream, double score) override {
        scores[stream] = score;
    }
    void ReleaseMedia(CVoIPCall& call) override {
        steps.push_back(call.GetRTPKeyCount() == 0 && call.GetRTCPKeyCount() == 0
                            ? "release (keys gone)"
                            : "release (keys left)");
    }
    void WriteToDatabase(CVoIPCall&) override { steps.push_back("database"); }
    void WriteReportRows(CVoIPCall&) override { steps.push_back("reports"); }
    bool HasRtcpXr(CVoIPCall&, Side, Medium medium) override {
        return medium == MEDIUM_AUDIO || xrVideo;
    }
    void WriteRtcpXrRow(CVoIPCall&, Side side, Medium medium) override {
        steps.push_back("xr " + std::to_string(side) + "/" + std::to_string(medium));
    }
    bool TraceEnabled(TraceKind kind) override { return kind != TRACE_CALL; }
    void WriteTrace(CVoIPCall& call, TraceKind kind) override {
        steps.push_back("trace " + std::to_string(kind) +
                        (call.IsComplete() ? " complete" : " open"));
    }

    std::vector<std::string> steps;
    int reads = 0;
    int peeks = 0;
    double scores[kStreamCount] = {};
    bool xrVideo = true;
};

class QualityRollupTest : public testkit::CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        ClearCallRollupSinks();
        AddCallRollupSink(rollup);
        Configuration.SetDatabaseEnabled(true);
    }
    void TearDown() override {
        ClearCallRollupSinks();
        Configuration.SetDatabaseEnabled(false);
        CallsTest::TearDown();
    }
    std::shared_ptr<RecordingRollupSink> rollup = std::make_shared<RecordingRollupSink>();
};

TEST_F(QualityRollupTest, ACallEndsInItsOrderOnce) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("rollup-1");
    call->AddRTPMediaKey("192.0.2.1", 4000, 1, CPayloadMap());
    call->SetTraceRequested(1);
    call->SetWatched();
    call->invites.requests = 1;
    call->CallFailed(486, "Busy Here", CClock_Time());
    const std::vector<std::string> expected = {"release (keys gone)",
                                               "database",
                                               "reports",
                                               "xr 88/11",
                                               "xr 88/22",
                                               "xr 77/11",
                                               "xr 77/22",
                                               "trace 11 open",
                                               "trace 13 open",
                                               "trace 12 complete"};
    EXPECT_EQ(rollup->steps, expected);
    EXPECT_TRUE(call->IsComplete());

    rollup->steps.clear();
    call->UpdateQualityMetrics(0);
    call->Complete();
    call->CallFailed(486, "Busy Here", CClock_Time());
    EXPECT_TRUE(rollup->steps.empty());
}

// A call still up at the run's stop leaves its rows once, as it stands and unchanged; its later
// end rates and releases it but writes no second row. Ended calls and registrations have
// nothing to add at a stop.
TEST_F(QualityRollupTest, ACallStillUpAtTheStopLeavesItsRowsOnce) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("rollup-up");
    call->AddRTPMediaKey("192.0.2.1", 4000, 1, CPayloadMap());
    call->CallStarted();
    EXPECT_TRUE(call->ReportAtStop());
    EXPECT_EQ(rollup->steps, (std::vector<std::string>{"database", "reports", "xr 88/11",
                                                       "xr 88/22", "xr 77/11", "xr 77/22"}));
    EXPECT_FALSE(call->IsComplete());
    EXPECT_FALSE(call->IsRolledUp());
    EXPECT_EQ(call->GetOverallScore(), 0); // the rows rate it as it stands
    EXPECT_EQ(call->GetRTPKeyCount(), 1);
    EXPECT_FALSE(call->ReportAtStop());

    rollup->steps.clear();
    call->CallSucceeded(CClock_Time(), 1);
    EXPECT_EQ(rollup->steps, std::vector<std::string>{"release (keys gone)"});
    EXPECT_TRUE(call->IsComplete());
    EXPECT_GT(call->GetOverallScore(), 0);
    EXPECT_FALSE(call->ReportAtStop());

    auto registration = std::make_shared<CSipCall>();
    registration->SetCallID("rollup-registration");
    registration->Register(CClock_Time());
    rollup->steps.clear();
    EXPECT_FALSE(registration->ReportAtStop());
    EXPECT_TRUE(rollup->steps.empty());
}

TEST_F(QualityRollupTest, ARegistrationWritesNoReportRows) {
    Configuration.SetDatabaseEnabled(false);
    rollup->xrVideo = false;
    auto registration = std::make_shared<CSipCall>();
    registration->Register(Seconds(1));
    registration->Unregister(Seconds(2));
    EXPECT_EQ(rollup->steps, (std::vector<std::string>{"release (keys gone)"}));
    EXPECT_TRUE(registration->IsComplete());
}

TEST_F(QualityRollupTest, StreamScoresOfTheExamples) {
    StreamQualityInputs in;
    in.packets = 10;
    in.perfectInterval = 20;
    in.meanInterval = 20;
    in.lastJitter = 2;
    in.meanJitter = 2;
    EXPECT_DOUBLE_EQ(QualityScores::AudioStream(in, "Source"), 95);
    EXPECT_DOUBLE_EQ(QualityScores::VideoStream(in), 95);
    // Jitter beyond the perfect interval pulls the score below the interval's.
    in.meanJitter = 30;
    EXPECT_DOUBLE_EQ(QualityScores::AudioStream(in, "Source"), (100 - 50) / 2.0);
    in.packets = 0;
    EXPECT_EQ(QualityScores::AudioStream(in, "Source"), 0);
    // A faster stream than perfect is capped at 100.
    StreamQualityInputs fast;
    fast.packets = 1;
    fast.perfectInterval = 20;
    fast.meanInterval = 10;
    EXPECT_DOUBLE_EQ(QualityScores::VideoStream(fast), 100);
}

TEST_F(QualityRollupTest, VoiceQualityValuesWeighInAndBadOnesAreLogged) {
    StreamQualityInputs in;
    in.packets = 10;
    in.hasVoiceQuality = true;
    in.listeningR = 80;
    in.perfectListeningR = 80;
    in.listeningMos = 4 * 256;
    in.perfectListeningMos = 4;
    in.conversationalR = 40;
    in.perfectConversationalR = 80;
    in.conversationalMos = 0;
    in.perfectConversationalMos = 4;
    // (100 * 0.3 + 100 * 0.3 + 50 * 0.1) / 0.7
    EXPECT_NEAR(QualityScores::AudioStream(in, "Destination"), 65.0 / 0.7, 1e-9);
    EXPECT_EQ(log.Occurrences("Destination Audio: The Telchemy structure contain invalid "
                              "conversational MOS score data."),
              1);
    SetVoiceQualityAvailable(false);
    EXPECT_EQ(QualityScores::AudioStream(in, "Destination"), 0);
    SetVoiceQualityAvailable(true);
}

TEST_F(QualityRollupTest, SignallingMediaAndOverallScores) {
    EXPECT_NEAR(QualityScores::Signalling(3000000, 6000000, 1500000), 86.6667, 1e-3);
    EXPECT_EQ(QualityScores::Signalling(-1, -1, 0), 0);
    EXPECT_DOUBLE_EQ(QualityScores::Signalling(40000000, -1, -1), 0);
    EXPECT_DOUBLE_EQ(QualityScores::Media(80, 90, 0, 0), 85);
    EXPECT_DOUBLE_EQ(QualityScores::Overall(85, 50, 0), 78);
    EXPECT_DOUBLE_EQ(QualityScores::Overall(0, 50, 7), 50);
    EXPECT_DOUBLE_EQ(QualityScores::Overall(0, 0, 7), 7);
}

TEST_F(QualityRollupTest, ACallWithoutMediaIsRatedByItsSignalling) {
    ClearCallRollupSinks();
    auto call = std::make_shared<CSipCall>();
    call->SetStartTime(Seconds(100));
    call->SetInitialResponseTime(Seconds(103));
    call->SetRingingTime(Seconds(106));
    call->CallSucceeded(Seconds(110), 1);
    EXPECT_EQ(call->GetMediaScore(), 0);
    EXPECT_DOUBLE_EQ(call->GetSignallingScore(), call->GetOverallScore());
    EXPECT_GT(call->GetOverallScore(), 0);
}

TEST_F(QualityRollupTest, ARunningCallIsRatedAsItStandsAndLeftAsItWas) {
    auto call = std::make_shared<CSipCall>();
    call->SetStartTime(Seconds(100));
    call->SetInitialResponseTime(Seconds(103));
    call->SetRingingTime(Seconds(106));

    // Source audio 90 (interval 100, jitter 80), destination 95: media 92.5; signalling 85
    // from the delays of 3 and 6 seconds (90 and 80); overall 0.8 media + 0.2 signalling.
    const CallQualityScores running = CurrentQualityScores(*call);
    EXPECT_DOUBLE_EQ(running.media, 92.5);
    EXPECT_DOUBLE_EQ(running.signalling, 85);
    EXPECT_DOUBLE_EQ(running.overall, 0.8 * 92.5 + 0.2 * 85);
    // Only looked at: no stream read for good, no stream score, the call's scores untouched.
    EXPECT_EQ(rollup->reads, 0);
    EXPECT_EQ(rollup->peeks, CCallRollupSink::kStreamCount);
    EXPECT_EQ(rollup->scores[CCallRollupSink::SOURCE_AUDIO], 0);
    EXPECT_EQ(call->GetOverallScore(), 0);
    EXPECT_FALSE(call->IsComplete());

    // Its end rates it the same way, and from then on its kept scores are what it gives.
    call->CallSucceeded(Seconds(110), 1);
    EXPECT_GT(rollup->reads, 0);
    EXPECT_DOUBLE_EQ(rollup->scores[CCallRollupSink::SOURCE_AUDIO], 90);
    EXPECT_DOUBLE_EQ(call->GetMediaScore(), running.media);
    const int peeks = rollup->peeks;
    const CallQualityScores ended = CurrentQualityScores(*call);
    EXPECT_EQ(rollup->peeks, peeks);
    EXPECT_DOUBLE_EQ(ended.overall, call->GetOverallScore());
    EXPECT_DOUBLE_EQ(ended.signalling, call->GetSignallingScore());
    EXPECT_DOUBLE_EQ(ended.media, call->GetMediaScore());
}

} // namespace
