#include "VoiceTestKit.h"
#include "platform/voicequality/VQmon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using testkit::CreateStream;
using testkit::Finish;
using testkit::PacketClock;
using testkit::Scores;

class VoiceStream : public testkit::VoiceQualityTest {};

// A clean stream of `count` packets.
Scores CleanStream(int32_t codec, uint32_t intervalMs, int count, uint16_t roundTrip = 64) {
    const uint32_t stream = CreateStream(codec, testkit::AdaptiveBuffer(), roundTrip);
    EXPECT_NE(stream, 0u);
    PacketClock clock;
    clock.intervalMs = intervalMs;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, clock.arrivalUs, clock.sequence,
                                              clock.timestamp, 1, i == 0 ? VQMON_PKT_MARKER : 0),
                  VQMON_OK);
        clock.Next();
    }
    return Finish(stream);
}

// A 20 ms G.711 stream of `count` packets where `lost(i)` drops packet i.
Scores LossyStream(int count, const std::function<bool(int)>& lost, uint16_t roundTrip = 64,
                   int32_t codec = 0) {
    const uint32_t stream = CreateStream(codec, testkit::AdaptiveBuffer(), roundTrip);
    EXPECT_NE(stream, 0u);
    PacketClock clock;
    for (int i = 0; i < count; ++i) {
        if (!lost(i)) {
            EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, clock.arrivalUs, clock.sequence,
                                                  clock.timestamp, 2, 0),
                      VQMON_OK);
        }
        clock.Next();
    }
    return Finish(stream);
}

// The probe's table of best reachable scores, per library codec: a clean stream at the
// default delay must reproduce it.
struct Calibration {
    int32_t codec;
    uint32_t intervalMs;
    int listeningR;
    double listeningMos;
    int conversationalR;
    double conversationalMos;
};

const Calibration kCalibration[] = {
    {0, 20, 93, 4.20, 92, 4.18},  {21, 20, 93, 4.20, 92, 4.18}, {68, 20, 93, 4.20, 92, 4.18},
    {70, 20, 93, 4.20, 92, 4.18}, {2, 30, 74, 3.61, 73, 3.57},  {4, 30, 78, 3.77, 77, 3.73},
    {6, 20, 86, 4.04, 85, 4.01},  {8, 20, 83, 3.95, 82, 3.91},  {10, 20, 82, 3.91, 81, 3.88},
    {24, 20, 57, 2.82, 56, 2.77}, {25, 20, 68, 3.35, 67, 3.30}, {26, 20, 86, 4.04, 85, 4.01},
    {27, 20, 91, 4.16, 90, 4.14}, {37, 20, 94, 3.88, 93, 3.84}, {38, 20, 90, 3.73, 89, 3.69},
    {39, 20, 84, 3.53, 83, 3.48}, {58, 20, 88, 4.09, 87, 4.06}, {59, 20, 82, 3.91, 81, 3.88},
    {60, 20, 76, 3.69, 75, 3.65}, {61, 20, 74, 3.61, 73, 3.57}, {62, 20, 70, 3.44, 69, 3.39},
    {63, 20, 66, 3.25, 65, 3.21}, {64, 20, 62, 3.06, 61, 3.02}, {65, 20, 61, 3.02, 60, 2.96},
    {66, 30, 81, 3.88, 80, 3.84}, {67, 20, 83, 3.95, 82, 3.91},
};

TEST_F(VoiceStream, CleanStreamsReproduceTheBestScoresTable) {
    for (const auto& c : kCalibration) {
        const Scores s = CleanStream(c.codec, c.intervalMs, 3000);
        // One MOS curve is fitted to the whole table; the table itself is not quite one curve
        // (its listening and conversational MOS of the low AMR modes lie 0.04 apart where
        // their R factors differ as much as G.711's, whose MOS lie 0.02 apart), and its
        // wideband rows sit a little further off.
        const double tolerance = (c.codec >= 37 && c.codec <= 39) ? 0.03 : 0.02;
        EXPECT_EQ(s.listeningR, c.listeningR) << "codec " << c.codec;
        EXPECT_EQ(s.conversationalR, c.conversationalR) << "codec " << c.codec;
        EXPECT_NEAR(s.listeningMos, c.listeningMos, tolerance) << "codec " << c.codec;
        EXPECT_NEAR(s.conversationalMos, c.conversationalMos, tolerance) << "codec " << c.codec;
        EXPECT_EQ(s.metrics.goodPackets, 3000u);
        EXPECT_EQ(s.metrics.lostPackets, 0u);
        EXPECT_EQ(s.metrics.discardedPackets, 0u);
    }
}

TEST_F(VoiceStream, GsmFullRateFollowsG113) {
    // The probe's table holds no measured figure for GSM; G.113's Ie 20 gives 93.2 - 20.
    EXPECT_EQ(CleanStream(16, 20, 500).listeningR, 73);
}

TEST_F(VoiceStream, UnknownCodecCreatesNoStream) {
    EXPECT_EQ(CreateStream(1), 0u);
    EXPECT_EQ(CreateStream(-1), 0u);
    EXPECT_EQ(VQmonSAVoiceStreamCount(), 0u);
}

TEST_F(VoiceStream, RandomLossNeverRaisesR) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 generator(seed);
        std::uniform_real_distribution<double> uniform(0, 1);
        std::vector<double> draws(3000);
        for (auto& d : draws) {
            d = uniform(generator);
        }
        // Each rate loses a superset of the packets of the rate below it.
        int previousListening = 1000;
        int previousConversational = 1000;
        for (double rate : {0.0, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.3}) {
            const Scores s = LossyStream(3000, [&](int i) { return draws[i] < rate; });
            EXPECT_LE(s.listeningR, previousListening) << "seed " << seed << " rate " << rate;
            EXPECT_LE(s.conversationalR, previousConversational)
                << "seed " << seed << " rate " << rate;
            previousListening = s.listeningR;
            previousConversational = s.conversationalR;
        }
    }
}

TEST_F(VoiceStream, BurstyLossScoresBelowRandomLossAtTheSameRate) {
    // 5 % of 3000 packets: 150 spread one by one, or in runs of 10.
    const Scores spread = LossyStream(3000, [](int i) { return i % 20 == 10; });
    const Scores bursty = LossyStream(3000, [](int i) { return i % 200 >= 100 && i % 200 < 110; });
    EXPECT_EQ(spread.metrics.lostPackets, 150u);
    EXPECT_EQ(bursty.metrics.lostPackets, 150u);
    EXPECT_LT(bursty.listeningR, spread.listeningR);
    EXPECT_LT(bursty.listeningMos, spread.listeningMos);
    EXPECT_GT(bursty.metrics.burstRatio, spread.metrics.burstRatio);
    EXPECT_GT(bursty.metrics.bursts, 0u);
    EXPECT_EQ(bursty.metrics.burstLossRate, 100 * 256); // every burst is all loss
}

TEST_F(VoiceStream, LongerRunsAtEqualLossNeverRaiseR) {
    int previous = 1000;
    for (int run : {1, 2, 3, 5, 8, 15, 30}) {
        // 120 lost of 3000, in runs of `run`, evenly placed.
        const int runs = 120 / run;
        const int period = 3000 / runs;
        // Mid-period, so that the stream neither starts nor ends with a loss.
        const Scores s = LossyStream(3000, [&](int i) {
            return i % period >= period / 2 && i % period < period / 2 + run && i / period < runs;
        });
        EXPECT_LE(s.listeningR, previous) << "run " << run;
        previous = s.listeningR;
    }
}

TEST_F(VoiceStream, RoundTripDelayLowersOnlyTheConversationalScore) {
    const Scores near = CleanStream(0, 20, 500, 0);
    int previous = 1000;
    for (uint16_t roundTrip : {0, 64, 200, 400, 800, 1600}) {
        const Scores s = CleanStream(0, 20, 500, roundTrip);
        EXPECT_EQ(s.listeningR, near.listeningR) << roundTrip;
        EXPECT_EQ(s.listeningMos, near.listeningMos) << roundTrip;
        EXPECT_LE(s.conversationalR, previous) << roundTrip;
        previous = s.conversationalR;
    }
    EXPECT_LT(previous, near.conversationalR - 20);
}

TEST_F(VoiceStream, DeeperJitterBufferLowersOnlyTheConversationalScore) {
    int previous = 1000;
    int listening = -1;
    for (uint16_t delay : {0, 20, 60, 120, 240, 400}) {
        const uint32_t stream = CreateStream(8, testkit::FixedBuffer(delay, 0));
        PacketClock c;
        for (int i = 0; i < 500; ++i) {
            VQmonSAVoiceStreamPacketRcv(stream, c.arrivalUs, c.sequence, c.timestamp, 2, 0);
            c.Next();
        }
        const Scores s = Finish(stream);
        EXPECT_EQ(s.packets.jbAvgDelay, delay);
        EXPECT_LE(s.conversationalR, previous) << delay;
        if (listening >= 0) {
            EXPECT_EQ(s.listeningR, listening) << delay;
        }
        listening = s.listeningR;
        previous = s.conversationalR;
    }
    EXPECT_LT(previous, 70);
}

TEST_F(VoiceStream, KnownLossIsCountedAndRated) {
    // 10 % evenly spread: Ppl 10, Ie,eff = 95 * 10 / (10 + 25.1) = 27.07 for G.711.
    const Scores s = LossyStream(1000, [](int i) { return i % 10 == 5; });
    EXPECT_EQ(s.metrics.lostPackets, 100u);
    EXPECT_EQ(s.metrics.goodPackets, 900u);
    EXPECT_EQ(s.metrics.expectedPackets, 1000u);
    EXPECT_EQ(s.metrics.lossRate, 10 * 256);
    EXPECT_EQ(s.listeningR, 66); // 93.21 - 27.07
    EXPECT_EQ(s.packets.lostPackets, 100u);
}

// Anomalies that real streams show: every packet must be taken without an error, and a
// stream that loses nothing must still rate as clean.
struct Anomaly {
    const char* name;
    // Feeds 600 packets of a 20 ms G.711 stream through `send`.
    std::function<void(const std::function<void(uint32_t, uint16_t, uint32_t, uint8_t)>&)> feed;
};

void Regular(const std::function<void(uint32_t, uint16_t, uint32_t, uint8_t)>& send,
             PacketClock clock, int count, int skipFrom = -1, int skipTo = -1) {
    for (int i = 0; i < count; ++i) {
        if (i < skipFrom || i >= skipTo) {
            send(clock.arrivalUs, clock.sequence, clock.timestamp, 0);
        }
        clock.Next();
    }
}

const Anomaly kAnomalies[] = {
    {"duplicates",
     [](const auto& send) {
         PacketClock c;
         for (int i = 0; i < 600; ++i) {
             send(c.arrivalUs, c.sequence, c.timestamp, 0);
             if (i % 7 == 0) {
                 send(c.arrivalUs + 300, c.sequence, c.timestamp, 0);
             }
             c.Next();
         }
     }},
    {"reordering",
     [](const auto& send) {
         PacketClock c;
         for (int i = 0; i < 600; i += 2) {
             PacketClock next = c;
             next.Next();
             // The later packet arrives first, both within a few ms.
             send(c.arrivalUs, next.sequence, next.timestamp, 0);
             send(c.arrivalUs + 2000, c.sequence, c.timestamp, 0);
             c.Next();
             c.Next();
         }
     }},
    {"sequence wrap",
     [](const auto& send) {
         PacketClock c;
         c.sequence = 65535 - 300;
         Regular(send, c, 600);
     }},
    {"arrival offset wrap",
     [](const auto& send) {
         PacketClock c;
         c.arrivalUs = 0xFFFFFFFFu - 20'000 * 300;
         Regular(send, c, 600);
     }},
    {"timestamp wrap",
     [](const auto& send) {
         PacketClock c;
         c.timestamp = 0xFFFFFFFFu - 160 * 300;
         Regular(send, c, 600);
     }},
    {"timestamp jump",
     [](const auto& send) {
         PacketClock c;
         for (int i = 0; i < 600; ++i) {
             send(c.arrivalUs, c.sequence, c.timestamp, i == 300 ? VQMON_PKT_MARKER : 0);
             c.Next();
             if (i == 299) {
                 c.timestamp += 0x12345678;
             }
         }
     }},
    {"sequence restart",
     [](const auto& send) {
         PacketClock c;
         for (int i = 0; i < 600; ++i) {
             send(c.arrivalUs, c.sequence, c.timestamp, 0);
             c.Next();
             if (i == 299) {
                 c.sequence += 20000;
             }
         }
     }},
    {"DTMF events",
     [](const auto& send) {
         PacketClock c;
         for (int i = 0; i < 600; ++i) {
             // Packets 200-249 are one telephone event: its start timestamp throughout.
             const bool event = i >= 200 && i < 250;
             send(c.arrivalUs, c.sequence, event ? 0x5000 : c.timestamp,
                  event ? VQMON_PKT_DTMF_EVENT : 0);
             c.Next();
         }
     }},
    {"comfort noise and silence",
     [](const auto& send) {
         PacketClock c;
         for (int i = 0; i < 600; ++i) {
             if (i >= 300 && i < 400 && i % 8 != 0) {
                 // Silence: the sender sends a descriptor every 160 ms and no sequence numbers
                 // are spent in between.
                 c.arrivalUs += 20'000;
                 c.timestamp += 160;
                 continue;
             }
             const uint8_t flags = (i >= 300 && i < 400) ? VQMON_PKT_AMR_SID
                                   : i == 400            ? VQMON_PKT_MARKER
                                                         : 0;
             send(c.arrivalUs, c.sequence, c.timestamp, flags);
             c.Next();
         }
     }},
    {"marker on every packet",
     [](const auto& send) {
         PacketClock c;
         for (int i = 0; i < 600; ++i) {
             send(c.arrivalUs, c.sequence, c.timestamp, VQMON_PKT_MARKER);
             c.Next();
         }
     }},
    {"arrival time going back",
     [](const auto& send) {
         PacketClock c;
         for (int i = 0; i < 600; ++i) {
             send(i == 100 ? c.arrivalUs - 30'000 : c.arrivalUs, c.sequence, c.timestamp, 0);
             c.Next();
         }
     }},
    {"stray packet far away",
     [](const auto& send) {
         PacketClock c;
         for (int i = 0; i < 600; ++i) {
             send(c.arrivalUs, c.sequence, c.timestamp, 0);
             if (i == 100) {
                 send(c.arrivalUs, static_cast<uint16_t>(c.sequence + 30000), 7, 0);
             }
             c.Next();
         }
     }},
};

TEST_F(VoiceStream, NormalAnomaliesNeverFailAndLeaveACleanStreamClean) {
    for (const auto& anomaly : kAnomalies) {
        const uint32_t stream = CreateStream(0);
        ASSERT_NE(stream, 0u);
        int packets = 0;
        anomaly.feed([&](uint32_t arrival, uint16_t sequence, uint32_t timestamp, uint8_t flags) {
            ++packets;
            EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, arrival, sequence, timestamp, 40, flags),
                      VQMON_OK)
                << anomaly.name << " packet " << packets;
            if (packets % 97 == 0) {
                uint32_t status = 7;
                EXPECT_EQ(VQmonSAVoiceStreamUpdateMetrics(stream, &status), VQMON_OK);
                EXPECT_EQ(status, 1u);
            }
        });
        const Scores s = Finish(stream);
        EXPECT_EQ(s.metrics.lostPackets, 0u) << anomaly.name;
        EXPECT_LE(s.metrics.discardedPackets, 1u) << anomaly.name;
        EXPECT_GE(s.listeningR, 92) << anomaly.name;
        EXPECT_EQ(VQmonSAVoiceStreamDestroy(stream), VQMON_OK);
    }
}

TEST_F(VoiceStream, DuplicatesAndReorderingAreCounted) {
    const uint32_t stream = CreateStream(0);
    PacketClock c;
    const uint16_t first = c.sequence;
    auto send = [&](int index, uint32_t arrival) {
        EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, arrival, static_cast<uint16_t>(first + index),
                                              c.timestamp + 160 * index, 40, 0),
                  VQMON_OK);
    };
    for (int i = 0; i < 10; ++i) {
        send(i, c.arrivalUs + 20'000 * i);
    }
    send(5, c.arrivalUs + 200'000);  // copy of an on-time packet
    send(12, c.arrivalUs + 240'000); // 10 and 11 are late
    send(10, c.arrivalUs + 241'000);
    send(11, c.arrivalUs + 242'000);
    const Scores s = Finish(stream);
    EXPECT_EQ(s.metrics.duplicatePackets, 1u);
    EXPECT_EQ(s.metrics.outOfOrderPackets, 2u);
    EXPECT_EQ(s.metrics.lostPackets, 0u);
    EXPECT_EQ(s.metrics.expectedPackets, 13u);
    EXPECT_EQ(s.metrics.receivedPackets, 14u);
}

TEST_F(VoiceStream, LostPacketThatTurnsUpLateBecomesDiscarded) {
    const uint32_t stream = CreateStream(0);
    PacketClock c;
    PacketClock missing;
    for (int i = 0; i < 200; ++i) {
        if (i == 1) {
            missing = c;
        } else {
            VQmonSAVoiceStreamPacketRcv(stream, c.arrivalUs, c.sequence, c.timestamp, 40, 0);
        }
        c.Next();
    }
    // Long after it was given up.
    EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, c.arrivalUs, missing.sequence, missing.timestamp,
                                          40, 0),
              VQMON_OK);
    const Scores s = Finish(stream);
    EXPECT_EQ(s.metrics.lostPackets, 0u);
    EXPECT_EQ(s.metrics.discardedPackets, 1u);
    EXPECT_EQ(s.packets.latePackets, 1u);
    EXPECT_EQ(s.metrics.expectedPackets, 200u);
}

TEST_F(VoiceStream, FirstPacketsOutOfOrderAndPacketsFromBeforeTheStart) {
    const uint32_t stream = CreateStream(0);
    PacketClock c;
    PacketClock first = c;
    c.Next();
    PacketClock second = c;
    c.Next();
    // The second packet comes first; the first 2 ms later.
    VQmonSAVoiceStreamPacketRcv(stream, second.arrivalUs, second.sequence, second.timestamp, 40, 0);
    VQmonSAVoiceStreamPacketRcv(stream, second.arrivalUs + 2000, first.sequence, first.timestamp,
                                40, 0);
    for (int i = 0; i < 200; ++i) {
        VQmonSAVoiceStreamPacketRcv(stream, c.arrivalUs, c.sequence, c.timestamp, 40, 0);
        c.Next();
    }
    // A packet from before the first one, once the start is decided.
    EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, c.arrivalUs,
                                          static_cast<uint16_t>(first.sequence - 1),
                                          first.timestamp - 160, 40, 0),
              VQMON_OK);
    const Scores s = Finish(stream);
    EXPECT_EQ(s.metrics.expectedPackets, 202u);
    EXPECT_EQ(s.metrics.goodPackets, 202u);
    EXPECT_EQ(s.metrics.lostPackets, 0u);
    EXPECT_EQ(s.metrics.discardedPackets, 0u);
    EXPECT_EQ(s.metrics.strayPackets, 1u);
}

TEST_F(VoiceStream, FixedBufferDiscardsLateAndEarlyPackets) {
    // 40 ms fixed buffer that holds 4 packets (80 ms).
    const uint32_t stream = CreateStream(0, testkit::FixedBuffer(40, 4));
    PacketClock c;
    for (int i = 0; i < 400; ++i) {
        uint32_t arrival = c.arrivalUs;
        if (i % 50 == 25) {
            arrival += 60'000; // 20 ms past its playout time
        }
        if (i % 50 == 40) {
            arrival -= 60'000; // waits 100 ms for a buffer of 80 ms
        }
        EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, arrival, c.sequence, c.timestamp, 40, 0),
                  VQMON_OK);
        c.Next();
    }
    const Scores s = Finish(stream);
    EXPECT_EQ(s.packets.latePackets, 8u);
    EXPECT_EQ(s.packets.earlyPackets, 8u);
    EXPECT_EQ(s.metrics.discardedPackets, 16u);
    EXPECT_EQ(s.metrics.lostPackets, 0u);
    EXPECT_EQ(s.packets.jitterBufferMode, VQMON_JB_FIXED);
    EXPECT_EQ(s.packets.jbCurrentDelay, 40);
    EXPECT_LT(s.listeningR, 93);
}

TEST_F(VoiceStream, AdaptiveBufferGrowsWithJitterWithinItsBounds) {
    const uint32_t stream = CreateStream(0, testkit::AdaptiveBuffer(10, 60, 120));
    PacketClock c;
    std::mt19937 generator(7);
    std::uniform_int_distribution<uint32_t> jitter(0, 40'000);
    for (int i = 0; i < 3000; ++i) {
        VQmonSAVoiceStreamPacketRcv(stream, c.arrivalUs + jitter(generator), c.sequence,
                                    c.timestamp, 40, 0);
        c.Next();
    }
    const Scores s = Finish(stream);
    EXPECT_GE(s.packets.jbMinDelay, 10);
    EXPECT_LE(s.packets.jbMaxDelay, 120);
    EXPECT_GT(s.packets.jbAvgDelay, 20);
    EXPECT_GT(s.packets.jitter, 5);
    EXPECT_LT(s.metrics.discardedPackets, 60u); // under 2 %
    EXPECT_EQ(s.packets.jitterBufferMode, VQMON_JB_ADAPTIVE);
}

TEST_F(VoiceStream, G107ParametersRoundTripAndRejectOutOfRangeValues) {
    const uint32_t stream = CreateStream(0, testkit::AdaptiveBuffer(), 500);
    VQmonG107Options options{};
    VQmonG107Params params{};
    ASSERT_EQ(VQmonSAVoiceStreamGetLocalG107Params(stream, &options, &params), VQMON_OK);
    EXPECT_EQ(params.roundTripDelay, 500);
    EXPECT_EQ(params.sendLoudness, 8);
    EXPECT_EQ(params.receiveLoudness, 2);
    EXPECT_EQ(params.sidetoneMasking, 15);
    EXPECT_EQ(params.talkerEchoLoss, 65);
    EXPECT_EQ(options.weightedEchoPathLoss, 110);
    EXPECT_EQ(options.quantizingUnits, 1);

    VQmonG107Params bad = params;
    bad.sidetoneMasking = 40;
    EXPECT_EQ(VQmonSAVoiceStreamSetLocalG107Params(stream, &options, &bad), VQMON_ERR_BAD_ARGUMENT);
    VQmonG107Options badOptions = options;
    badOptions.quantizingUnits = 0;
    params.roundTripDelay = 30;
    EXPECT_EQ(VQmonSAVoiceStreamSetLocalG107Params(stream, &badOptions, &params),
              VQMON_ERR_BAD_ARGUMENT);
    ASSERT_EQ(VQmonSAVoiceStreamGetLocalG107Params(stream, &options, &params), VQMON_OK);
    EXPECT_EQ(params.roundTripDelay, 500); // neither block was taken
    EXPECT_EQ(VQmonSAVoiceStreamSetLocalG107Params(stream, nullptr, &params),
              VQMON_ERR_NULL_ARGUMENT);
}

TEST_F(VoiceStream, HandlesOutliveNothing) {
    const uint32_t stream = CreateStream(0);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(VQmonSAVoiceStreamCount(), 1u);
    EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, 0, 1, 160, 40, 0), VQMON_OK);
    EXPECT_EQ(VQmonSAVoiceStreamTerminate(stream, 0), VQMON_OK);
    EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, 20'000, 2, 320, 40, 0),
              VQMON_ERR_STREAM_TERMINATED);
    VQmonStreamMetrics metrics{};
    EXPECT_EQ(VQmonSAVoiceStreamGetPropertiesEx(stream, &metrics, nullptr, nullptr, nullptr,
                                                nullptr, nullptr, nullptr),
              VQMON_OK);
    EXPECT_EQ(metrics.state, 2u);
    EXPECT_EQ(metrics.receivedPackets, 1u);
    EXPECT_EQ(VQmonSAVoiceStreamDestroy(stream), VQMON_OK);
    EXPECT_EQ(VQmonSAVoiceStreamDestroy(stream), VQMON_ERR_BAD_HANDLE);
    EXPECT_EQ(VQmonSAVoiceStreamCount(), 0u);

    // The slot is taken again, under a new handle; the old one still names nothing.
    const uint32_t next = CreateStream(0);
    ASSERT_NE(next, 0u);
    EXPECT_NE(next, stream);
    EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, 0, 1, 160, 40, 0), VQMON_ERR_BAD_HANDLE);
    EXPECT_EQ(VQmonSAVoiceStreamUpdateMetrics(stream, nullptr), VQMON_ERR_BAD_HANDLE);
    for (uint32_t garbage : {0u, 1u, 0xFFFFFFFFu, next + 1, next ^ 0x80000000u}) {
        EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(garbage, 0, 1, 160, 40, 0), VQMON_ERR_BAD_HANDLE)
            << garbage;
    }
}

TEST_F(VoiceStream, ItsPacketStateIsNamedOnlyWhileItExists) {
    const uint32_t stream = CreateStream(0);
    ASSERT_NE(stream, 0u);
    const void* start = nullptr;
    uint32_t bytes = 0;
    VQmonSAVoiceStreamLines(stream, &start, &bytes);
    EXPECT_NE(start, nullptr);
    EXPECT_GT(bytes, 0u);
    EXPECT_EQ(VQmonSAVoiceStreamDestroy(stream), VQMON_OK);
    for (uint32_t handle : {stream, 0u, 0xFFFFFFFFu}) {
        VQmonSAVoiceStreamLines(handle, &start, &bytes);
        EXPECT_EQ(start, nullptr) << handle;
        EXPECT_EQ(bytes, 0u) << handle;
    }
}

TEST_F(VoiceStream, NoPacketsMeansNoScores) {
    const uint32_t stream = CreateStream(0);
    const Scores s = Finish(stream);
    EXPECT_EQ(s.listeningR, 0);
    EXPECT_EQ(s.metrics.listeningMos, 0);
    EXPECT_EQ(s.metrics.receivedPackets, 0u);
}

// The codec block tells what the stream was created with, from its first update on; before
// it, every block is zero.
TEST_F(VoiceStream, CodecBlockFromTheFirstUpdateOn) {
    struct Case {
        int32_t codec;
        uint16_t frameUs;
        uint16_t lookaheadUs;
        int16_t ieX100;
        uint16_t bplX100;
    };
    for (const Case& c : {Case{0, 10000, 0, 0, 2510}, Case{4, 30000, 7500, 1500, 1610},
                          Case{6, 2500, 625, 700, 1000}}) {
        SCOPED_TRACE(c.codec);
        const uint32_t stream = CreateStream(c.codec);
        ASSERT_NE(stream, 0u);
        VQmonCodecProperties codec{};
        codec.codec = -1;
        ASSERT_EQ(VQmonSAVoiceStreamGetPropertiesEx(stream, nullptr, nullptr, &codec, nullptr,
                                                    nullptr, nullptr, nullptr),
                  VQMON_OK);
        const VQmonCodecProperties zero{};
        EXPECT_EQ(std::memcmp(&codec, &zero, sizeof codec), 0);

        EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, 1000, 7, 160, 1, 0), VQMON_OK);
        uint32_t status = 0;
        ASSERT_EQ(VQmonSAVoiceStreamUpdateMetrics(stream, &status), VQMON_OK);
        for (int pass = 0; pass < 2; ++pass) {
            codec = {};
            ASSERT_EQ(VQmonSAVoiceStreamGetPropertiesEx(stream, nullptr, nullptr, &codec, nullptr,
                                                        nullptr, nullptr, nullptr),
                      VQMON_OK);
            EXPECT_EQ(codec.codec, c.codec);
            EXPECT_EQ(codec.clockRate, 8000u);
            EXPECT_EQ(codec.frameUs, c.frameUs);
            EXPECT_EQ(codec.lookaheadUs, c.lookaheadUs);
            EXPECT_EQ(codec.wideband, 0);
            EXPECT_EQ(codec.regionCode, 2);
            EXPECT_EQ(codec.ieX100, c.ieX100);
            EXPECT_EQ(codec.bplX100, c.bplX100);
            EXPECT_EQ(codec.reserved, 0);
            EXPECT_EQ(codec.ssrc, 0x11223344u);
            // The same after the stream ends.
            EXPECT_EQ(VQmonSAVoiceStreamTerminate(stream, 0), VQMON_OK);
        }
        EXPECT_EQ(VQmonSAVoiceStreamDestroy(stream), VQMON_OK);
    }
}

// An ended stream's figures are those of its end, whenever and however often they are asked
// for: an update, or G.107 parameters set after the end, change nothing in them.
TEST_F(VoiceStream, FiguresOfTheEndStayWhateverComesAfter) {
    enum class After { Nothing, Update, SetRoundTrip, SetBeforeEnd };
    const auto figures = [](After after) {
        const uint32_t stream = CreateStream(0);
        EXPECT_NE(stream, 0u);
        PacketClock clock;
        for (int i = 0; i < 300; ++i) {
            // Some loss, so that the end's decision of the open positions shows.
            if (i % 17 != 3 && i < 290)
                VQmonSAVoiceStreamPacketRcv(stream, clock.arrivalUs, clock.sequence,
                                            clock.timestamp, 2, 0);
            clock.Next();
        }
        VQmonG107Options options{};
        VQmonG107Params params{};
        EXPECT_EQ(VQmonSAVoiceStreamGetLocalG107Params(stream, &options, &params), VQMON_OK);
        params.roundTripDelay = 900;
        if (after == After::SetBeforeEnd) {
            EXPECT_EQ(VQmonSAVoiceStreamSetLocalG107Params(stream, &options, &params), VQMON_OK);
        }
        EXPECT_EQ(VQmonSAVoiceStreamTerminate(stream, 0), VQMON_OK);
        uint32_t status = 7;
        if (after == After::Update) {
            EXPECT_EQ(VQmonSAVoiceStreamUpdateMetrics(stream, &status), VQMON_OK);
            EXPECT_EQ(status, 1u); // the packets since the last update
        }
        if (after == After::SetRoundTrip) {
            EXPECT_EQ(VQmonSAVoiceStreamSetLocalG107Params(stream, &options, &params), VQMON_OK);
        }
        std::vector<uint8_t> bytes;
        for (int read = 0; read < 2; ++read) {
            VQmonStreamMetrics metrics{};
            VQmonPacketMetrics packets{};
            VQmonCodecProperties codec{};
            VQmonBurstMetrics bursts{};
            VQmonDelayMetrics delays{};
            VQmonJitterMetrics jitter{};
            VQmonEModelTerms terms{};
            EXPECT_EQ(VQmonSAVoiceStreamGetPropertiesEx(stream, &metrics, &packets, &codec, &bursts,
                                                        &delays, &jitter, &terms),
                      VQMON_OK);
            EXPECT_EQ(metrics.state, 2u);
            EXPECT_EQ(metrics.receivedPackets + metrics.lostPackets, 290u);
            bytes.clear();
            const auto add = [&bytes](const auto& block) {
                const auto* p = reinterpret_cast<const uint8_t*>(&block);
                bytes.insert(bytes.end(), p, p + sizeof block);
            };
            add(metrics);
            add(packets);
            add(codec);
            add(bursts);
            add(delays);
            add(jitter);
            add(terms);
        }
        EXPECT_EQ(VQmonSAVoiceStreamDestroy(stream), VQMON_OK);
        return bytes;
    };
    const std::vector<uint8_t> atTheEnd = figures(After::Nothing);
    EXPECT_EQ(figures(After::Update), atTheEnd);
    EXPECT_EQ(figures(After::SetRoundTrip), atTheEnd);
    // A round trip set before the end does reach the figures.
    EXPECT_NE(figures(After::SetBeforeEnd), atTheEnd);
}

// An update brings the figures up to date with every packet and G.107 parameter since the
// last; one with nothing new gives the same figures again.
TEST_F(VoiceStream, UpdatesFollowPacketsAndParameters) {
    const uint32_t stream = CreateStream(0);
    ASSERT_NE(stream, 0u);
    PacketClock clock;
    const auto receive = [&](int count) {
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, clock.arrivalUs, clock.sequence,
                                                  clock.timestamp, 2, 0),
                      VQMON_OK);
            clock.Next();
            clock.Next(); // every other packet lost
        }
    };
    const auto update = [&] {
        uint32_t status = 0;
        EXPECT_EQ(VQmonSAVoiceStreamUpdateMetrics(stream, &status), VQMON_OK);
        VQmonStreamMetrics metrics{};
        EXPECT_EQ(VQmonSAVoiceStreamGetPropertiesEx(stream, &metrics, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr),
                  VQMON_OK);
        return metrics;
    };
    receive(200);
    const VQmonStreamMetrics first = update();
    EXPECT_EQ(first.receivedPackets, 200u);
    const VQmonStreamMetrics again = update();
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);

    VQmonG107Options options{};
    VQmonG107Params params{};
    ASSERT_EQ(VQmonSAVoiceStreamGetLocalG107Params(stream, &options, &params), VQMON_OK);
    params.roundTripDelay = 1200;
    ASSERT_EQ(VQmonSAVoiceStreamSetLocalG107Params(stream, &options, &params), VQMON_OK);
    const VQmonStreamMetrics farther = update();
    EXPECT_EQ(farther.roundTripDelay, 1200);
    EXPECT_LT(farther.conversationalR, first.conversationalR);
    EXPECT_EQ(farther.receivedPackets, 200u);

    receive(1);
    const VQmonStreamMetrics more = update();
    EXPECT_EQ(more.receivedPackets, 201u);
    EXPECT_EQ(VQmonSAVoiceStreamDestroy(stream), VQMON_OK);
}

TEST(VoiceQualityLibrary, CallsBeforeInitialisationFail) {
    EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(0x00100001, 0, 1, 160, 40, 0), VQMON_ERR_NOT_INITIALISED);
    EXPECT_EQ(VQmonSACleanup(), VQMON_ERR_NOT_INITIALISED);
    EXPECT_EQ(testkit::CreateStream(0), 0u);
    VQmonInitParams params{};
    params.regionCode = 7;
    EXPECT_EQ(VQmonSAInitializeEx(1'000'000, 0, &params), VQMON_ERR_BAD_ARGUMENT);
    EXPECT_EQ(VQmonSAInitializeEx(1'000'000, 0, nullptr), VQMON_ERR_NULL_ARGUMENT);
    params.regionCode = 0;
    params.maxStreams = 2;
    ASSERT_EQ(VQmonSAInitializeEx(1'000'000, 0, &params), VQMON_OK);
    EXPECT_EQ(VQmonSAInitializeEx(1'000'000, 0, &params), VQMON_ERR_ALREADY_INITIALISED);
    const uint32_t a = testkit::CreateStream(0);
    const uint32_t b = testkit::CreateStream(8);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_EQ(testkit::CreateStream(0), 0u); // full
    EXPECT_EQ(VQmonSAVoiceStreamDestroy(a), VQMON_OK);
    EXPECT_NE(testkit::CreateStream(0), 0u);
    EXPECT_EQ(VQmonSACleanup(), VQMON_OK);
    EXPECT_EQ(VQmonSAVoiceStreamCount(), 0u);
    EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(b, 0, 1, 160, 40, 0), VQMON_ERR_NOT_INITIALISED);

    // After a new start, handles of the streams that clean-up destroyed name nothing.
    ASSERT_EQ(VQmonSAInitializeEx(1'000'000, 0, &params), VQMON_OK);
    const uint32_t fresh = testkit::CreateStream(0);
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(b, 0, 1, 160, 40, 0), VQMON_ERR_BAD_HANDLE);
    EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(fresh, 0, 1, 160, 40, 0), VQMON_OK);
    EXPECT_EQ(VQmonSACleanup(), VQMON_OK);
}

TEST(VoiceQualityLibrary, ArrivalUnitsOtherThanMicroseconds) {
    VQmonInitParams params{};
    ASSERT_EQ(VQmonSAInitializeEx(1000, 0, &params), VQMON_OK); // milliseconds
    const uint32_t stream = testkit::CreateStream(0);
    PacketClock c;
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(
            VQmonSAVoiceStreamPacketRcv(stream, c.arrivalUs / 1000, c.sequence, c.timestamp, 40, 0),
            VQMON_OK);
        c.Next();
    }
    const Scores s = Finish(stream);
    EXPECT_EQ(s.metrics.discardedPackets, 0u);
    EXPECT_EQ(s.listeningR, 93);
    EXPECT_NEAR(s.metrics.durationMs, 499 * 20, 1);
    VQmonSACleanup();
}

} // namespace
