#include "calls/QualityRollup.h"
#include "media/AudioQOS.h"
#include "media/RTP_Media_Channel.h"
#include "media/StreamMeasurements.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

// The analyzer feeds a stream's voice-quality object through FeedVoiceQuality; readers, the
// RTCP side and older callers through AudioPacketReceived. Both must leave the same figures.
namespace {

constexpr int64_t kFirst = int64_t{1700000000} * 1000000;

struct Packet {
    int64_t time;
    uint16_t sequence;
    uint32_t timestamp;
    bool marker;
    bool dtmf;
};

// A G.711 stream with what a real one has: a talk spurt, a loss, a late and an early packet, a
// packet out of order, a copy, a DTMF event and a jump of the media clock.
std::vector<Packet> Traffic() {
    std::vector<Packet> packets;
    uint32_t timestamp = 0;
    int64_t time = kFirst;
    for (uint16_t i = 0; i < 400; ++i) {
        const auto sequence = static_cast<uint16_t>(65400 + i); // wraps on the way
        int64_t jitter = (i % 7) * 900;
        if (i == 120)
            jitter = 180000; // late
        if (i == 200)
            jitter = -15000; // early against its neighbours
        if (i == 300)
            timestamp += 8000 * 5; // the sender's clock jumps
        packets.push_back({time + jitter, sequence, timestamp, i == 0 || i == 250, false});
        timestamp += 160;
        time += 20000;
    }
    packets.erase(packets.begin() + 60);               // lost
    std::swap(packets[80], packets[81]);               // out of order
    packets.insert(packets.begin() + 90, packets[89]); // a copy
    packets[150].dtmf = true;
    return packets;
}

RtpPacketFacts Facts(const Packet& packet) {
    RtpPacketFacts facts;
    facts.time.SetTime(packet.time);
    facts.sequence = packet.sequence;
    facts.timestamp = packet.timestamp;
    facts.marker = packet.marker;
    facts.dtmf = packet.dtmf;
    facts.framing.codec = 0;
    facts.framing.frames = 160;
    return facts;
}

uint8_t Flags(const Packet& packet) {
    return static_cast<uint8_t>((packet.marker ? VQMON_PKT_MARKER : 0) |
                                (packet.dtmf ? VQMON_PKT_DTMF_EVENT : 0));
}

std::shared_ptr<CRTP_Audio_Media_Channel> G711Channel() {
    auto channel = std::make_shared<CRTP_Audio_Media_Channel>();
    channel->firstPacketTime = kFirst;
    EXPECT_EQ(
        channel->voiceQuality.CreateStream("10.0.0.1", 4000, "10.0.0.2", 5000, 0x1234, 0, 0, 0), 1);
    return channel;
}

class VoiceQualityFeed : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartVoiceQuality()); }
};

TEST_F(VoiceQualityFeed, FeedingTheStreamGivesTheFiguresOfEachPacketHandedOver) {
    auto fed = G711Channel();
    auto handed = G711Channel();
    for (const Packet& packet : Traffic()) {
        FeedVoiceQuality(*fed, Facts(packet));
        CClock_Time time;
        time.SetTime(packet.time);
        CClock_Time first;
        first.SetTime(kFirst);
        handed->voiceQuality.AudioPacketReceived(
            handed.get(), CAudioQOS::ArrivalOffset(time, first), packet.sequence, packet.timestamp,
            CAudioQOS::FrameCount(VoiceQualityFrames(0, 160)), time, Flags(packet));
    }
    EXPECT_EQ(fed->voiceQuality.GetPacketCount(), handed->voiceQuality.GetPacketCount());
    VQmonStreamMetrics fedMetrics{};
    VQmonStreamMetrics handedMetrics{};
    ASSERT_TRUE(fed->voiceQuality.GetQOSInfo(fedMetrics));
    ASSERT_TRUE(handed->voiceQuality.GetQOSInfo(handedMetrics));
    EXPECT_EQ(std::memcmp(&fedMetrics, &handedMetrics, sizeof fedMetrics), 0);
    VQmonPacketMetrics fedBlock{};
    VQmonPacketMetrics handedBlock{};
    ASSERT_TRUE(fed->voiceQuality.GetVoiceQualityBlock(fedBlock));
    ASSERT_TRUE(handed->voiceQuality.GetVoiceQualityBlock(handedBlock));
    EXPECT_EQ(std::memcmp(&fedBlock, &handedBlock, sizeof fedBlock), 0);
    // The traffic reached every part of the rating.
    EXPECT_GT(fedBlock.lostPackets, 0u);
    EXPECT_GT(fedBlock.duplicatePackets, 0u);
    EXPECT_GT(fedBlock.outOfOrderPackets, 0u);
    EXPECT_GT(fedBlock.dtmfPackets, 0u);
    EXPECT_GT(fedBlock.discardedPackets, 0u);
    EXPECT_EQ(fed->voiceQuality.ListeningRFactor().GetLastSampleTime().GetTime(),
              handed->voiceQuality.ListeningRFactor().GetLastSampleTime().GetTime());
}

TEST_F(VoiceQualityFeed, AStoppedOrPausedStreamIsNotFed) {
    auto channel = G711Channel();
    const std::vector<Packet> packets = Traffic();
    for (int i = 0; i < 10; ++i)
        FeedVoiceQuality(*channel, Facts(packets[i]));
    ASSERT_EQ(channel->voiceQuality.GetPacketCount(), 10u);
    channel->paused = 1;
    FeedVoiceQuality(*channel, Facts(packets[10]));
    EXPECT_EQ(channel->voiceQuality.GetPacketCount(), 10u);
    channel->paused = 0;
    channel->Set_Stop(1);
    FeedVoiceQuality(*channel, Facts(packets[10]));
    EXPECT_EQ(channel->voiceQuality.GetPacketCount(), 10u);
    EXPECT_FALSE(channel->voiceQuality.HasError());
}

TEST_F(VoiceQualityFeed, ARefusedPacketIsLoggedOnceAndEndsTheFeed) {
    testkit::ScopedLogCapture log;
    auto channel = G711Channel();
    const std::vector<Packet> packets = Traffic();
    for (int i = 0; i < 10; ++i)
        FeedVoiceQuality(*channel, Facts(packets[i]));
    ASSERT_EQ(VQmonSAVoiceStreamTerminate(channel->voiceQuality.GetStreamHandle(), 0), 0);
    FeedVoiceQuality(*channel, Facts(packets[10]));
    FeedVoiceQuality(*channel, Facts(packets[11]));
    EXPECT_TRUE(channel->voiceQuality.HasError());
    EXPECT_EQ(channel->voiceQuality.GetPacketCount(), 10u);
    EXPECT_EQ(log.Count("AudioQOS:AudioPacketReceived -  Unable to add packet to the QOS "
                        "metrics. SSRC =       4660"),
              1);
}

TEST_F(VoiceQualityFeed, AStreamWhoseLockIsHeldIsFedOnceItIsFree) {
    auto channel = G711Channel();
    const std::vector<Packet> packets = Traffic();
    FeedVoiceQuality(*channel, Facts(packets[0]));
    // A reader holds the lock: the feed waits for it rather than dropping the packet.
    ASSERT_TRUE(channel->voiceQuality.TryLock());
    std::thread feeder([&] { FeedVoiceQuality(*channel, Facts(packets[1])); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(channel->voiceQuality.Unlock(), 1);
    feeder.join();
    EXPECT_EQ(channel->voiceQuality.GetPacketCount(), 2u);
}

} // namespace
