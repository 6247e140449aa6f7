#include "calls/NetworkMetrics.h"
#include "calls/QualityRollup.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

// A G.711 stream's final figures: 20 ms frames, a little jitter, rated by the engine close to
// the best the codec reaches (R 93.2 listening and conversational; MOS 4.42 and 4.41).
StreamQualityInputs RatedStream() {
    StreamQualityInputs in;
    in.packets = 500;
    in.meanJitter = 2.5;
    in.hasVoiceQuality = true;
    in.listeningR = 90;
    in.conversationalR = 88;
    in.listeningMos = 1075; // 4.199 in 1/256
    in.conversationalMos = 1024; // 4.0
    in.perfectListeningR = 93.2;
    in.perfectConversationalR = 93.2;
    in.perfectListeningMos = 4.42;
    in.perfectConversationalMos = 4.41;
    return in;
}

std::array<int64_t, kNetworkMetricCount> Counts() {
    std::array<int64_t, kNetworkMetricCount> counts{};
    for (int i = 0; i < kNetworkMetricCount; ++i)
        counts[i] = NetworkMetricSeries(static_cast<NetworkMetric>(i)).GetCount();
    return counts;
}

double Mean(NetworkMetric metric) {
    return NetworkMetricSeries(metric).GetMean();
}

TEST(NetworkMetricsTest, AnEndedAudioStreamAddsWhatItMeasured) {
    struct Case {
        const char* name;
        StreamQualityInputs in;
        bool engineAvailable;
        int samples; // quality shares added beside the jitter; -1: nothing at all
    };
    StreamQualityInputs silent = RatedStream();
    silent.packets = 0;
    StreamQualityInputs unrated = RatedStream();
    unrated.hasVoiceQuality = false;
    StreamQualityInputs noBest = RatedStream();
    noBest.perfectListeningR = 0; // a codec without a best value: no share of it
    noBest.perfectListeningMos = 0;
    StreamQualityInputs noValues = RatedStream();
    noValues.conversationalR = 0; // the engine gave no conversational figures
    noValues.conversationalMos = 0;
    const Case cases[] = {
        {"rated", RatedStream(), true, 4},
        {"no packets", silent, true, -1},
        {"not rated", unrated, true, 0},
        {"engine not there", RatedStream(), false, 0},
        {"no best listening values", noBest, true, 2},
        {"no conversational values", noValues, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetNetworkMetrics();
        SetVoiceQualityAvailable(c.engineAvailable);
        AddAudioStreamMetrics(c.in);
        SetVoiceQualityAvailable(true);
        const auto counts = Counts();
        EXPECT_EQ(counts[0], c.samples < 0 ? 0 : 1);
        int shares = 0;
        for (int i = 1; i <= 4; ++i)
            shares += static_cast<int>(counts[i]);
        EXPECT_EQ(shares, c.samples < 0 ? 0 : c.samples);
        // Times come from the calls' stamps, never from a stream.
        EXPECT_EQ(counts[5] + counts[6], 0);
    }
}

TEST(NetworkMetricsTest, TheSeriesAreRunningMeansOfTheSharesOfTheBest) {
    ResetNetworkMetrics();
    AddAudioStreamMetrics(RatedStream());
    StreamQualityInputs second = RatedStream();
    second.meanJitter = 7.5;
    second.listeningR = 80;
    AddAudioStreamMetrics(second);
    EXPECT_DOUBLE_EQ(Mean(NetworkMetric::AudioJitter), 5.0);
    EXPECT_NEAR(Mean(NetworkMetric::ListeningRFactor), (90 + 80) / 2.0 / 93.2 * 100, 1e-9);
    EXPECT_NEAR(Mean(NetworkMetric::ListeningMos), 1075 / 256.0 / 4.42 * 100, 1e-9);
    EXPECT_NEAR(Mean(NetworkMetric::ConversationalRFactor), 88 / 93.2 * 100, 1e-9);
    EXPECT_NEAR(Mean(NetworkMetric::ConversationalMos), 4.0 / 4.41 * 100, 1e-9);
    // An empty series reads 0, never a division by its count of none.
    EXPECT_EQ(Mean(NetworkMetric::TeardownTime), 0.0);
    ResetNetworkMetrics();
    EXPECT_EQ(Counts(), (std::array<int64_t, kNetworkMetricCount>{}));
    EXPECT_EQ(Mean(NetworkMetric::AudioJitter), 0.0);
}

} // namespace
