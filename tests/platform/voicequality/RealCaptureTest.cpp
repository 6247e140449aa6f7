#include "tests/kit/CaptureReader.h"
#include "VoiceTestKit.h"
#include "platform/voicequality/VQmon.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using testkit::UdpDatagram;

std::vector<UdpDatagram> Capture(const std::string& name) {
    const auto path = testkit::SharedTestData(name);
    if (!std::filesystem::exists(path)) {
        return {};
    }
    return testkit::ReadUdpDatagrams(path);
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// The VoIP-metrics blocks of every RTCP XR packet in a capture, decoded, by frame.
std::map<uint64_t, VQmonXRVoIPMetrics> DecodeXrBlocks(const std::vector<UdpDatagram>& capture) {
    std::map<uint64_t, VQmonXRVoIPMetrics> blocks;
    for (const auto& d : capture) {
        const auto& p = d.payload;
        size_t at = 0;
        while (p.size() - at >= 4 && (p[at] >> 6) == 2) {
            const size_t length = ((size_t{p[at + 2]} << 8 | p[at + 3]) + 1) * 4;
            if (length > p.size() - at) {
                break;
            }
            if (p[at + 1] == 207) {
                for (size_t block = at + 8; block + 4 <= at + length;) {
                    const size_t blockLength = ((size_t{p[block + 2]} << 8 | p[block + 3]) + 1) * 4;
                    if (block + blockLength > at + length) {
                        break;
                    }
                    if (p[block] == 7 && blockLength >= 8) {
                        VQmonXRVoIPMetrics out{};
                        EXPECT_EQ(
                            VQmonUtilRTCPXRReportDecode(0, static_cast<uint32_t>(blockLength - 8),
                                                        &p[block + 8], &out),
                            VQMON_OK)
                            << "frame " << d.frame;
                        blocks[d.frame] = out;
                    }
                    block += blockLength;
                }
            }
            at += length;
        }
    }
    return blocks;
}

TEST(RealCapture, RtcpXrVoIPMetricsMatchTshark) {
    const auto capture = Capture("wiki__Prueba2.pcap");
    if (capture.empty()) {
        GTEST_SKIP() << "shared capture wiki__Prueba2.pcap not found";
    }
    const auto blocks = DecodeXrBlocks(capture);
    ASSERT_TRUE(blocks.count(2213));
    ASSERT_TRUE(blocks.count(2282));
    // tshark's figures (oracles/wiki__Prueba2.pcap.txt).
    const auto& a = blocks.at(2213);
    EXPECT_EQ(a.gapDuration, 2000);
    EXPECT_EQ(a.signalLevel, 127);
    EXPECT_EQ(a.gmin, 16);
    EXPECT_EQ(a.rFactor, 92);
    EXPECT_EQ(a.externalRFactor, 127);
    EXPECT_EQ(a.mosLq, 41);
    EXPECT_EQ(a.mosCq, 41);
    EXPECT_EQ(a.receiverConfig, 0xF0); // concealment 3, adaptive 3, rate 0
    EXPECT_EQ(a.jbNominal, 3);
    EXPECT_EQ(a.jbMaximum, 40);
    EXPECT_EQ(a.jbAbsoluteMaximum, 80);
    const auto& b = blocks.at(2282);
    EXPECT_EQ(b.gapDuration, 2560);
    EXPECT_EQ(b.endSystemDelay, 65);
    EXPECT_EQ(b.signalLevel, 87);
    EXPECT_EQ(b.noiseLevel, 85);
    EXPECT_EQ(b.residualEchoReturnLoss, 127);
    EXPECT_EQ(b.rFactor, 127);
    EXPECT_EQ(b.receiverConfig & 0x0F, 10);
    EXPECT_EQ(b.jbNominal, 20);
    EXPECT_EQ(b.jbMaximum, 200);
    EXPECT_EQ(b.jbAbsoluteMaximum, 500);
}

class RealCaptureStreams : public testkit::VoiceQualityTest {};

struct StreamResult {
    int packets = 0;
    VQmonStreamMetrics metrics{};
    VQmonPacketMetrics packets_{};
};

// Feeds the RTP stream of one SSRC as the probe does; `dtmfPayloadType` marks telephone events.
StreamResult Feed(const std::vector<UdpDatagram>& capture, uint32_t ssrc, int32_t codec,
                  int dtmfPayloadType) {
    StreamResult result;
    const uint32_t stream = testkit::CreateStream(codec);
    EXPECT_NE(stream, 0u);
    uint64_t firstUs = 0;
    for (const auto& d : capture) {
        const auto& p = d.payload;
        // RTP of that SSRC; RTCP (packet types 200-207) is left out.
        if (p.size() < 12 || (p[0] >> 6) != 2 || (p[1] >= 200 && p[1] <= 207) ||
            Be32(p, 8) != ssrc) {
            continue;
        }
        if (result.packets++ == 0) {
            firstUs = d.timeUs;
        }
        const int payloadType = p[1] & 0x7F;
        uint8_t flags = (p[1] & 0x80) ? VQMON_PKT_MARKER : 0;
        if (payloadType == dtmfPayloadType) {
            flags |= VQMON_PKT_DTMF_EVENT;
        }
        const auto arrival = static_cast<uint32_t>(d.timeUs - firstUs);
        const auto sequence = static_cast<uint16_t>(p[2] << 8 | p[3]);
        EXPECT_EQ(VQmonSAVoiceStreamPacketRcv(stream, arrival, sequence, Be32(p, 4),
                                              static_cast<uint8_t>((p.size() - 12) / 8 * 2), flags),
                  VQMON_OK)
            << "frame " << d.frame;
    }
    EXPECT_EQ(VQmonSAVoiceStreamTerminate(stream, 0), VQMON_OK);
    EXPECT_EQ(VQmonSAVoiceStreamGetPropertiesEx(stream, &result.metrics, &result.packets_, nullptr,
                                                nullptr, nullptr, nullptr, nullptr),
              VQMON_OK);
    return result;
}

TEST_F(RealCaptureStreams, CountsMatchTsharkOnRecordedCalls) {
    const auto dtmf = Capture("wiki__SIP_DTMF2.cap.pcap");
    const auto g711 = Capture("wiki__sip-rtp-g711.pcap");
    if (dtmf.empty() || g711.empty()) {
        GTEST_SKIP() << "shared captures not found";
    }
    // G.711 A-law with RFC 2833 events (payload type 96): 666 packets, none lost.
    const auto withEvents = Feed(dtmf, 0x5711BF84, 21, 96);
    EXPECT_EQ(withEvents.packets, 666);
    EXPECT_EQ(withEvents.metrics.receivedPackets, 666u);
    EXPECT_EQ(withEvents.metrics.lostPackets, 0u);
    EXPECT_GT(withEvents.packets_.dtmfPackets, 0u);
    // The other direction: 665 packets, 2 lost (tshark: expected - received).
    const auto lossy = Feed(dtmf, 0x9A7B5382, 21, 96);
    EXPECT_EQ(lossy.packets, 665);
    EXPECT_EQ(lossy.metrics.lostPackets, 2u);
    EXPECT_EQ(lossy.metrics.expectedPackets, 667u);
    EXPECT_GE(lossy.metrics.listeningR, 80);
    // A clean PCMU leg of SIPp's call: 425 packets, jitter near 0.
    const auto clean = Feed(g711, 0x343DA99B, 0, -1);
    EXPECT_EQ(clean.packets, 425);
    EXPECT_EQ(clean.metrics.goodPackets, 425u);
    EXPECT_EQ(clean.metrics.lostPackets, 0u);
    EXPECT_EQ(clean.metrics.listeningR, 93);
    EXPECT_EQ(clean.metrics.conversationalR, 92);
}

} // namespace
