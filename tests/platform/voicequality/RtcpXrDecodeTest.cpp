#include "VoiceTestKit.h"
#include "platform/voicequality/VQmon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The body of a VoIP-metrics block (RFC 3611 section 4.7) after its header and SSRC.
const std::vector<uint8_t> kBody = {
    0x0A,       // loss rate 10/256
    0x05,       // discard rate
    0x40,       // burst density 64/256
    0x02,       // gap density
    0x00, 0x78, // burst duration 120 ms
    0x13, 0x88, // gap duration 5000 ms
    0x00, 0x96, // round trip delay 150 ms
    0x00, 0x3C, // end system delay 60 ms
    0xEC,       // signal level -20 dBm0
    0xB5,       // noise level -75 dBm0
    0x7F,       // residual echo return loss unavailable
    0x10,       // Gmin 16
    0x52,       // R factor 82
    0x7F,       // external R factor unavailable
    0x26,       // MOS-LQ 3.8
    0x25,       // MOS-CQ 3.7
    0xB6,       // receiver configuration: PLC 2, adaptive 3, rate 6
    0x00,       // reserved
    0x00, 0x28, // jitter buffer nominal 40 ms
    0x00, 0x78, // maximum 120 ms
    0x01, 0x2C, // absolute maximum 300 ms
};

TEST(RtcpXrDecode, KnownBlockDecodesFieldByField) {
    VQmonXRVoIPMetrics out{};
    ASSERT_EQ(VQmonUtilRTCPXRReportDecode(0, kBody.size(), kBody.data(), &out), VQMON_OK);
    EXPECT_EQ(out.lossRate, 10);
    EXPECT_EQ(out.discardRate, 5);
    EXPECT_EQ(out.burstDensity, 64);
    EXPECT_EQ(out.gapDensity, 2);
    EXPECT_EQ(out.burstDuration, 120);
    EXPECT_EQ(out.gapDuration, 5000);
    EXPECT_EQ(out.roundTripDelay, 150);
    EXPECT_EQ(out.endSystemDelay, 60);
    EXPECT_EQ(out.signalLevel, -20);
    EXPECT_EQ(out.noiseLevel, -75);
    EXPECT_EQ(out.residualEchoReturnLoss, 127);
    EXPECT_EQ(out.gmin, 16);
    EXPECT_EQ(out.rFactor, 82);
    EXPECT_EQ(out.externalRFactor, 127);
    EXPECT_EQ(out.mosLq, 38);
    EXPECT_EQ(out.mosCq, 37);
    EXPECT_EQ(out.receiverConfig >> 6, 2);
    EXPECT_EQ((out.receiverConfig >> 4) & 3, 3);
    EXPECT_EQ(out.receiverConfig & 15, 6);
    EXPECT_EQ(out.jbNominal, 40);
    EXPECT_EQ(out.jbMaximum, 120);
    EXPECT_EQ(out.jbAbsoluteMaximum, 300);

    // The 28 bytes as callers read them: one-byte fields in place, 16-bit fields in the
    // machine's byte order.
    uint8_t raw[28];
    std::memcpy(raw, &out, sizeof raw);
    EXPECT_EQ(raw[2], 0x40);
    EXPECT_EQ(raw[16], 82);
    EXPECT_EQ(raw[18], 38);
    uint16_t burstDuration = 0;
    std::memcpy(&burstDuration, raw + 4, 2);
    EXPECT_EQ(burstDuration, 120);
}

TEST(RtcpXrDecode, ShortBodiesAreRefusedAndLeaveTheOutputAlone) {
    for (size_t length = 0; length < kBody.size(); ++length) {
        VQmonXRVoIPMetrics out{};
        std::memset(&out, 0xA5, sizeof out);
        EXPECT_EQ(VQmonUtilRTCPXRReportDecode(0, static_cast<uint32_t>(length), kBody.data(), &out),
                  VQMON_ERR_TOO_SHORT)
            << length;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&out);
        for (size_t i = 0; i < sizeof out; ++i) {
            ASSERT_EQ(bytes[i], 0xA5) << length;
        }
    }
}

TEST(RtcpXrDecode, LongerBodiesDecodeTheirFirst28Bytes) {
    std::vector<uint8_t> longer = kBody;
    longer.resize(40, 0xFF);
    VQmonXRVoIPMetrics out{};
    ASSERT_EQ(VQmonUtilRTCPXRReportDecode(0, longer.size(), longer.data(), &out), VQMON_OK);
    EXPECT_EQ(out.jbAbsoluteMaximum, 300);
}

TEST(RtcpXrDecode, NullArgumentsAreErrors) {
    VQmonXRVoIPMetrics out{};
    EXPECT_EQ(VQmonUtilRTCPXRReportDecode(0, kBody.size(), kBody.data(), nullptr),
              VQMON_ERR_NULL_ARGUMENT);
    EXPECT_EQ(VQmonUtilRTCPXRReportDecode(0, 28, nullptr, &out), VQMON_ERR_NULL_ARGUMENT);
}

class RtcpXrDecodeForStream : public testkit::VoiceQualityTest {};

TEST_F(RtcpXrDecodeForStream, NamesAnExistingStream) {
    const uint32_t stream = testkit::CreateStream(0);
    ASSERT_NE(stream, 0u);
    VQmonXRVoIPMetrics out{};
    EXPECT_EQ(VQmonUtilRTCPXRReportDecode(stream, kBody.size(), kBody.data(), &out), VQMON_OK);
    EXPECT_EQ(VQmonSAVoiceStreamDestroy(stream), VQMON_OK);
    EXPECT_EQ(VQmonUtilRTCPXRReportDecode(stream, kBody.size(), kBody.data(), &out),
              VQMON_ERR_BAD_HANDLE);
}

} // namespace
