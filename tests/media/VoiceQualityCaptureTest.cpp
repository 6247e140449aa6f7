#include "media/AudioQOS.h"
#include "media/RTCP_XR.h"
#include "tests/kit/CaptureReader.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<testkit::UdpDatagram> Capture(const std::string& name) {
    const auto path = testkit::SharedTestData(name);
    return std::filesystem::exists(path) ? testkit::ReadUdpDatagrams(path)
                                         : std::vector<testkit::UdpDatagram>();
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// The clean PCMU stream of the capture (tshark: 425 packets, none lost, jitter about 0) rates
// close to the best a G.711 stream can reach.
TEST(VoiceQualityCapture, CleanG711StreamRatesNearItsBest) {
    const auto capture = Capture("wiki__sip-rtp-g711.pcap");
    if (capture.empty())
        GTEST_SKIP() << "shared capture wiki__sip-rtp-g711.pcap not found";
    ASSERT_TRUE(StartVoiceQuality());
    CAudioQOS qos;
    ASSERT_EQ(qos.CreateStream("10.0.2.15", 27942, "10.0.2.20", 6000, 0x343DA99B, 0, 0, 0), 1);
    CClock_Time first;
    bool started = false;
    for (const auto& d : capture) {
        const auto& p = d.payload;
        if (p.size() < 12 || (p[0] >> 6) != 2 || Be32(p, 8) != 0x343DA99B)
            continue;
        CClock_Time time;
        time.SetTime(static_cast<int64_t>(d.timeUs));
        if (!started) {
            first = time;
            started = true;
        }
        // 8 bytes make one G.711 frame; the library counts the stream's frames twice over.
        const auto frames = static_cast<int64_t>((p.size() - 12) / 8 * 2);
        EXPECT_EQ(qos.AudioPacketReceived(nullptr, CAudioQOS::ArrivalOffset(time, first),
                                          static_cast<uint16_t>((p[2] << 8) | p[3]), Be32(p, 4),
                                          CAudioQOS::FrameCount(frames), time,
                                          (p[1] & 0x80) != 0 ? VQMON_PKT_MARKER : 0),
                  1);
    }
    EXPECT_EQ(qos.GetPacketCount(), 425u);
    VQmonStreamMetrics metrics{};
    ASSERT_TRUE(qos.GetQOSInfo(metrics));
    EXPECT_GE(metrics.listeningR, 90);
    EXPECT_LE(metrics.listeningR, 93);
    EXPECT_EQ(metrics.lostPackets, 0u);
    EXPECT_GT(qos.ListeningMOS().GetLast(), 4.0);
}

// The VoIP-metrics block of frame 2213 decodes to tshark's figures.
TEST(VoiceQualityCapture, RealExtendedReportDecodes) {
    const auto capture = Capture("wiki__Prueba2.pcap");
    if (capture.empty())
        GTEST_SKIP() << "shared capture wiki__Prueba2.pcap not found";
    const testkit::UdpDatagram* frame = nullptr;
    for (const auto& d : capture) {
        if (d.frame == 2213)
            frame = &d;
    }
    ASSERT_NE(frame, nullptr);
    const auto& p = frame->payload;
    // Walk the compound to the XR packet's first block; it must be a VoIP-metrics block.
    size_t at = 0;
    while (at + 4 <= p.size() && p[at + 1] != 207)
        at += ((size_t{p[at + 2]} << 8 | p[at + 3]) + 1) * 4;
    ASSERT_LE(at + 16, p.size());
    const size_t block = at + 8;
    ASSERT_EQ(p[block], 7);
    const size_t blockLength = ((size_t{p[block + 2]} << 8 | p[block + 3]) + 1) * 4;
    ASSERT_LE(block + blockLength, p.size());
    CRTCP_XR xr;
    CClock_Time time;
    time.SetTime(static_cast<int64_t>(frame->timeUs));
    ASSERT_EQ(xr.XRPacketReceived(0, blockLength - 8, &p[block + 8], time, Be32(p, at + 4),
                                  Be32(p, block + 4)),
              1);
    VQmonXRVoIPMetrics report{};
    ASSERT_TRUE(xr.GetReport(report));
    EXPECT_EQ(report.gapDuration, 2000);
    EXPECT_EQ(report.gmin, 16);
    EXPECT_EQ(report.rFactor, 92);
    EXPECT_EQ(report.externalRFactor, 127);
    EXPECT_EQ(report.mosLq, 41);
    EXPECT_EQ(report.receiverConfig, 0xF0);
}

} // namespace
