#include "h323/RasDetector.h"

#include "asn1gen/H225.h"
#include "h323/Asn1Setup.h"
#include "tests/platform/asn1/TestEncoder.h"

#include <gtest/gtest.h>

namespace {

using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;
namespace h225 = asn1::h225;

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A disengageRequest of a real capture.
const std::vector<uint8_t> kDisengageRequest = FromHex(
    "3e10541600340037003400610037003400630038003a003200370034003dfd30000048338000050403020100000101"
    "711100004091fb7289f911802a050403020100413e004f00700065006e004800330032003300200047006100740065"
    "006b006500650070006500720020006f006e0020006d0066006f007400740065006b0069006e0100");

const std::vector<uint8_t> kH225Identifier = {0x00, 0x08, 0x91, 0x4A, 0x00, 0x04};

std::vector<uint8_t> Ras(const std::string& alternative, TV body = TV()) {
    return TestEncoder::Encode(h225::RasMessage::kType, Choose(alternative, std::move(body)));
}

RasFlowFields Flow(uint16_t source = 1719, uint16_t dest = 1719) {
    RasFlowFields flow;
    flow.sourcePort = source;
    flow.destPort = dest;
    return flow;
}

class RasDetector : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitASN1Decoders(), 0); }
    RasDetectorOptions options;
};

TEST_F(RasDetector, MessageKinds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        int ras;
    };
    TV goodGrq = TV().Set("protocolIdentifier", TV::Octets(kH225Identifier));
    TV badGrq = TV().Set("protocolIdentifier", TV::Octets({0x00, 0x08, 0x91, 0x4A, 0x01, 0x04}));
    std::vector<uint8_t> longer = kDisengageRequest;
    longer.push_back(0);
    const Case cases[] = {
        {"disengageRequest", kDisengageRequest, 1},
        {"one octet more", longer, 0},
        {"one octet less", {kDisengageRequest.begin(), kDisengageRequest.end() - 1}, 0},
        {"gatekeeperRequest", Ras("gatekeeperRequest", goodGrq), 1},
        {"gatekeeperRequest of another protocol", Ras("gatekeeperRequest", badGrq), 0},
        {"registrationConfirm", Ras("registrationConfirm", goodGrq), 1},
        {"resourcesAvailableIndicate", Ras("resourcesAvailableIndicate", goodGrq), 1},
        {"resourcesAvailableConfirm without H.225.0", Ras("resourcesAvailableConfirm", badGrq), 0},
        {"admissionRequest", Ras("admissionRequest"), 1},
        {"bandwidthRequest", Ras("bandwidthRequest"), 1},
        {"bandwidthConfirm", Ras("bandwidthConfirm"), 0},
        {"bandwidthReject", Ras("bandwidthReject"), 0},
        {"locationConfirm", Ras("locationConfirm"), 1},
        {"nonStandardMessage", Ras("nonStandardMessage"), 0},
        {"unknownMessageResponse", Ras("unknownMessageResponse"), 0},
        {"requestInProgress", Ras("requestInProgress"), 1},
        {"infoRequestNak", Ras("infoRequestNak"), 1},
        {"serviceControlIndication", Ras("serviceControlIndication"), 0},
        {"text", {'H', 'E', 'L', 'L', 'O'}, 0},
    };
    for (const Case& c : cases) {
        RasFlowFields flow = Flow();
        EXPECT_EQ(IsRasFlow(&flow, c.datagram.data(), c.datagram.size(), options), c.ras) << c.name;
        EXPECT_EQ(flow.flowType, c.ras ? RasFlowFields::kTypeRas : RasFlowFields::kTypeUnknown)
            << c.name;
        EXPECT_EQ(flow.consecutiveRas, c.ras ? 1u : 0u) << c.name;
    }
}

TEST_F(RasDetector, CountsAndTrustsAnEstablishedFlow) {
    RasFlowFields flow = Flow();
    for (uint64_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(IsRasFlow(&flow, kDisengageRequest.data(), kDisengageRequest.size(), options), 1);
        EXPECT_EQ(flow.consecutiveRas, n);
    }
    // Above two in a row, the flow stays RAS without a look at the datagram.
    const uint8_t garbage[] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(IsRasFlow(&flow, garbage, sizeof garbage, options), 1);
    EXPECT_EQ(flow.consecutiveRas, 3u);

    RasFlowFields young = Flow();
    young.flowType = RasFlowFields::kTypeRas;
    young.consecutiveRas = 2;
    EXPECT_EQ(IsRasFlow(&young, garbage, sizeof garbage, options), 0);
    EXPECT_EQ(young.consecutiveRas, 0u);
}

TEST_F(RasDetector, KeepAlivesOptionsAndNothing) {
    const uint8_t ping[] = {'P', 'I', 'N', 'G'};
    const uint8_t pong[] = {'P', 'O', 'N', 'G'};
    RasFlowFields aim = Flow(5190, 5190);
    aim.consecutiveRas = 7;
    EXPECT_EQ(IsRasFlow(&aim, ping, 4, options), 0);
    EXPECT_EQ(IsRasFlow(&aim, pong, 4, options), 0);
    EXPECT_EQ(aim.consecutiveRas, 7u);
    EXPECT_EQ(aim.flowType, RasFlowFields::kTypeUnknown);

    RasFlowFields flow = Flow();
    EXPECT_EQ(IsRasFlow(nullptr, kDisengageRequest.data(), kDisengageRequest.size(), options), 0);
    EXPECT_EQ(IsRasFlow(&flow, nullptr, 10, options), 0);
    EXPECT_EQ(IsRasFlow(&flow, kDisengageRequest.data(), 0, options), 0);
    RasDetectorOptions off;
    off.analyzeH323 = false;
    EXPECT_EQ(IsRasFlow(&flow, kDisengageRequest.data(), kDisengageRequest.size(), off), 0);
    RasDetectorOptions high;
    high.lowPortLimit = 2000;
    EXPECT_EQ(IsRasFlow(&flow, kDisengageRequest.data(), kDisengageRequest.size(), high), 0);
    RasFlowFields upper = Flow(2000, 2001);
    EXPECT_EQ(IsRasFlow(&upper, kDisengageRequest.data(), kDisengageRequest.size(), high), 1);
}

} // namespace
