// The path of an H.460.9 QoS report: a RAS message carries it as raw content of a generic
// parameter; it decodes through its own world and prints with dotted addresses.
#include "asn1gen/H225.h"
#include "asn1gen/H4609.h"
#include "h323/Asn1Setup.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"
#include "tests/platform/asn1/TestEncoder.h"

#include <gtest/gtest.h>

namespace {

using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;
namespace h225 = asn1::h225;
namespace h4609 = asn1::h4609;

TV Address(std::vector<uint8_t> ip, int port) {
    return TV().Set(
        "sendAddress",
        Choose("ipAddress", TV().Set("ip", TV::Octets(std::move(ip))).Set("port", port)));
}

std::vector<uint8_t> FinalReport() {
    TV channel = TV().Set("rtpAddress", Address({10, 0, 0, 2}, 5004))
                     .Set("rtcpAddress", Address({10, 0, 0, 2}, 5005))
                     .Set("sessionId", 1)
                     .Set("mediaReceiverMeasures",
                          TV().Set("cumulativeNumberOfPacketsLost", 12).Set("meanJitter", 80));
    TV media;
    media.elements.push_back(channel);
    return TestEncoder::Encode(h4609::QosMonitoringReportData::kType,
                               Choose("final", TV().Set("mediaInfo", media)));
}

TEST(H4609Report, FoundInADisengageRequestDecodedAndPrinted) {
    ASSERT_EQ(InitASN1Decoders(), 0);
    EXPECT_EQ(h4609::qosMonitoringReportID.value, 9);
    EXPECT_EQ(h4609::qosMonitoringReportData.value, 1);

    TV parameter = TV().Set("id", Choose("standard", h4609::qosMonitoringReportData.value))
                       .Set("content", Choose("raw", TV::Octets(FinalReport())));
    TV generic = TV().Set("id", Choose("standard", h4609::qosMonitoringReportID.value));
    generic.fields["parameters"].elements.push_back(parameter);
    TV drq = TV().Set("requestSeqNum", 4);
    drq.fields["genericData"].elements.push_back(generic);
    auto bytes = TestEncoder::Encode(h225::RasMessage::kType, Choose("disengageRequest", drq));

    asn1::Decoded ras;
    ASSERT_EQ(RasPrintWorld.Decode(10, bytes.data(), bytes.size(), ras), 0)
        << RasPrintWorld.ErrorMessage();
    const asn1::Value& list =
        ras.Root().Get(h225::RasMessage::disengageRequest).Get(h225::DisengageRequest::genericData);
    ASSERT_EQ(list.Count(), 1u);
    const asn1::Value& data = list.Element(0);
    const asn1::Value& id = data.Get(h225::GenericData::id);
    ASSERT_TRUE(id.Is(h4609::qosMonitoringReportID.alt));
    EXPECT_EQ(id.Chosen().Int(), h4609::qosMonitoringReportID.value);
    const asn1::Value& content =
        data.Get(h225::GenericData::parameters).Element(0).Get(h225::EnumeratedParameter::content);
    ASSERT_TRUE(content.Is(h225::Content::raw));
    auto raw = content.Chosen().Bytes();

    asn1::Decoded report;
    ASSERT_EQ(H4609PrintWorld.Decode(1, raw.data(), raw.size(), report), 0)
        << H4609PrintWorld.ErrorMessage();
    const asn1::Value& channel = report.Root()
                                     .Get(h4609::QosMonitoringReportData::final)
                                     .Get(h4609::FinalQosMonReport::mediaInfo)
                                     .Element(0);
    EXPECT_EQ(channel.Get(h4609::RTCPMeasures::sessionId).Int(), 1);

    std::string text;
    H4609PrintWorld.OpenTrace(&text);
    ASSERT_EQ(H4609PrintWorld.PrintPdu(1, report.Root()), 0);
    H4609PrintWorld.Print("\n\n\nLength = %d\n\n", static_cast<int>(raw.size()));
    H4609PrintWorld.PrintHex(raw.data(), raw.size());
    H4609PrintWorld.CloseTrace();
    EXPECT_EQ(text.rfind("value QosMonitoringReportData ::= final : {", 0), 0u) << text;
    EXPECT_NE(text.find("ip 10.0.0.2,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cumulativeNumberOfPacketsLost 12"), std::string::npos);
    EXPECT_NE(text.find("\n\n\nLength = " + std::to_string(raw.size()) + "\n\n0000: "),
              std::string::npos);
}

} // namespace
