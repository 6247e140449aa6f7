#include "h323/Asn1Setup.h"

#include "asn1gen/H225.h"
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"
#include "tests/platform/asn1/TestEncoder.h"

#include <gtest/gtest.h>

namespace {

using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;
namespace h225 = asn1::h225;

class Asn1Setup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitASN1Decoders(), 0); }

    // A gatekeeperRequest carrying `identifier` as its protocolIdentifier, decoded.
    asn1::Decoded RequestWith(const std::vector<uint8_t>& identifier) {
        TV grq =
            Choose("gatekeeperRequest",
                   TV().Set("requestSeqNum", 1).Set("protocolIdentifier", TV::Octets(identifier)));
        auto bytes = TestEncoder::Encode(h225::RasMessage::kType, grq);
        asn1::Decoded decoded;
        EXPECT_EQ(RasDecodeWorld.Decode(10, bytes.data(), bytes.size(), decoded), 0)
            << RasDecodeWorld.ErrorMessage();
        return decoded;
    }
    const asn1::Value& IdentifierOf(const asn1::Decoded& decoded) {
        return decoded.Root()
            .Get(h225::RasMessage::gatekeeperRequest)
            .Get(h225::GatekeeperRequest::protocolIdentifier);
    }
};

TEST_F(Asn1Setup, SetsUpEightWorlds) {
    for (asn1::World* world :
         {&H225DecodeWorld, &H245DecodeWorld, &RasDecodeWorld, &H4609DecodeWorld, &H225PrintWorld,
          &RasPrintWorld, &H245PrintWorld, &H4609PrintWorld}) {
        EXPECT_TRUE(world->Initialized());
        EXPECT_EQ(world->DecodingFlags(), 0xA00u);
        EXPECT_EQ(world->GetIPv4PrintHook(), &PrintIPv4Address);
    }
    EXPECT_EQ(RasDecodeWorld.Module(), asn1::ModuleId::H225);
    EXPECT_EQ(RasPrintWorld.Module(), asn1::ModuleId::H225);
    EXPECT_EQ(H245PrintWorld.Module(), asn1::ModuleId::H245);
    EXPECT_EQ(H4609PrintWorld.Module(), asn1::ModuleId::H4609);
}

struct IdentifierCase {
    std::vector<uint8_t> oid;
    int isH225;
    int version;
};

TEST_F(Asn1Setup, ProtocolIdentifiersAndVersions) {
    const IdentifierCase cases[] = {
        {{0x00, 0x08, 0x91, 0x4A, 0x00, 0x05}, 1, 5},  // { 0 0 8 2250 0 5 }
        {{0x00, 0x08, 0x91, 0x4A, 0x00, 0x04}, 1, 4},  // version 4
        {{0x00, 0x08, 0x91, 0x4A, 0x01, 0x05}, 0, 0},  // fifth arc 1
        {{0x00, 0x08, 0x91, 0x4A, 0x00, 0x0A}, 1, 10}, // a two-digit version
        {{0x00, 0x08, 0x81, 0x75, 0x00, 0x0D}, 1, 0},  // H.245: passes, has no H.225.0 version
        {{0x00, 0x08, 0x91, 0x4A, 0x00}, 1, 0},        // prefix and nothing after it
        {{0x00, 0x08, 0x91, 0x4A}, 0, 0},              // shorter than the prefix
        {{0x2B, 0x06, 0x01}, 0, 0},                    // { 1 3 6 1 }
        {{0x00, 0x08, 0x91, 0xCA}, 0, 0},              // ends inside an arc
    };
    for (const IdentifierCase& c : cases) {
        asn1::Decoded decoded = RequestWith(c.oid);
        const asn1::Value& identifier = IdentifierOf(decoded);
        ASSERT_TRUE(identifier.Present());
        EXPECT_EQ(IsH225ProtocolIdentifier(identifier, RasDecodeWorld), c.isH225);
        EXPECT_EQ(IsH245ProtocolIdentifier(identifier, H245DecodeWorld), c.isH225);
        EXPECT_EQ(GetH225Version(identifier), c.version);
    }
    EXPECT_EQ(IsH225ProtocolIdentifier(asn1::Value::Absent(), RasDecodeWorld), 0);
    EXPECT_EQ(GetH225Version(asn1::Value::Absent()), 0);
}

TEST_F(Asn1Setup, PrintsIPv4AddressesDotted) {
    const std::pair<const char*, const char*> cases[] = {
        {"'C0A80101'H", "192.168.1.1"},
        {"'0A000001'H", "10.0.0.1"},
        {"'ff00ff00'H", "255.0.255.0"},
        {"'C0A8'H", "192.168"},
        {"''H", ""},
        {"'", ""},
        {"", ""},
    };
    for (const auto& [hex, dotted] : cases) {
        std::string out;
        H225PrintWorld.OpenTrace(&out);
        PrintIPv4Address(H225PrintWorld, hex);
        H225PrintWorld.CloseTrace();
        EXPECT_EQ(out, dotted) << hex;
    }
    PrintIPv4Address(H225PrintWorld, nullptr);

    // Through the printer: "ip " and the dotted address.
    TV rcf =
        Choose("registrationConfirm",
               TV().Set("requestSeqNum", 9)
                   .Set("protocolIdentifier", TV::Octets({0x00, 0x08, 0x91, 0x4A, 0x00, 0x04})));
    TV addresses;
    addresses.elements.push_back(
        Choose("ipAddress", TV().Set("ip", TV::Octets({192, 168, 1, 1})).Set("port", 1720)));
    rcf.fields.begin()->second.Set("callSignalAddress", addresses);
    auto bytes = TestEncoder::Encode(h225::RasMessage::kType, rcf);
    asn1::Decoded decoded;
    ASSERT_EQ(RasPrintWorld.Decode(10, bytes.data(), bytes.size(), decoded), 0);
    std::string text;
    RasPrintWorld.OpenTrace(&text);
    ASSERT_EQ(RasPrintWorld.PrintPdu(10, decoded.Root()), 0);
    RasPrintWorld.CloseTrace();
    EXPECT_NE(text.find("      ip 192.168.1.1,\n      port 1720\n"), std::string::npos) << text;
}

} // namespace
