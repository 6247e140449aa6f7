#include "h323/DataTypeClassifier.h"

#include "asn1gen/H245.h"
#include "h323/Asn1Setup.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"
#include "tests/platform/asn1/TestEncoder.h"

#include <gtest/gtest.h>

namespace {

using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;
namespace h245 = asn1::h245;

const std::vector<uint8_t> kG7221 = {0x00, 0x08, 0x81, 0x75,
                                     0x01, 0x01, 0x00};                       // { 0 0 8 245 1 1 0 }
const std::vector<uint8_t> kAmr = {0x00, 0x08, 0x81, 0x75, 0x01, 0x01, 0x01}; // { 0 0 8 245 1 1 1 }
const std::vector<uint8_t> kH264 = {0x00, 0x08, 0x81, 0x71,
                                    0x00, 0x00, 0x01}; // { 0 0 8 241 0 0 1 }

TV Generic(const std::vector<uint8_t>& oid, int64_t maxBitRate = -1) {
    TV generic = TV().Set("capabilityIdentifier", Choose("standard", TV::Octets(oid)));
    if (maxBitRate >= 0)
        generic.Set("maxBitRate", maxBitRate);
    return generic;
}

TV RtpPayload(int64_t rfc, int64_t payloadType) {
    TV type = TV().Set("payloadDescriptor", Choose("rfc-number", rfc));
    if (payloadType >= 0)
        type.Set("payloadType", payloadType);
    return Choose("rtpPayloadType", type);
}

struct ClassifierCase {
    const char* name;
    TV dataType;
    int forward;
    int64_t dynamicPayloadType; // -1: absent
    TV packetization;           // empty: absent
    int result, alternative, payloadType, codec;
};

std::vector<ClassifierCase> Cases() {
    TV none;
    return {
        {"g711Ulaw56k", Choose("audioData", Choose("g711Ulaw56k", 20)), 1, -1, none, 0, 4, 0, 131},
        {"g711Alaw64k", Choose("audioData", Choose("g711Alaw64k", 20)), 1, -1, none, 0, 4, 8, 132},
        {"forward dynamic 101", Choose("audioData", Choose("g711Alaw64k", 20)), 1, 101, none, 0, 4,
         101, 132},
        {"reverse keeps the table", Choose("audioData", Choose("g711Alaw64k", 20)), 0, 101, none, 0,
         4, 8, 132},
        {"g729AnnexA", Choose("audioData", Choose("g729AnnexA", 2)), 1, -1, none, 0, 4, 18, 155},
        {"g7231AnnexC", Choose("audioData", Choose("g7231AnnexCCapability")), 1, -1, none, 0, 4, 4,
         4},
        {"gsmEnhancedFullRate", Choose("audioData", Choose("gsmEnhancedFullRate")), 1, -1, none, 0,
         4, 3, 3},
        {"g729Extensions", Choose("audioData", Choose("g729Extensions")), 1, -1, none, 0, 4, 18,
         18},
        {"vbd", Choose("audioData", Choose("vbd")), 1, -1, none, 1, 4, -1, -1},
        {"generic G.722.1", Choose("audioData", Choose("genericAudioCapability", Generic(kG7221))),
         1, -1, none, 0, 4, 163, 158},
        {"generic G.722.1 at 64k",
         Choose("audioData", Choose("genericAudioCapability", Generic(kG7221, 640))), 1, -1, none,
         0, 4, 163, 159},
        {"generic AMR", Choose("audioData", Choose("genericAudioCapability", Generic(kAmr))), 1, 96,
         none, 0, 4, 96, 145},
        {"generic non-standard audio",
         Choose("audioData",
                Choose("genericAudioCapability",
                       TV().Set("capabilityIdentifier",
                                Choose("uuid", TV::Octets(std::vector<uint8_t>(16, 7)))))),
         1, -1, none, 0, 4, 163, 163},
        {"h261", Choose("videoData", Choose("h261VideoCapability")), 1, -1, none, 0, 3, 31, 31},
        {"h263 RFC 2429", Choose("videoData", Choose("h263VideoCapability")), 1, -1,
         RtpPayload(2429, -1), 0, 3, 34, 205},
        {"h263 RFC 2429 dynamic", Choose("videoData", Choose("h263VideoCapability")), 1, 115,
         RtpPayload(2429, -1), 0, 3, 115, 205},
        {"h263 RFC 2429 reverse", Choose("videoData", Choose("h263VideoCapability")), 0, -1,
         RtpPayload(2429, -1), 0, 3, 34, 34},
        {"video payloadType", Choose("videoData", Choose("h261VideoCapability")), 1, -1,
         RtpPayload(2032, 109), 0, 3, 109, 31},
        {"audio ignores payloadType", Choose("audioData", Choose("g711Alaw64k", 20)), 1, -1,
         RtpPayload(3551, 109), 0, 4, 8, 132},
        {"generic H.264", Choose("videoData", Choose("genericVideoCapability", Generic(kH264))), 1,
         -1, none, 0, 3, 207, 206},
        {"extendedVideoCapability", Choose("videoData", Choose("extendedVideoCapability")), 1, -1,
         none, 2, 3, -1, -1},
        {"data", Choose("data"), 1, -1, none, 0, 5, 250, 250},
        {"data dynamic", Choose("data"), 1, 100, none, 0, 5, 100, 250},
        {"nullData", Choose("nullData"), 1, 101, none, 0, 2, 251, 251},
        {"nonStandard", Choose("nonStandard"), 1, -1, none, 0, 1, 252, 252},
        {"encryptionData", Choose("encryptionData"), 1, -1, none, 0, 6, 252, 252},
        {"h235Control", Choose("h235Control"), 1, -1, none, 0, 7, 252, 252},
        {"h235Media audio",
         Choose("h235Media", TV().Set("mediaType", Choose("audioData", Choose("g711Ulaw64k", 20)))),
         1, -1, none, 0, 8, 0, 130},
        {"h235Media other", Choose("h235Media", TV().Set("mediaType", Choose("nonStandard"))), 1,
         -1, none, 0, 8, -1, -1},
        {"multiplexedStream", Choose("multiplexedStream"), 1, -1, none, 3, 9, -1, -1},
    };
}

TEST(DataTypeClassifier, Table) {
    ASSERT_EQ(InitASN1Decoders(), 0);
    for (const ClassifierCase& c : Cases()) {
        TV parameters = TV().Set("sessionID", 1);
        if (c.dynamicPayloadType >= 0)
            parameters.Set("dynamicRTPPayloadType", c.dynamicPayloadType);
        if (!c.packetization.fields.empty())
            parameters.Set("mediaPacketization", c.packetization);
        TV olc = TV().Set("forwardLogicalChannelNumber", 1)
                     .Set("forwardLogicalChannelParameters",
                          TV().Set("dataType", c.dataType)
                              .Set("multiplexParameters",
                                   Choose("h2250LogicalChannelParameters", parameters)));
        auto bytes = TestEncoder::Encode(h245::OpenLogicalChannel::kType, olc);
        asn1::Decoded decoded;
        ASSERT_EQ(H245DecodeWorld.Decode(2, bytes.data(), bytes.size(), decoded), 0)
            << c.name << ": " << H245DecodeWorld.ErrorMessage();
        const asn1::Value& dataType =
            decoded.Root()
                .Get(h245::OpenLogicalChannel::forwardLogicalChannelParameters)
                .Get(h245::OpenLogicalChannel_forwardLogicalChannelParameters::dataType);
        int alternative = 0, payloadType = 0, codec = 0;
        EXPECT_EQ(ClassifyDataType(decoded.Root(), dataType, &alternative, &payloadType, &codec,
                                   c.forward),
                  c.result)
            << c.name;
        EXPECT_EQ(alternative, c.alternative) << c.name;
        EXPECT_EQ(payloadType, c.payloadType) << c.name;
        EXPECT_EQ(codec, c.codec) << c.name;
    }
}

TEST(DataTypeClassifier, NothingToClassify) {
    int alternative = 7, payloadType = 7, codec = 7;
    EXPECT_EQ(ClassifyDataType(asn1::Value::Absent(), asn1::Value::Absent(), &alternative,
                               &payloadType, &codec, 1),
              3);
    EXPECT_EQ(alternative, 0);
    EXPECT_EQ(payloadType, -1);
    EXPECT_EQ(codec, -1);
}

} // namespace
