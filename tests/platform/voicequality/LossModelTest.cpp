#include "platform/voicequality/LossModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// '.' received, 'x' lost; spaces are ignored.
vqmon::LossSummary Summarise(const std::string& pattern) {
    vqmon::LossModel model;
    for (char c : pattern) {
        if (c == '.' || c == 'x') {
            model.Add(c == 'x');
        }
    }
    return model.Summary();
}

std::string Received(int n) {
    return std::string(static_cast<size_t>(n), '.');
}

TEST(LossModel, BurstsAndGapsFollowGmin) {
    struct Case {
        std::string pattern;
        uint64_t bursts, burstPackets, burstLosses, gapPackets, gapLosses, gaps;
    };
    const Case cases[] = {
        {Received(100), 0, 0, 0, 100, 0, 1},
        // An isolated loss belongs to the gap.
        {Received(20) + "x" + Received(20), 0, 0, 0, 41, 1, 1},
        // Two losses fewer than 16 apart make a burst from the first to the second.
        {Received(20) + "x" + Received(5) + "x" + Received(20), 1, 7, 2, 40, 0, 2},
        // 16 received in between split them into two isolated losses.
        {Received(20) + "x" + Received(16) + "x" + Received(20), 0, 0, 0, 58, 2, 1},
        // A burst at the very start, and one still open at the end.
        {"xx" + Received(30) + "x.x", 2, 5, 4, 30, 0, 1},
        {"xxxx", 1, 4, 4, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto s = Summarise(c.pattern);
        EXPECT_EQ(s.bursts, c.bursts) << c.pattern;
        EXPECT_EQ(s.burstPackets, c.burstPackets) << c.pattern;
        EXPECT_EQ(s.burstLosses, c.burstLosses) << c.pattern;
        EXPECT_EQ(s.gapPackets, c.gapPackets) << c.pattern;
        EXPECT_EQ(s.gapLosses, c.gapLosses) << c.pattern;
        EXPECT_EQ(s.gaps, c.gaps) << c.pattern;
        EXPECT_EQ(s.burstPackets + s.gapPackets, s.decided) << c.pattern;
        EXPECT_EQ(s.burstLosses + s.gapLosses, s.losses) << c.pattern;
    }
}

TEST(LossModel, BurstRatioOfRandomAndBurstyLoss) {
    // 10 % loss, evenly spread: runs of one, BurstR 1.
    std::string spread;
    for (int i = 0; i < 100; ++i) {
        spread += Received(9) + "x";
    }
    EXPECT_DOUBLE_EQ(Summarise(spread).BurstRatio(), 1.0);
    EXPECT_NEAR(Summarise(spread).LossPercent(), 10.0, 1e-9);
    // The same losses in runs of five: BurstR = (1 - 0.1) * 5.
    std::string bursty;
    for (int i = 0; i < 20; ++i) {
        bursty += Received(45) + "xxxxx";
    }
    EXPECT_NEAR(Summarise(bursty).BurstRatio(), 4.5, 1e-9);
    EXPECT_NEAR(Summarise(bursty).LossPercent(), 10.0, 1e-9);
    EXPECT_EQ(Summarise(bursty).longestRun, 5u);
    EXPECT_EQ(Summarise(Received(50)).BurstRatio(), 1.0);
}

TEST(LossModel, SummaryDoesNotChangeTheModel) {
    vqmon::LossModel model;
    model.Add(true);
    model.Add(false);
    model.Add(true);
    const auto first = model.Summary();
    const auto second = model.Summary();
    EXPECT_EQ(first.bursts, second.bursts);
    EXPECT_EQ(first.burstPackets, 3u);
    for (int i = 0; i < 16; ++i) {
        model.Add(false);
    }
    EXPECT_EQ(model.Summary().bursts, 1u);
    EXPECT_EQ(model.Summary().gapPackets, 16u);
}

void ExpectSameSummary(const vqmon::LossSummary& a, const vqmon::LossSummary& b) {
    EXPECT_EQ(a.decided, b.decided);
    EXPECT_EQ(a.afterReceived, b.afterReceived);
    EXPECT_EQ(a.gapPackets, b.gapPackets);
    EXPECT_EQ(a.gaps, b.gaps);
    EXPECT_EQ(a.losses, b.losses);
    EXPECT_EQ(a.lossRuns, b.lossRuns);
    EXPECT_EQ(a.longestRun, b.longestRun);
    EXPECT_EQ(a.bursts, b.bursts);
    EXPECT_EQ(a.burstPackets, b.burstPackets);
    EXPECT_EQ(a.burstLosses, b.burstLosses);
    EXPECT_EQ(a.gapLosses, b.gapLosses);
    EXPECT_EQ(a.lossToLoss, b.lossToLoss);
    EXPECT_EQ(a.receivedToLoss, b.receivedToLoss);
    EXPECT_EQ(a.afterLoss, b.afterLoss);
}

// The inline path for a received position counts exactly what Add(false) does, whatever
// pattern of runs and clusters came before; checked after every position.
TEST(LossModel, AddReceivedCountsAsAddFalse) {
    std::mt19937 random(7);
    for (int lossEvery : {2, 5, 12, 17, 40, 400}) {
        vqmon::LossModel plain;
        vqmon::LossModel inlined;
        for (int i = 0; i < 20'000; ++i) {
            const bool lost = random() % static_cast<unsigned>(lossEvery) == 0;
            plain.Add(lost);
            if (lost) {
                inlined.Add(true);
            } else {
                inlined.AddReceived();
            }
            ExpectSameSummary(plain.Summary(), inlined.Summary());
            if (HasFailure()) {
                return;
            }
        }
    }
}

} // namespace
