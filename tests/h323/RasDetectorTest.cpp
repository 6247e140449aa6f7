#include "h323/RasDetector.h"

#include "asn1gen/H225.h"
#include "capture/APO.h"
#include "core/Configuration.h"
#include "h323/Asn1Setup.h"
#include "tests/platform/asn1/TestEncoder.h"

#include <gtest/gtest.h>

#include <memory>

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

std::unique_ptr<CAPO> Flow(int source = 1719, int dest = 1719) {
    return std::make_unique<CAPO>("10.0.0.1", source, "10.0.0.2", dest, 17, nullptr);
}

int IsRas(const std::unique_ptr<CAPO>& flow, const std::vector<uint8_t>& datagram) {
    return IsRasFlow(flow.get(), datagram.data(), static_cast<int>(datagram.size()));
}

class RasDetector : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        ASSERT_EQ(InitASN1Decoders(), 0);
    }
    void TearDown() override { Configuration.SetDefaults(); }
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
        auto flow = Flow();
        EXPECT_EQ(IsRas(flow, c.datagram), c.ras) << c.name;
        EXPECT_EQ(flow->GetType(), c.ras ? FLOW_RAS : FLOW_UNTYPED) << c.name;
        EXPECT_EQ(flow->runs.ras, c.ras ? 1 : 0) << c.name;
    }
}

TEST_F(RasDetector, CountsAndTrustsAnEstablishedFlow) {
    auto flow = Flow();
    for (int64_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(IsRas(flow, kDisengageRequest), 1);
        EXPECT_EQ(flow->runs.ras, n);
    }
    // Above two in a row, the flow stays RAS without a look at the datagram.
    const std::vector<uint8_t> garbage = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(IsRas(flow, garbage), 1);
    EXPECT_EQ(flow->runs.ras, 3);

    auto young = Flow();
    young->SetType(FLOW_RAS);
    young->runs.ras = 2;
    EXPECT_EQ(IsRas(young, garbage), 0);
    EXPECT_EQ(young->runs.ras, 0);
}

TEST_F(RasDetector, KeepAlivesAndNothing) {
    const std::vector<uint8_t> ping = {'P', 'I', 'N', 'G'};
    const std::vector<uint8_t> pong = {'P', 'O', 'N', 'G'};
    auto aim = Flow(5190, 5190);
    aim->runs.ras = 7;
    EXPECT_EQ(IsRas(aim, ping), 0);
    EXPECT_EQ(IsRas(aim, pong), 0);
    EXPECT_EQ(aim->runs.ras, 7);
    EXPECT_EQ(aim->GetType(), FLOW_UNTYPED);

    auto flow = Flow();
    EXPECT_EQ(IsRasFlow(nullptr, kDisengageRequest.data(), 10), 0);
    EXPECT_EQ(IsRasFlow(flow.get(), nullptr, 10), 0);
    EXPECT_EQ(IsRasFlow(flow.get(), kDisengageRequest.data(), 0), 0);
    EXPECT_EQ(IsRasFlow(flow.get(), kDisengageRequest.data(), -1), 0);
    EXPECT_EQ(flow->GetType(), FLOW_UNTYPED);
}

TEST_F(RasDetector, ObeysAnalyzeH323AndTheLowPortLimit) {
    struct Case {
        const char* name;
        bool analyzeH323;
        int lowPortLimit;
        int sourcePort;
        int destPort;
        int ras;
    };
    const Case cases[] = {
        {"defaults", true, 1024, 1719, 1719, 1},
        {"H.323 analysis off", false, 1024, 1719, 1719, 0},
        {"source port below the limit", true, 2000, 1719, 2001, 0},
        {"destination port below the limit", true, 2000, 2001, 1719, 0},
        {"both ports at the limit", true, 2000, 2000, 2000, 1},
    };
    for (const Case& c : cases) {
        Configuration.SetAnalyzeH323(c.analyzeH323);
        Configuration.SetLowPortLimit(c.lowPortLimit);
        auto flow = Flow(c.sourcePort, c.destPort);
        EXPECT_EQ(IsRas(flow, kDisengageRequest), c.ras) << c.name;
        EXPECT_EQ(flow->GetType(), c.ras ? FLOW_RAS : FLOW_UNTYPED) << c.name;
    }
    // An established RAS flow is no longer RAS once the options exclude it.
    auto flow = Flow();
    flow->SetType(FLOW_RAS);
    flow->runs.ras = 5;
    Configuration.SetAnalyzeH323(false);
    EXPECT_EQ(IsRas(flow, kDisengageRequest), 0);
}

} // namespace
