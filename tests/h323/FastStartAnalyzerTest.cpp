// fastStart elements (encoded OpenLogicalChannels) as a Setup proposes and a reply accepts them:
// the channel records of the direction and the media keys of the side that receives.
#include "h323/FastStartAnalyzer.h"

#include "tests/h323/H323AnalyzerFixture.h"
#include "tests/platform/asn1/TestEncoder.h"

#include "asn1gen/H245.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;

TV Address(std::vector<uint8_t> network, int port) {
    return Choose(
        "unicastAddress",
        Choose("iPAddress",
               TV().Set("network", TV::Octets(std::move(network))).Set("tsapIdentifier", port)));
}

TV Parameters(int rtpPort, int rtcpPort, std::vector<uint8_t> network) {
    return TV()
        .Set("sessionID", 1)
        .Set("mediaChannel", Address(network, rtpPort))
        .Set("mediaControlChannel", Address(network, rtcpPort));
}

// An audio (G.711 mu-law) or video (H.261) channel with forward and reverse parameters.
h323test::Bytes Olc(bool video, TV forward, TV reverse) {
    const TV dataType = video ? Choose("videoData", Choose("h261VideoCapability"))
                              : Choose("audioData", Choose("g711Ulaw64k", 20));
    TV olc = TV().Set("forwardLogicalChannelNumber", 1)
                 .Set("forwardLogicalChannelParameters",
                      TV().Set("dataType", dataType)
                          .Set("multiplexParameters",
                               Choose("h2250LogicalChannelParameters", std::move(forward))));
    olc.Set("reverseLogicalChannelParameters",
            TV().Set("dataType", dataType)
                .Set("multiplexParameters",
                     Choose("h2250LogicalChannelParameters", std::move(reverse))));
    return TestEncoder::Encode(asn1::h245::OpenLogicalChannel::kType, olc);
}

class FastStartAnalyzerTest : public H323AnalyzerFixture {
protected:
    int Analyze(const h323test::Bytes& element, CAPO& flow, bool fromSetup) {
        CPacket packet;
        return FastStartAnalyzer(call->H225Record(flow), element.data(), element.size(), flow,
                                 packet, *call, fromSetup);
    }
    std::shared_ptr<CH323Call> call = std::make_shared<CH323Call>();
};

TEST_F(FastStartAnalyzerTest, ASetupAnnouncesItsReverseChannelAReplyItsForwardOne) {
    // The caller proposes: it sends to 10.0.0.9 (forward) and receives on 10.0.0.5 (reverse).
    EXPECT_EQ(Analyze(Olc(false, Parameters(5000, 5001, {10, 0, 0, 9}),
                          Parameters(4000, 4001, {10, 0, 0, 5})),
                      *caller, true),
              0);
    const CH225_Information& setup = call->H225Record(*caller);
    ASSERT_EQ(setup.forwardFastStart.size(), 1u);
    ASSERT_EQ(setup.reverseFastStart.size(), 1u);
    EXPECT_EQ(setup.reverseFastStart[0]->mediaAddress, "10.0.0.5");
    EXPECT_EQ(setup.reverseFastStart[0]->dataType, 4);
    EXPECT_EQ(call->GetRTPMediaKeys(), std::vector<std::string>{"10.0.0.5:4000"});
    EXPECT_EQ(call->GetRTCPMediaKeys(), std::vector<std::string>{"10.0.0.5:4001"});
    EXPECT_EQ(call->FindRTPDescriptor("10.0.0.5", 4000)->GetMediaType(), 4);
    EXPECT_EQ(call->media[CSipCall::CALLER_AUDIO].port, 4000);

    // The callee accepts a video channel: it receives on its forward parameters' addresses.
    EXPECT_EQ(Analyze(Olc(true, Parameters(6000, 6001, {10, 0, 0, 9}),
                          Parameters(7000, 7001, {10, 0, 0, 5})),
                      *callee, false),
              0);
    EXPECT_EQ(call->FindRTPDescriptor("10.0.0.9", 6000)->GetMediaType(), 1);
    EXPECT_EQ(call->media[CSipCall::CALLEE_VIDEO].address, "10.0.0.9");
    EXPECT_EQ(call->media[CSipCall::CALLEE_VIDEO].port, 6000);
    EXPECT_EQ(H323Statistics().protocolFaults.load(), 0) << log.Text();
}

TEST_F(FastStartAnalyzerTest, AnEvenRtcpPortWarnsAndIsStillRegistered) {
    EXPECT_EQ(Analyze(Olc(false, Parameters(5004, 5004, {10, 0, 0, 9}),
                          Parameters(4000, 4001, {10, 0, 0, 5})),
                      *callee, false),
              0);
    EXPECT_EQ(log.Occurrences("An Incorrect RTCP Port Number Was Specified In The Open Logical "
                              "Channel Message. It Should Be An Odd Number."),
              1);
    EXPECT_EQ(call->GetRTCPMediaKeys(), std::vector<std::string>{"10.0.0.9:5004"});
    // With the report switch off, nothing is reported.
    DefaultPacketParameters.Set(CPacketParameters::kFastStartReports, 0);
    Analyze(
        Olc(false, Parameters(5006, 5006, {10, 0, 0, 9}), Parameters(4000, 4001, {10, 0, 0, 5})),
        *callee, false);
    DefaultPacketParameters.Set(CPacketParameters::kFastStartReports, 1);
    EXPECT_EQ(log.Occurrences("It Should Be An Odd Number."), 1);
}

TEST_F(FastStartAnalyzerTest, AnElementThatIsNoChannelIsRefused) {
    const h323test::Bytes garbage = h323test::Hex("ffffffffff");
    EXPECT_NE(Analyze(garbage, *caller, true), 0);
    EXPECT_EQ(call->GetRTPKeyCount(), 0u);
    EXPECT_TRUE(call->H225Record(*caller).forwardFastStart.empty());
}

} // namespace
