#include "platform/voicequality/CodecTable.h"
#include "platform/voicequality/VQmon.h"
#include "platform/voicequality/VoiceStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Every block of figures a stream tells, compared byte for byte: none has padding.
struct Figures {
    VQmonStreamMetrics metrics{};
    VQmonPacketMetrics packets{};
    VQmonCodecProperties codec{};
    VQmonBurstMetrics bursts{};
    VQmonDelayMetrics delays{};
    VQmonJitterMetrics jitter{};
    VQmonEModelTerms terms{};
    uint32_t status = 0;
};
static_assert(std::has_unique_object_representations_v<VQmonStreamMetrics>);
static_assert(std::has_unique_object_representations_v<VQmonPacketMetrics>);
static_assert(std::has_unique_object_representations_v<VQmonCodecProperties>);
static_assert(std::has_unique_object_representations_v<VQmonBurstMetrics>);
static_assert(std::has_unique_object_representations_v<VQmonDelayMetrics>);
static_assert(std::has_unique_object_representations_v<VQmonJitterMetrics>);
static_assert(std::has_unique_object_representations_v<VQmonEModelTerms>);

Figures Take(vqmon::VoiceStream& stream) {
    Figures f;
    stream.Update(&f.status);
    stream.CopyProperties(&f.metrics, &f.packets, &f.codec, &f.bursts, &f.delays, &f.jitter,
                          &f.terms);
    return f;
}

bool Same(const Figures& a, const Figures& b) {
    return std::memcmp(&a.metrics, &b.metrics, sizeof a.metrics) == 0 &&
           std::memcmp(&a.packets, &b.packets, sizeof a.packets) == 0 &&
           std::memcmp(&a.codec, &b.codec, sizeof a.codec) == 0 &&
           std::memcmp(&a.bursts, &b.bursts, sizeof a.bursts) == 0 &&
           std::memcmp(&a.delays, &b.delays, sizeof a.delays) == 0 &&
           std::memcmp(&a.jitter, &b.jitter, sizeof a.jitter) == 0 &&
           std::memcmp(&a.terms, &b.terms, sizeof a.terms) == 0 && a.status == b.status;
}

struct Packet {
    uint32_t arrival;
    uint16_t sequence;
    uint32_t timestamp;
    uint8_t frames;
    uint8_t flags;
};

// A stream's packets as a network and a sender spoil them: mostly in order, with losses,
// late and early packets, copies, reordering, telephone events, silence descriptors, talk
// spurts, jumps of the media clock and of the numbering, and the wrap of both counters.
std::vector<Packet> Spoilt(uint32_t seed, int count, uint32_t ticksPerPacket,
                           uint32_t arrivalPerPacket) {
    std::mt19937 random(seed);
    auto chance = [&](int percent) { return static_cast<int>(random() % 1000) < percent * 10; };
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };

    std::vector<Packet> sent;
    uint16_t sequence = static_cast<uint16_t>(65'000 + below(400));
    uint32_t timestamp = 0xFFFF'0000u + below(1000);
    uint32_t arrival = 0xFFF0'0000u;
    for (int i = 0; i < count; ++i) {
        uint8_t flags = 0;
        if (chance(2)) {
            flags |= VQMON_PKT_MARKER;
        }
        if (chance(1)) {
            flags |= VQMON_PKT_DTMF_EVENT;
        }
        if (chance(1)) {
            flags |= VQMON_PKT_AMR_SID;
        }
        // Network delay: mostly small, sometimes a spike far beyond any buffer.
        uint32_t delay = below(3000);
        if (chance(3)) {
            delay += 50'000 + below(400'000);
        }
        sent.push_back(
            {arrival + delay, sequence, timestamp, static_cast<uint8_t>(below(4)), flags});
        ++sequence;
        timestamp += ticksPerPacket;
        arrival += arrivalPerPacket;
        if (chance(1)) {
            timestamp += below(1'000'000) * ticksPerPacket; // a silence or a restart
        }
        if (chance(1)) {
            sequence = static_cast<uint16_t>(sequence + 3'001 + below(30'000)); // renumbered
        }
        if (chance(1)) {
            sequence = static_cast<uint16_t>(sequence + below(80)); // lost on the way
        }
        if (chance(1)) {
            arrival -= below(4) * arrivalPerPacket; // the capture's clock steps back
        }
    }

    std::vector<Packet> received;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (chance(3)) {
            continue; // lost
        }
        received.push_back(sent[i]);
        if (chance(2)) {
            received.push_back(sent[i]); // a copy
        }
        if (chance(2) && i >= 1) {
            // One from well back: a late arrival of a packet that counted as lost, or a copy.
            received.push_back(
                sent[i - 1 - below(static_cast<uint32_t>(std::min<size_t>(i, 900)))]);
        }
    }
    for (size_t i = 1; i < received.size(); ++i) {
        if (chance(3)) {
            std::swap(received[i - 1], received[i]);
        }
    }
    return received;
}

// One stream takes every packet by the way for the next in sequence where it can; the other
// takes every packet by the general way. After each packet their figures must be the same.
void Compare(const vqmon::CodecInfo& codec, const VQmonJitterBufferDesc& buffer,
             uint32_t arrivalUnits, const std::vector<Packet>& packets, const std::string& what) {
    VQmonEndpointDesc endpoint{};
    endpoint.ssrc = 0x01020304;
    vqmon::VoiceStream shortcut(codec, endpoint, buffer, 2, arrivalUnits);
    vqmon::VoiceStream general(codec, endpoint, buffer, 2, arrivalUnits);
    for (size_t i = 0; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        ASSERT_EQ(shortcut.Receive(p.arrival, p.sequence, p.timestamp, p.frames, p.flags),
                  general.ReceiveAnyOrder(p.arrival, p.sequence, p.timestamp, p.frames, p.flags))
            << what << ", packet " << i;
        // Figures now and then, as the probe asks: taking them changes nothing either way.
        if (i % 7 == 0 || i + 1 == packets.size()) {
            ASSERT_TRUE(Same(Take(shortcut), Take(general))) << what << ", packet " << i;
        }
    }
    shortcut.Terminate();
    general.Terminate();
    EXPECT_EQ(shortcut.Receive(1, 2, 3, 1, 0), VQMON_ERR_STREAM_TERMINATED);
    EXPECT_EQ(general.ReceiveAnyOrder(1, 2, 3, 1, 0), VQMON_ERR_STREAM_TERMINATED);
    const Figures end = Take(shortcut);
    EXPECT_TRUE(Same(end, Take(general))) << what;
    // The spoilt streams did lose, discard, copy and reorder, and timed most packets.
    EXPECT_GT(end.metrics.lostPackets, 0u) << what;
    EXPECT_GT(end.packets.duplicatePackets, 0u) << what;
    EXPECT_GT(end.packets.outOfOrderPackets, 0u) << what;
    EXPECT_GT(end.packets.latePackets, 0u) << what;
    EXPECT_GT(end.metrics.goodPackets, end.metrics.receivedPackets / 2) << what;
}

VQmonJitterBufferDesc Buffer(uint32_t mode, uint16_t min, uint16_t nominal, uint16_t max) {
    VQmonJitterBufferDesc desc{};
    desc.mode = mode;
    desc.minDelay = min;
    desc.nominalDelay = nominal;
    desc.maxDelay = max;
    return desc;
}

TEST(ReceiveOrder, NextInSequenceGivesTheFiguresOfTheGeneralWay) {
    const vqmon::CodecInfo& g711 = *vqmon::FindCodec(0);
    // A clock whose tick is no whole number of microseconds, and one beyond the 8 kHz table.
    vqmon::CodecInfo wide = g711;
    wide.clockRate = 44'100;
    const VQmonJitterBufferDesc buffers[] = {
        Buffer(VQMON_JB_ADAPTIVE, 10, 60, 240),
        Buffer(VQMON_JB_ADAPTIVE, 300, 20, 5), // contradicting settings, put in order
        Buffer(VQMON_JB_FIXED, 0, 60, 4),      // a capacity of packets: early discards
        Buffer(VQMON_JB_FIXED, 0, 40, 0),      // unbounded
    };
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (const VQmonJitterBufferDesc& buffer : buffers) {
            const std::string what = "seed " + std::to_string(seed) + ", mode " +
                                     std::to_string(buffer.mode) + "/" +
                                     std::to_string(buffer.maxDelay);
            Compare(g711, buffer, 1'000'000, Spoilt(seed, 3000, 160, 20'000), what + ", 8 kHz");
            Compare(wide, buffer, 1'000'000, Spoilt(seed, 3000, 882, 20'000), what + ", 44.1 kHz");
            // Arrival offsets in units of 1/90,000 s.
            Compare(g711, buffer, 90'000, Spoilt(seed, 3000, 160, 1'800), what + ", 90 kHz");
        }
    }
}

TEST(ReceiveOrder, StreamsInOrderTakeTheShortcutToTheSameFigures) {
    // Clean and lightly lossy streams, where nearly every packet goes the short way.
    const vqmon::CodecInfo& g729 = *vqmon::FindCodec(8);
    std::mt19937 random(7);
    std::vector<Packet> packets;
    uint16_t sequence = 65'530;
    uint32_t timestamp = 4'000'000'000u;
    uint32_t arrival = 4'294'000'000u;
    for (int i = 0; i < 20'000; ++i) {
        if (random() % 100 != 0) {
            packets.push_back({static_cast<uint32_t>(arrival + random() % 15'000), sequence,
                               timestamp, 2,
                               static_cast<uint8_t>(i % 500 == 0 ? VQMON_PKT_MARKER : 0)});
        }
        ++sequence;
        timestamp += 160;
        arrival += 20'000;
    }
    VQmonEndpointDesc endpoint{};
    vqmon::VoiceStream shortcut(g729, endpoint, Buffer(VQMON_JB_ADAPTIVE, 20, 40, 200), 2,
                                1'000'000);
    vqmon::VoiceStream general(g729, endpoint, Buffer(VQMON_JB_ADAPTIVE, 20, 40, 200), 2,
                               1'000'000);
    for (size_t i = 0; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        ASSERT_EQ(shortcut.Receive(p.arrival, p.sequence, p.timestamp, p.frames, p.flags),
                  VQMON_OK);
        ASSERT_EQ(general.ReceiveAnyOrder(p.arrival, p.sequence, p.timestamp, p.frames, p.flags),
                  VQMON_OK);
        if (i % 97 == 0) {
            ASSERT_TRUE(Same(Take(shortcut), Take(general))) << "packet " << i;
        }
    }
    const Figures end = Take(shortcut);
    EXPECT_TRUE(Same(end, Take(general)));
    EXPECT_EQ(end.metrics.receivedPackets, packets.size());
    EXPECT_GT(end.metrics.lostPackets, 100u);
    EXPECT_EQ(end.packets.framesReceived, 2 * packets.size());
    EXPECT_EQ(end.packets.talkSpurts, 40u);
}

// A step forward of more than the window of positions (1,024) but within the largest step
// that keeps the numbering (3,000) leaves no room for what was held: the positions held are
// decided lost, received or not, and the positions a window on from those decided lost count
// as lost already, so that a packet for one is a copy.
TEST(ReceiveOrder, AStepOfMoreThanAWindowForgetsWhatWasHeld) {
    VQmonEndpointDesc endpoint{};
    vqmon::VoiceStream stream(*vqmon::FindCodec(0), endpoint,
                              Buffer(VQMON_JB_ADAPTIVE, 10, 60, 240), 2, 1'000'000);
    auto send = [&](uint16_t sequence) {
        const uint32_t n = sequence - 1000u;
        return stream.Receive(n * 20'000, sequence, n * 160, 1, 0);
    };
    for (uint16_t sequence = 1000; sequence < 1010; ++sequence) {
        ASSERT_EQ(send(sequence), VQMON_OK);
    }
    for (uint16_t sequence : {2110, 2100, 2100, 1990, 2111}) {
        ASSERT_EQ(send(sequence), VQMON_OK);
    }
    Figures f = Take(stream);
    EXPECT_EQ(f.packets.receivedPackets, 15u);
    EXPECT_EQ(f.metrics.expectedPackets, 1112u);
    // 1000 to 2046 decided lost, the ten received among them; 1990 came late after all.
    EXPECT_EQ(f.packets.lostPackets, 1047u);
    EXPECT_EQ(f.packets.duplicatePackets, 2u); // 2100, twice
    EXPECT_EQ(f.packets.latePackets, 1u);
    EXPECT_EQ(f.packets.discardedPackets, 1u);
    EXPECT_EQ(f.packets.goodPackets, 12u);
    EXPECT_EQ(f.packets.outOfOrderPackets, 0u);
    stream.Terminate();
    f = Take(stream);
    // 2047 to 2109 decided as the stream ends: lost, 2100 with them.
    EXPECT_EQ(f.packets.lostPackets, 1109u);
    EXPECT_EQ(f.packets.receivedPackets, 15u);
}

} // namespace
