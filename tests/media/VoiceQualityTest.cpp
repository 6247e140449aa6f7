#include "calls/QualityRollup.h"
#include "core/Configuration.h"
#include "media/AudioQOS.h"
#include "media/PerfectVQMon.h"
#include "media/RTCP_XR.h"
#include "media/RTP_Media_Channel.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

class VoiceQuality : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartVoiceQuality()); }
    void TearDown() override {
        Configuration.SetConversationalDelayFactor(32);
        Configuration.SetJitterBufferMode(4);
    }
};

// A clean G.711 stream: `count` packets of 160 samples every 20 ms.
void Feed(CAudioQOS& qos, int count, const CRTP_Media_Channel* channel = nullptr) {
    CClock_Time first;
    first.SetTime(int64_t{1700000000} * 1000000);
    for (int i = 0; i < count; ++i) {
        CClock_Time time;
        time.SetTime(first.GetTime() + int64_t{i} * 20000);
        EXPECT_EQ(qos.AudioPacketReceived(channel, CAudioQOS::ArrivalOffset(time, first),
                                          static_cast<uint16_t>(1000 + i),
                                          static_cast<uint32_t>(160 * i), 2, time,
                                          i == 0 ? VQMON_PKT_MARKER : 0),
                  1);
    }
}

int CreateG711(CAudioQOS& qos, int audioType = 0) {
    return qos.CreateStream("10.0.0.1", 4000, "10.0.0.2", 5000, 0x1234, 0, audioType, 0);
}

TEST(VoiceQualityCodecs, MapCodecTable) {
    const std::pair<int, int> cases[] = {
        {0, 0},    {130, 0},  {3, 16},   {4, 2},    {137, 2},  {8, 21},   {132, 21},
        {9, 37},   {134, 37}, {15, 6},   {18, 8},   {156, 8},  {157, 8},  {131, 68},
        {133, 70}, {135, 38}, {136, 39}, {138, 4},  {139, 24}, {140, 24}, {141, 25},
        {142, 26}, {143, 27}, {145, 58}, {153, 58}, {146, 65}, {147, 64}, {148, 63},
        {149, 62}, {150, 61}, {151, 60}, {152, 59}, {155, 10}, {160, 66}, {161, 66},
        {162, 67}, {2, -1},   {13, -1},  {144, -1}, {154, -1}, {165, -1}, {-1, -1},
    };
    for (const auto& [type, codec] : cases)
        EXPECT_EQ(CAudioQOS::MapCodec(type), codec) << type;
}

TEST(VoiceQualityCodecs, ArrivalOffsetAndFrameCountNeverOverflow) {
    CClock_Time first;
    first.SetTime(int64_t{1700000000} * 1000000);
    CClock_Time later;
    // 72 minutes on: past the 32-bit range of microseconds, the offset wraps as the library
    // expects instead of overflowing a signed value.
    later.SetTime(first.GetTime() + int64_t{72} * 60 * 1000000);
    EXPECT_EQ(CAudioQOS::ArrivalOffset(later, first),
              static_cast<uint32_t>(uint64_t{72} * 60 * 1000000));
    EXPECT_EQ(CAudioQOS::ArrivalOffset(first, first), 0u);
    EXPECT_EQ(CAudioQOS::FrameCount(40), 40);
    EXPECT_EQ(CAudioQOS::FrameCount(255), 255);
    EXPECT_EQ(CAudioQOS::FrameCount(350), 255);
    EXPECT_EQ(CAudioQOS::FrameCount(int64_t{1} << 40), 255);
    EXPECT_EQ(CAudioQOS::FrameCount(-3), 0);
}

TEST_F(VoiceQuality, UnknownAudioTypeCreatesNothing) {
    testkit::ScopedLogCapture log;
    CAudioQOS qos;
    EXPECT_EQ(qos.CreateStream("10.0.0.1", 4000, "10.0.0.2", 5000, 77, 1, 2, 1), 0);
    EXPECT_EQ(log.Count("AudioQOS: Unknown VQMon stream type for 10.0.0.1:4000 to 10.0.0.2:5000 "
                        "on adapter 1 for audio type 2 with SSRC 77 (Rogue)"),
              1);
    EXPECT_FALSE(qos.IsActive());
    VQmonStreamMetrics block;
    std::memset(&block, 0xFF, sizeof block);
    EXPECT_FALSE(qos.GetQOSInfo(block));
    const VQmonStreamMetrics zero{};
    EXPECT_EQ(std::memcmp(&block, &zero, sizeof block), 0);
}

TEST_F(VoiceQuality, CleanStreamIsRatedAndFeedsItsSeries) {
    const int64_t open = GetVoiceQualityStreamCount();
    CAudioQOS qos;
    ASSERT_EQ(CreateG711(qos), 1);
    EXPECT_EQ(CreateG711(qos), 1); // a second create keeps the stream
    EXPECT_EQ(GetVoiceQualityStreamCount(), open + 1);
    VQmonPacketMetrics packets{};
    EXPECT_FALSE(qos.GetVoiceQualityBlock(packets));
    Feed(qos, 200);
    EXPECT_EQ(qos.GetPacketCount(), 200u);
    VQmonStreamMetrics metrics{};
    ASSERT_TRUE(qos.GetQOSInfo(metrics));
    EXPECT_GT(metrics.listeningR, 80);
    EXPECT_GT(metrics.listeningMos, 3 * 256);
    EXPECT_EQ(qos.ListeningRFactor().GetCount(), 1);
    EXPECT_DOUBLE_EQ(qos.ListeningRFactor().GetLast(), metrics.listeningR);
    EXPECT_DOUBLE_EQ(qos.ListeningMOS().GetLast(), metrics.listeningMos / 256.0);
    EXPECT_EQ(qos.ConversationalRFactor().GetCount(), 1);
    EXPECT_EQ(qos.ConversationalMOS().GetCount(), 1);
    EXPECT_TRUE(qos.GetVoiceQualityBlock(packets));
    EXPECT_EQ(packets.receivedPackets, 200u);
    EXPECT_EQ(qos.CloseQOS(), 1);
    EXPECT_EQ(GetVoiceQualityStreamCount(), open);
    EXPECT_EQ(qos.CloseQOS(), 1); // nothing left to close
    // A closed stream answers with its last figures.
    VQmonStreamMetrics after{};
    EXPECT_TRUE(qos.GetQOSInfo(after));
    EXPECT_EQ(after.listeningR, metrics.listeningR);
}

// A datagram that finds the stream's lock held by a reader waits for it and is taken like any
// other: every packet is counted, by the channel and by the library.
TEST_F(VoiceQuality, PacketsWaitForAReaderHoldingTheLock) {
    CAudioQOS qos;
    ASSERT_EQ(CreateG711(qos), 1);
    qos.Lock();
    std::thread feeder([&] { Feed(qos, 50); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    qos.Unlock();
    feeder.join();
    EXPECT_EQ(qos.GetPacketCount(), 50u);
    VQmonStreamMetrics metrics{};
    ASSERT_TRUE(qos.GetQOSInfo(metrics));
    EXPECT_EQ(metrics.receivedPackets, 50u);
    EXPECT_EQ(qos.CloseQOS(), 1);
}

TEST_F(VoiceQuality, RoundTripIsTwiceTheDelayFactor) {
    for (const auto& [factor, roundTrip] : {std::pair{0, 0}, {250, 500}, {32, 64}}) {
        Configuration.SetConversationalDelayFactor(factor);
        CAudioQOS qos;
        ASSERT_EQ(CreateG711(qos, 8), 1);
        VQmonG107Params params{};
        EXPECT_FALSE(qos.GetG107Params(params)); // no packet yet
        Feed(qos, 1);
        ASSERT_TRUE(qos.GetG107Params(params));
        EXPECT_EQ(params.roundTripDelay, roundTrip) << factor;
        qos.SetG107Params(120);
        ASSERT_TRUE(qos.GetG107Params(params));
        EXPECT_EQ(params.roundTripDelay, 120);
    }
}

TEST_F(VoiceQuality, FixedJitterBufferStreamsAreCreated) {
    Configuration.SetJitterBufferMode(1);
    CAudioQOS qos;
    EXPECT_EQ(CreateG711(qos, 18), 1);
    Feed(qos, 10);
    EXPECT_EQ(qos.GetPacketCount(), 10u);
    VQmonStreamMetrics metrics{};
    EXPECT_TRUE(qos.GetQOSInfo(metrics));
    EXPECT_GT(metrics.listeningR, 0);
}

TEST_F(VoiceQuality, OneFailedFeedStopsTheStream) {
    testkit::ScopedLogCapture log;
    CAudioQOS qos;
    ASSERT_EQ(CreateG711(qos), 1);
    Feed(qos, 50);
    VQmonStreamMetrics before{};
    ASSERT_TRUE(qos.GetQOSInfo(before));
    // The library ends the stream behind the wrapper's back: the next packet is refused.
    ASSERT_EQ(VQmonSAVoiceStreamTerminate(qos.GetStreamHandle(), 0), 0);
    CClock_Time time;
    EXPECT_EQ(qos.AudioPacketReceived(nullptr, 1000000, 1050, 8000, 2, time, 0), 0);
    EXPECT_TRUE(qos.HasError());
    EXPECT_EQ(log.Count("AudioQOS:AudioPacketReceived -  Unable to add packet to the QOS "
                        "metrics. SSRC =       4660"),
              1);
    EXPECT_EQ(qos.AudioPacketReceived(nullptr, 1020000, 1051, 8160, 2, time, 0), 0);
    EXPECT_EQ(qos.GetPacketCount(), 50u);
    // The last block comes back without a new query, and no series gets a sample.
    VQmonStreamMetrics after{};
    EXPECT_TRUE(qos.GetQOSInfo(after));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(qos.ListeningRFactor().GetCount(), 1);
}

TEST_F(VoiceQuality, StoppedChannelFeedsNothing) {
    auto channel = std::make_shared<CRTP_Audio_Media_Channel>();
    ASSERT_EQ(CreateG711(channel->voiceQuality), 1);
    Feed(channel->voiceQuality, 5, channel.get());
    channel->Set_Stop(1);
    CClock_Time time;
    EXPECT_EQ(
        channel->voiceQuality.AudioPacketReceived(channel.get(), 200000, 1005, 800, 2, time, 0), 0);
    EXPECT_EQ(channel->voiceQuality.GetPacketCount(), 5u);
    EXPECT_FALSE(channel->voiceQuality.HasError());
}

TEST_F(VoiceQuality, UnavailableEngineLeavesStreamsUnrated) {
    StopVoiceQuality();
    EXPECT_FALSE(IsVoiceQualityAvailable());
    {
        testkit::ScopedLogCapture log;
        CAudioQOS qos;
        EXPECT_EQ(CreateG711(qos), 0);
        EXPECT_EQ(log.Count("AudioQOS: Unable to create VQMon stream for 10.0.0.1: 4000 to "
                            "10.0.0.2: 5000"),
                  1);
        VQmonStreamMetrics metrics{};
        EXPECT_FALSE(qos.GetQOSInfo(metrics));
        CClock_Time time;
        EXPECT_EQ(qos.AudioPacketReceived(nullptr, 0, 1, 0, 2, time, 0), 0);
    }
    EXPECT_TRUE(StartVoiceQuality());
    EXPECT_TRUE(IsVoiceQualityAvailable());
}

std::vector<uint8_t> VoIPBody() {
    // Loss 5, discard 10, burst density 128, gap density 16, burst 120 ms, gap 2000 ms, round
    // trip 150 ms, end system 40 ms, signal -20 dB, noise unavailable, RERL 10, Gmin 16,
    // R 92, external R unavailable, MOS-LQ 4.1, MOS-CQ 4.2, RX config F0, buffer 60/240/300.
    return {0x05, 0x0A, 0x80, 0x10, 0x00, 0x78, 0x07, 0xD0, 0x00, 0x96, 0x00, 0x28, 0xEC, 0x7F,
            0x0A, 0x10, 0x5C, 0x7F, 0x29, 0x2A, 0xF0, 0x00, 0x00, 0x3C, 0x00, 0xF0, 0x01, 0x2C};
}

TEST_F(VoiceQuality, ExtendedReportsAreDecodedWithinTheirLength) {
    testkit::ScopedLogCapture log;
    CRTCP_XR xr;
    VQmonXRVoIPMetrics report{};
    EXPECT_FALSE(xr.GetReport(report));
    const auto body = VoIPBody();
    CClock_Time time;
    time.SetTime(int64_t{5000000});
    ASSERT_EQ(xr.XRPacketReceived(0, body.size(), body.data(), time, 0xAABBCCDD, 0x01020304), 1);
    ASSERT_TRUE(xr.GetReport(report));
    EXPECT_EQ(report.gapDuration, 2000);
    EXPECT_EQ(report.signalLevel, -20);
    EXPECT_EQ(report.rFactor, 92);
    EXPECT_EQ(report.mosLq, 41);
    EXPECT_EQ(xr.GetReportCount(), 1);
    EXPECT_EQ(xr.GetSenderSsrc(), 0xAABBCCDDu);
    EXPECT_EQ(xr.GetSourceSsrc(), 0x01020304u);
    // A body cut short (the block claimed more than it holds) is refused; the last report stays.
    const std::vector<uint8_t> cut(body.begin(), body.begin() + 10);
    EXPECT_EQ(xr.XRPacketReceived(0, cut.size(), cut.data(), time, 1, 2), 0);
    EXPECT_EQ(xr.XRPacketReceived(0, 28, nullptr, time, 1, 2), 0);
    EXPECT_EQ(log.Count("CRTCP_XR:XRPacketReceived - Unable to decode RTCP XR report."), 2);
    ASSERT_TRUE(xr.GetReport(report));
    EXPECT_EQ(report.rFactor, 92);
    EXPECT_EQ(xr.GetReportCount(), 1);
    EXPECT_EQ(xr.GetSenderSsrc(), 0xAABBCCDDu);
}

TEST(PerfectVQMon, BestValuesPerCodec) {
    const struct {
        int codec;
        int payload;
        PerfectQuality values;
    } cases[] = {
        {0, 160, {93, 4.2, 92, 4.18}},   {133, 160, {93, 4.2, 92, 4.18}},
        {3, 33, {94, 4.5, 94, 4.5}},     {159, 100, {94, 4.5, 94, 4.5}},
        {4, 30, {74, 3.61, 73, 3.57}},   {4, 40, {74, 3.61, 73, 3.57}},
        {4, 24, {78, 3.77, 77, 3.73}},   {138, 24, {78, 3.77, 77, 3.73}},
        {9, 160, {94, 3.88, 93, 3.84}},  {135, 0, {90, 3.73, 89, 3.69}},
        {136, 0, {84, 3.53, 83, 3.48}},  {15, 0, {86, 4.04, 85, 4.01}},
        {18, 20, {83, 3.95, 83, 3.91}},  {155, 20, {82, 3.91, 81, 3.88}},
        {156, 20, {83, 3.95, 82, 3.91}}, {157, 20, {82, 3.91, 81, 3.88}},
        {140, 0, {57, 2.82, 56, 2.77}},  {141, 0, {68, 3.35, 67, 3.3}},
        {142, 0, {86, 4.04, 85, 4.01}},  {143, 0, {91, 4.16, 90, 4.14}},
        {144, 0, {88, 4.09, 87, 4.06}},  {154, 0, {88, 4.09, 87, 4.06}},
        {146, 0, {61, 3.02, 60, 2.96}},  {153, 0, {88, 4.09, 87, 4.06}},
        {149, 0, {70, 3.44, 69, 3.39}},  {160, 38, {83, 3.95, 82, 3.91}},
        {160, 50, {81, 3.88, 80, 3.84}}, {161, 50, {81, 3.88, 80, 3.84}},
        {162, 38, {83, 3.95, 82, 3.91}},
    };
    for (const auto& c : cases) {
        PerfectQuality out;
        ASSERT_TRUE(CPerfectVQMon::Lookup(c.codec, c.payload, out)) << c.codec;
        EXPECT_DOUBLE_EQ(out.listeningR, c.values.listeningR) << c.codec;
        EXPECT_DOUBLE_EQ(out.listeningMos, c.values.listeningMos) << c.codec;
        EXPECT_DOUBLE_EQ(out.conversationalR, c.values.conversationalR) << c.codec;
        EXPECT_DOUBLE_EQ(out.conversationalMos, c.values.conversationalMos) << c.codec;
    }
    for (int none : {13, 145, 163, 164, 165, 166, 31, 34, 206, 250, 96, 50}) {
        PerfectQuality out{1, 2, 3, 4};
        EXPECT_FALSE(CPerfectVQMon::Lookup(none, 160, out)) << none;
        EXPECT_DOUBLE_EQ(out.listeningR, 1);
    }
    EXPECT_TRUE(CPerfectVQMon::IsTakenOnce(0));
    EXPECT_TRUE(CPerfectVQMon::IsTakenOnce(131));
    EXPECT_TRUE(CPerfectVQMon::IsTakenOnce(157));
    EXPECT_FALSE(CPerfectVQMon::IsTakenOnce(133));
    EXPECT_FALSE(CPerfectVQMon::IsTakenOnce(4));
    EXPECT_DOUBLE_EQ(CPerfectVQMon::kListening[0], 93);
    EXPECT_DOUBLE_EQ(CPerfectVQMon::kConversational[65], 4.5);
}

} // namespace
