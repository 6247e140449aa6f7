// The world's calls: set-up, errors and their texts, bytes read, bad input of every kind,
// identifiers in value notation, and the value printer.
#include "platform/asn1/World.h"

#include "asn1gen/H225.h"
#include "asn1gen/H245.h"
#include "platform/StrFormat.h"
#include "platform/asn1/Arena.h"
#include "platform/asn1/Errors.h"
#include "platform/asn1/ObjectIdentifier.h"
#include "platform/asn1/PerDecoder.h"
#include "platform/asn1/Value.h"
#include "tests/platform/asn1/Fixtures.h"
#include "tests/platform/asn1/TestEncoder.h"

#include <gtest/gtest.h>

namespace {

using asn1::Decoded;
using asn1::ModuleId;
using asn1::World;
using asn1test::CaptureMessage;
using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;
namespace h225 = asn1::h225;
namespace h245 = asn1::h245;

CaptureMessage Message(const std::string& id) {
    for (auto& message : asn1test::LoadCaptureMessages())
        if (message.id == id)
            return message;
    ADD_FAILURE() << "no fixture " << id;
    return {};
}

// A six-character code, ": ", a text.
void ExpectErrorText(const World& world, int code) {
    const std::string& text = world.ErrorMessage();
    ASSERT_GT(text.size(), 8u) << text;
    EXPECT_EQ(text.substr(0, 8), StrFormat("ASN%03d: ", code)) << text;
}

TEST(World, SetUpAndMisuse) {
    World world;
    Decoded decoded;
    uint8_t byte = 0;
    EXPECT_EQ(world.Decode(10, &byte, 1, decoded), asn1::kNotInitialized);
    ExpectErrorText(world, asn1::kNotInitialized);
    EXPECT_EQ(world.SetEncodingRules(asn1::EncodingRules::AlignedPer), asn1::kNotInitialized);
    EXPECT_NE(world.Init(static_cast<ModuleId>(42)), 0);
    EXPECT_FALSE(world.Initialized());

    ASSERT_EQ(world.Init(ModuleId::H225), 0);
    EXPECT_EQ(world.SetEncodingRules(asn1::EncodingRules::AlignedPer), 0);
    EXPECT_EQ(world.SetDecodingFlags(0xA00), 0);
    EXPECT_EQ(world.Decode(1, &byte, 1, decoded), asn1::kUnknownPdu);
    ExpectErrorText(world, asn1::kUnknownPdu);
    EXPECT_EQ(world.Decode(10, nullptr, 5, decoded), asn1::kBadArgument);

    World copy;
    ASSERT_EQ(world.Duplicate(copy), 0);
    EXPECT_EQ(copy.Module(), ModuleId::H225);
    EXPECT_EQ(copy.DecodingFlags(), 0xA00u);
}

TEST(World, DecodesAndCountsBytes) {
    World world;
    ASSERT_EQ(world.Init(ModuleId::H225), 0);
    CaptureMessage grq = Message("h323:59#1");
    Decoded decoded;
    ASSERT_EQ(world.Decode(10, grq.bytes.data(), grq.bytes.size(), decoded), 0);
    EXPECT_TRUE(world.ErrorMessage().empty());
    EXPECT_EQ(world.BytesRead(), grq.bytes.size());
    EXPECT_TRUE(decoded.Root().Is(h225::RasMessage::gatekeeperRequest));
    const auto& request = decoded.Root().Get(h225::RasMessage::gatekeeperRequest);
    EXPECT_EQ(request.Get(h225::GatekeeperRequest::requestSeqNum).Int(), 1);

    // One octet more: the same message, and a count that tells the caller.
    auto longer = grq.bytes;
    longer.push_back(0);
    Decoded again;
    ASSERT_EQ(world.Decode(10, longer.data(), longer.size(), again), 0);
    EXPECT_EQ(world.BytesRead(), grq.bytes.size());

    // Moving and freeing.
    Decoded moved = std::move(again);
    EXPECT_FALSE(again);
    EXPECT_TRUE(moved);
    moved.Free();
    EXPECT_FALSE(moved);
    EXPECT_FALSE(moved.Root().Present());
}

TEST(World, EveryTruncationFailsCleanly) {
    World h225, h245;
    ASSERT_EQ(h225.Init(ModuleId::H225), 0);
    ASSERT_EQ(h245.Init(ModuleId::H245), 0);
    for (const auto& message : asn1test::LoadCaptureMessages()) {
        World& world = message.pdu == "h245" ? h245 : h225;
        int pdu = message.pdu == "h245" ? 1 : message.pdu == "ras" ? 10 : 8;
        for (size_t size = 0; size < message.bytes.size(); ++size) {
            // A copy of exactly `size` octets, so that a read past it is caught by the sanitizer.
            std::vector<uint8_t> prefix(message.bytes.begin(), message.bytes.begin() + size);
            Decoded decoded;
            int result = world.Decode(pdu, prefix.data(), prefix.size(), decoded);
            if (result == 0) {
                EXPECT_LE(world.BytesRead(), size) << message.id;
                continue;
            }
            EXPECT_EQ(world.ErrorMessage().substr(0, 3), "ASN") << message.id;
            EXPECT_FALSE(decoded);
        }
    }
}

TEST(World, AQuietDecodeAnswersAsTheFullOneWithoutTheText) {
    World loud, quiet;
    ASSERT_EQ(loud.Init(ModuleId::H225), 0);
    ASSERT_EQ(quiet.Init(ModuleId::H225), 0);
    int failures = 0;
    for (const auto& message : asn1test::LoadCaptureMessages()) {
        if (message.pdu == "h245")
            continue;
        const int pdu = message.pdu == "ras" ? 10 : 8;
        // Every prefix, the whole message, and the message with a byte too many.
        std::vector<uint8_t> longer = message.bytes;
        longer.push_back(0xFF);
        for (size_t size = 0; size <= longer.size(); ++size) {
            std::vector<uint8_t> input(longer.begin(), longer.begin() + size);
            Decoded loudDecoded, quietDecoded;
            const int expected = loud.Decode(pdu, input.data(), input.size(), loudDecoded);
            EXPECT_EQ(quiet.DecodeQuietly(pdu, input.data(), input.size(), quietDecoded), expected)
                << message.id << " " << size;
            EXPECT_EQ(quiet.LastError(), loud.LastError()) << message.id << " " << size;
            EXPECT_TRUE(quiet.ErrorMessage().empty()) << message.id << " " << size;
            EXPECT_EQ(static_cast<bool>(quietDecoded), static_cast<bool>(loudDecoded));
            if (expected == 0) {
                EXPECT_EQ(quiet.BytesRead(), loud.BytesRead()) << message.id << " " << size;
                EXPECT_EQ(quietDecoded.Pdu(), loudDecoded.Pdu());
            } else {
                ++failures;
            }
        }
    }
    EXPECT_GT(failures, 0);

    // The next full decode of the same world tells why it failed again.
    const uint8_t bad[] = {0xFF};
    Decoded decoded;
    ASSERT_NE(quiet.DecodeQuietly(10, bad, sizeof bad, decoded), 0);
    EXPECT_TRUE(quiet.ErrorMessage().empty());
    ASSERT_NE(quiet.Decode(10, bad, sizeof bad, decoded), 0);
    EXPECT_EQ(quiet.ErrorMessage(), loud.Decode(10, bad, sizeof bad, decoded) != 0
                                        ? loud.ErrorMessage()
                                        : std::string("loud decode succeeded"));
    EXPECT_EQ(quiet.ErrorMessage().substr(0, 3), "ASN");
}

TEST(World, LengthsBeyondTheInputFailWithoutAllocating) {
    World world;
    ASSERT_EQ(world.Init(ModuleId::H225), 0);
    // An H323-UserInformation whose user-data claims 131 octets and whose h4501 list claims
    // 16000 elements, in a few octets.
    TV uu;
    uu.Set("h323-uu-pdu", TV().Set("h323-message-body", Choose("empty")));
    auto bytes = TestEncoder::Encode(h225::H323_UserInformation::kType, uu);
    Decoded decoded;
    ASSERT_EQ(world.Decode(8, bytes.data(), bytes.size(), decoded), 0);
    // An OCTET STRING that claims more octets than there are.
    TV parameter = TV().Set("nonStandardIdentifier", Choose("object", TV::Octets({0x2A})))
                       .Set("data", TV::Octets(std::vector<uint8_t>(300, 1)));
    bytes = TestEncoder::Encode(h225::NonStandardParameter::kType, parameter);
    bytes.resize(bytes.size() - 200);
    asn1::Arena arena;
    arena.SetBudget(64 * 1024);
    asn1::PerDecoder decoder(arena);
    const asn1::Value* root = nullptr;
    size_t bits = 0;
    EXPECT_EQ(
        decoder.Decode(h225::NonStandardParameter::kType, bytes.data(), bytes.size(), root, bits),
        asn1::kTruncated);
    // A SEQUENCE OF count of 16383 with nothing behind it.
    std::vector<uint8_t> list = {0x80 | 0x3F, 0xFF};
    asn1::TypeRef octetStrings =
        asn1::FindItem(h225::H323_UU_PDU::kType, h225::H323_UU_PDU::h245Control.index)->type;
    EXPECT_EQ(decoder.Decode(octetStrings, list.data(), list.size(), root, bits), asn1::kTruncated);
    EXPECT_LT(arena.Used(), 1024u);
}

TEST(World, NestingIsBounded) {
    // GenericParameter holds a list of GenericParameters: 200 levels deep.
    TV leaf = TV().Set("parameterIdentifier", Choose("standard", 1))
                  .Set("parameterValue", Choose("logical"));
    TV value = leaf;
    for (int i = 0; i < 200; ++i) {
        TV list;
        list.elements.push_back(value);
        value = TV().Set("parameterIdentifier", Choose("standard", 1))
                    .Set("parameterValue", Choose("genericParameter", list));
    }
    auto bytes = TestEncoder::Encode(h245::GenericParameter::kType, value);
    asn1::Arena arena;
    asn1::PerDecoder decoder(arena);
    const asn1::Value* root = nullptr;
    size_t bits = 0;
    EXPECT_EQ(decoder.Decode(h245::GenericParameter::kType, bytes.data(), bytes.size(), root, bits),
              asn1::kTooDeep);
    EXPECT_EQ(decoder.ErrorText().substr(0, 8), "ASN005: ");
}

TEST(World, BadChoiceAndEnumeratedNumbers) {
    asn1::Arena arena;
    asn1::PerDecoder decoder(arena);
    const asn1::Value* root = nullptr;
    size_t bits = 0;
    // MultimediaSystemControlMessage: root index 3 is indication; RequestMessage has 11 root
    // alternatives in 4 bits, so 15 is beyond them.
    std::vector<uint8_t> request = {0x0F, 0x00};
    EXPECT_EQ(decoder.Decode(h245::MultimediaSystemControlMessage::kType, request.data(),
                             request.size(), root, bits),
              asn1::kBadChoiceIndex);
    // ScreeningIndicator: 4 root items in 2 bits after the extension bit; all fit, so use an
    // extension item number the module does not have (it decodes as an unknown item).
    std::vector<uint8_t> screening = {0x80 | (5 << 1), 0x00};
    ASSERT_EQ(decoder.Decode(h225::ScreeningIndicator::kType, screening.data(), screening.size(),
                             root, bits),
              0);
    EXPECT_TRUE(root->IsRaw());
}

TEST(World, KnownExtensionThatOverrunsItsWrapper) {
    // A bandwidthConfirm whose first extension addition (tokens) claims five elements in a
    // wrapper of one octet.
    asn1test::BitWriter w;
    w.Bit(true);  // extended
    w.Bit(false); // no nonStandardData
    TestEncoder::ConstrainedWhole(w, 0, 65535);
    TestEncoder::ConstrainedWhole(w, 100, uint64_t(1) << 32);
    w.Bit(false);
    w.Bits(0, 6); // one addition in the bit-map
    w.Bit(true);
    TestEncoder::OpenType(w, {0x05});
    auto bytes = w.Bytes();
    asn1::Arena arena;
    asn1::PerDecoder decoder(arena);
    const asn1::Value* root = nullptr;
    size_t bits = 0;
    EXPECT_EQ(decoder.Decode(h225::BandwidthConfirm::kType, bytes.data(), bytes.size(), root, bits),
              asn1::kBadExtension);
    EXPECT_EQ(decoder.ErrorText().substr(0, 8), "ASN008: ") << decoder.ErrorText();
}

struct OidCase {
    std::vector<uint8_t> bytes;
    const char* text; // nullptr: not readable
};

TEST(ObjectIdentifier, ValueNotation) {
    const OidCase cases[] = {
        {{0x00, 0x08, 0x91, 0x4A, 0x00, 0x04}, "{ 0 0 8 2250 0 4 }"},
        {{0x00, 0x08, 0x81, 0x75, 0x00, 0x0D}, "{ 0 0 8 245 0 13 }"},
        {{0x2B, 0x06, 0x01}, "{ 1 3 6 1 }"},
        {{0x88, 0x37, 0x03}, "{ 2 999 3 }"},
        {{0x00}, "{ 0 0 }"},
        {{}, nullptr},
        {{0x00, 0x81}, nullptr},
        {std::vector<uint8_t>(11, 0xFF), nullptr},
    };
    World world;
    ASSERT_EQ(world.Init(ModuleId::H245), 0);
    for (const OidCase& c : cases) {
        std::string text;
        int result = world.EncodedOidToText(c.bytes.data(), c.bytes.size(), text);
        if (c.text) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(text, c.text);
        } else {
            EXPECT_EQ(result, asn1::kBadObjectId);
            EXPECT_TRUE(text.empty());
        }
    }
}

void DottedHook(World& world, const char* hex) {
    world.Print("<%s>", hex);
}

TEST(ValuePrinter, PrintsValueNotationIntoMemory) {
    World world;
    ASSERT_EQ(world.Init(ModuleId::H225), 0);
    CaptureMessage rrq = Message("h323:61#1");
    Decoded decoded;
    ASSERT_EQ(world.Decode(10, rrq.bytes.data(), rrq.bytes.size(), decoded), 0);

    std::string text;
    EXPECT_EQ(world.PrintPdu(10, decoded.Root()), asn1::kNoTrace);
    world.OpenTrace(&text);
    ASSERT_EQ(world.PrintPdu(10, decoded.Root()), 0);
    world.CloseTrace();
    EXPECT_EQ(text.rfind("value RasMessage ::= registrationRequest : {\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n  requestSeqNum 2,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  protocolIdentifier { 0 0 8 2250 0 4 },\n"), std::string::npos);
    EXPECT_NE(text.find("ip '1102007C'H,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("gatekeeperIdentifier \"OpenH323 Gatekeeper on mfottekin\""),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");

    // With the hook, the address goes through it, between "ip " and the next component.
    world.SetIPv4PrintHook(DottedHook);
    std::string hooked;
    world.OpenTrace(&hooked);
    ASSERT_EQ(world.PrintPdu(10, decoded.Root()), 0);
    world.Print("\n\n\nLength = %d\n\n", 3);
    const uint8_t dump[18] = {0x01, 0xAB};
    world.PrintHex(dump, sizeof dump);
    world.CloseTrace();
    EXPECT_NE(hooked.find("ip <'1102007C'H>,\n"), std::string::npos) << hooked;
    EXPECT_NE(hooked.find("\n\n\nLength = 3\n\n0000: 01 AB 00"), std::string::npos);
    EXPECT_NE(hooked.find("\n0010: 00 00\n"), std::string::npos);
    // Output stops with the trace.
    world.Print("lost");
    EXPECT_EQ(hooked.find("lost"), std::string::npos);
}

TEST(ValuePrinter, StringsAndUnknownParts) {
    World world;
    ASSERT_EQ(world.Init(ModuleId::H225), 0);
    TV later;
    later.unknownAlternative = 3;
    later.unknownEncoding = {0xCA, 0xFE};
    TV uu;
    TV body = TV().Set("protocolIdentifier", TV::Octets({0x00, 0x08, 0x91, 0x4A, 0x00, 0x04}))
                  .Set("callIdentifier", TV().Set("guid", TV::Octets(std::vector<uint8_t>(16, 1))));
    body.Set("alertingAddress", TV());
    body.fields["alertingAddress"].elements = {Choose("h323-ID", TV::Wide(u"Zo\u00eb \"Z\"")),
                                               later};
    uu.Set("h323-uu-pdu", TV().Set("h323-message-body", Choose("alerting", body)));
    auto bytes = TestEncoder::Encode(h225::H323_UserInformation::kType, uu);
    Decoded decoded;
    ASSERT_EQ(world.Decode(8, bytes.data(), bytes.size(), decoded), 0) << world.ErrorMessage();
    std::string text;
    world.OpenTrace(&text);
    ASSERT_EQ(world.PrintPdu(8, decoded.Root()), 0);
    world.CloseTrace();
    EXPECT_NE(text.find("h323-ID : \"Zo\xc3\xab \"\"Z\"\"\""), std::string::npos) << text;
    EXPECT_NE(text.find("-- alternative 12, not known here -- 'CAFE'H"), std::string::npos) << text;
    EXPECT_NE(text.find("      destinationInfo {\n        mc FALSE,\n"), std::string::npos);
}

} // namespace
