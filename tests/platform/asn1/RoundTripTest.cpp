// Hand-built values of every PER construct, encoded by the test encoder and decoded back.
#include "asn1gen/H225.h"
#include "asn1gen/H235.h"
#include "asn1gen/H245.h"
#include "platform/asn1/Arena.h"
#include "platform/asn1/Errors.h"
#include "platform/asn1/PerDecoder.h"
#include "platform/asn1/Value.h"
#include "tests/platform/asn1/TestEncoder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using asn1::TypeKind;
using asn1::TypeRef;
using asn1::Value;
using asn1test::Choose;
using asn1test::TestEncoder;
using asn1test::TV;
namespace h225 = asn1::h225;
namespace h235 = asn1::h235;
namespace h245 = asn1::h245;

struct Decoded {
    std::unique_ptr<asn1::Arena> arena = std::make_unique<asn1::Arena>();
    const Value* root = nullptr;
    size_t bits = 0;
    int code = 0;
    std::string error;
    const Value& operator*() const { return root ? *root : Value::Absent(); }
};

Decoded DecodeType(TypeRef type, const std::vector<uint8_t>& bytes) {
    Decoded d;
    asn1::PerDecoder decoder(*d.arena);
    d.code = decoder.Decode(type, bytes.data(), bytes.size(), d.root, d.bits);
    d.error = decoder.ErrorText();
    return d;
}

// The decoded value holds what the test value names (components left out of the test value
// are not looked at).
void ExpectSame(const Value& value, const TV& tv, const std::string& where) {
    ASSERT_TRUE(value.Present()) << where;
    switch (value.Kind()) {
    case TypeKind::Sequence:
        for (const auto& [name, field] : tv.fields) {
            bool found = false;
            for (uint32_t i = 0; i < value.ComponentCount(); ++i)
                if (asn1::FindItem(value.Type(), i)->name == name) {
                    ExpectSame(value.Component(i), field, where + "." + name);
                    found = true;
                }
            EXPECT_TRUE(found) << where << "." << name;
        }
        break;
    case TypeKind::Choice: {
        if (tv.unknownAlternative >= 0) {
            EXPECT_TRUE(value.Chosen().IsRaw()) << where;
            auto bytes = value.Chosen().Bytes();
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), tv.unknownEncoding);
            break;
        }
        if (tv.fields.empty())
            break;
        const asn1::ItemDesc* item = asn1::FindItem(value.Type(), value.Alternative() - 1);
        ASSERT_NE(item, nullptr) << where;
        EXPECT_EQ(item->name, tv.fields.begin()->first) << where;
        ExpectSame(value.Chosen(), tv.fields.begin()->second, where + ":" + item->name);
        break;
    }
    case TypeKind::SequenceOf:
        ASSERT_EQ(value.Count(), tv.elements.size()) << where;
        for (uint32_t i = 0; i < value.Count(); ++i)
            ExpectSame(value.Element(i), tv.elements[i], where + "[" + std::to_string(i) + "]");
        break;
    case TypeKind::Integer:
    case TypeKind::Enumerated:
    case TypeKind::Boolean:
        EXPECT_EQ(value.Int(), tv.number) << where;
        break;
    case TypeKind::BitString: {
        EXPECT_EQ(value.BitLength(), tv.bitLength) << where;
        auto bytes = value.Bytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), tv.bytes) << where;
        break;
    }
    case TypeKind::BmpString: {
        auto chars = value.Chars16();
        EXPECT_EQ(std::u16string(chars.begin(), chars.end()), tv.wide) << where;
        break;
    }
    case TypeKind::OctetString:
    case TypeKind::CharString:
    case TypeKind::OctetCharString:
    case TypeKind::ObjectId: {
        auto bytes = value.Bytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), tv.bytes) << where;
        break;
    }
    default:
        break;
    }
}

struct RoundTrip {
    const char* name;
    TypeRef type;
    TV value;
};

TV IpAddress(std::vector<uint8_t> ip, int port) {
    return Choose("ipAddress", TV().Set("ip", TV::Octets(std::move(ip))).Set("port", port));
}

std::vector<RoundTrip> Cases() {
    std::vector<RoundTrip> cases;
    // Constrained INTEGER: bit-field, one aligned octet, two octets, and the length-prefixed
    // form of INTEGER(0..4294967295).
    for (int64_t bandwidth : {0LL, 255LL, 256LL, 65535LL, 65536LL, 4294967295LL})
        cases.push_back({"bandWidth", h225::BandwidthConfirm::kType,
                         TV().Set("requestSeqNum", 65535).Set("bandWidth", bandwidth)});
    // Unconstrained INTEGER (two's complement) and the octet-aligned port numbers.
    for (int64_t random : {0LL, -1LL, 127LL, 128LL, -129LL, 2147483647LL, -2147483648LL})
        cases.push_back(
            {"random", h235::ClearToken::kType,
             TV().Set("tokenOID", TV::Octets({0x00, 0x08, 0x81, 0x6D})).Set("random", random)});
    // Semi-constrained INTEGER(1..MAX).
    for (int64_t n : {1LL, 2LL, 300LL, 1LL << 40})
        cases.push_back({"MaxRedundancy", h245::MaxRedundancy::kType, TV(n)});
    // Extensible INTEGER inside and outside its root range.
    for (int64_t rfc : {1LL, 2429LL, 32768LL, 40000LL})
        cases.push_back(
            {"rfc-number", h245::RTPPayloadType::kType,
             TV().Set("payloadDescriptor", Choose("rfc-number", rfc)).Set("payloadType", 96)});
    // ENUMERATED, BOOLEAN, NULL.
    for (int64_t e : {0LL, 1LL, 3LL})
        cases.push_back({"ScreeningIndicator", h225::ScreeningIndicator::kType, TV(e)});
    // OCTET STRING of fixed sizes 4, 2 and 16, and of a constrained size.
    cases.push_back(
        {"ipAddress", h225::TransportAddress::kType, IpAddress({192, 168, 1, 1}, 1720)});
    cases.push_back({"ipxAddress", h225::TransportAddress::kType,
                     Choose("ipxAddress", TV().Set("node", TV::Octets({1, 2, 3, 4, 5, 6}))
                                              .Set("netnum", TV::Octets({7, 8, 9, 10}))
                                              .Set("port", TV::Octets({0x12, 0x34})))});
    cases.push_back({"netBios", h225::TransportAddress::kType,
                     Choose("netBios", TV::Octets(std::vector<uint8_t>(16, 0xA5)))});
    cases.push_back({"nsap", h225::TransportAddress::kType, Choose("nsap", TV::Octets({1, 2, 3}))});
    // Character strings: permitted alphabet of 4-bit characters, 7-bit IA5 in 8 bits, BMP,
    // NumericString, PrintableString, GeneralString.
    cases.push_back({"dialledDigits", h225::AliasAddress::kType,
                     Choose("dialledDigits", TV::Text("0123456789#*,"))});
    cases.push_back({"url-ID", h225::AliasAddress::kType,
                     Choose("url-ID", TV::Text("h323:alice@example.com"))});
    cases.push_back({"h323-ID", h225::AliasAddress::kType,
                     Choose("h323-ID", TV::Wide(u"m.jemec \u00e9\u4e2d"))});
    cases.push_back({"internationalNumber", h245::Q2931Address::kType,
                     TV().Set("address", Choose("internationalNumber", TV::Text("0 123 45")))});
    cases.push_back({"cname", h225::RTPSession::kType,
                     TV().Set("cname", TV::Text("Call-1 (A).x")).Set("ssrc", 4294967295LL)});
    cases.push_back({"alphanumeric", h245::UserInputIndication::kType,
                     Choose("alphanumeric", TV::Text("1234#"))});
    // BIT STRING of constrained size.
    {
        TV key;
        key.bitLength = 13;
        key.bytes = {0xAB, 0xC8};
        cases.push_back({"KeyMaterial", h235::KeyMaterial::kType, key});
    }
    // CHOICE: a known extension alternative (after the root ones), and one this decoder does
    // not know, which keeps its number and encoding.
    cases.push_back({"transportID", h225::AliasAddress::kType,
                     Choose("transportID", IpAddress({10, 0, 0, 1}, 1719))});
    {
        TV later;
        later.unknownAlternative = 9;
        later.unknownEncoding = {0xDE, 0xAD, 0xBE, 0xEF};
        cases.push_back({"later alternative", h225::AliasAddress::kType, later});
    }
    // SEQUENCE: known extension additions, and additions of a later version skipped by their
    // length.
    {
        TV bcf = TV().Set("requestSeqNum", 7).Set("bandWidth", 640);
        bcf.Set("genericData", TV());
        bcf.fields["genericData"].elements.push_back(TV().Set("id", Choose("standard", 9)));
        cases.push_back({"extension additions", h225::BandwidthConfirm::kType, bcf});
        bcf.unknownAdditions = {{0x01, 0x02}, {}, {0xFF}};
        cases.push_back({"later additions", h225::BandwidthConfirm::kType, bcf});
    }
    // SEQUENCE OF, OBJECT IDENTIFIER and the TYPE-IDENTIFIER open type.
    {
        TV signedToken =
            TV().Set("toBeSigned",
                     TV().Set("tokenOID", TV::Octets({0x2A, 0x03})).Set("timeStamp", 1234567))
                .Set("algorithmOID", TV::Octets({0x2B, 0x06, 0x01}));
        cases.push_back({"open type", h235::CryptoToken::kType,
                         Choose("cryptoSignedToken",
                                TV().Set("tokenOID", TV::Octets({0x00, 0x08, 0x81, 0x6D, 0x00}))
                                    .Set("token", signedToken))});
    }
    return cases;
}

TEST(PerRoundTrip, EveryConstructDecodesToWhatWasEncoded) {
    for (const RoundTrip& c : Cases()) {
        std::vector<uint8_t> bytes = TestEncoder::Encode(c.type, c.value);
        Decoded d = DecodeType(c.type, bytes);
        ASSERT_EQ(d.code, 0) << c.name << ": " << d.error;
        EXPECT_EQ((d.bits + 7) / 8, bytes.size()) << c.name;
        ExpectSame(*d, c.value, c.name);
    }
}

TEST(PerRoundTrip, LaterAlternativeKeepsItsNumber) {
    TV later;
    later.unknownAlternative = 9;
    later.unknownEncoding = {0xDE, 0xAD};
    Decoded d = DecodeType(h225::AliasAddress::kType,
                           TestEncoder::Encode(h225::AliasAddress::kType, later));
    ASSERT_EQ(d.code, 0) << d.error;
    const asn1::TypeDesc* desc = asn1::FindType(h225::AliasAddress::kType);
    EXPECT_EQ((*d).Alternative(), desc->rootCount + desc->extCount + 9u + 1u);
    EXPECT_FALSE((*d).Is(h225::AliasAddress::dialledDigits));
}

TEST(PerRoundTrip, FragmentedLengths) {
    // 20000 octets: one 16K fragment, then a length of 3616.
    std::vector<uint8_t> data(20000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    TV parameter = TV().Set("nonStandardIdentifier", Choose("object", TV::Octets({0x2A})))
                       .Set("data", TV::Octets(data));
    auto bytes = TestEncoder::Encode(h225::NonStandardParameter::kType, parameter);
    Decoded d = DecodeType(h225::NonStandardParameter::kType, bytes);
    ASSERT_EQ(d.code, 0) << d.error;
    ExpectSame(*d, parameter, "data");

    // 65536 and more elements of a SEQUENCE OF: four 16K fragments, then the rest.
    TV pdu;
    TV& control = pdu.fields["h245Control"];
    control.elements.resize(70000);
    control.elements[69999] = TV::Octets({0x42});
    pdu.Set("h245Tunnelling", 1);
    bytes = TestEncoder::Encode(h225::H323_UU_PDU::kType, pdu);
    d = DecodeType(h225::H323_UU_PDU::kType, bytes);
    ASSERT_EQ(d.code, 0) << d.error;
    const Value& list = (*d).Get(h225::H323_UU_PDU::h245Control);
    ASSERT_EQ(list.Count(), 70000u);
    EXPECT_EQ(list.Element(69999).Bytes()[0], 0x42);

    // An unconstrained BIT STRING of 40000 bits.
    TV signature;
    signature.bitLength = 40000;
    signature.bytes.assign(5000, 0x5A);
    TV token = TV().Set("signature", signature);
    bytes = TestEncoder::Encode(h235::SIGNED_EncodedGeneralToken::kType, token);
    d = DecodeType(h235::SIGNED_EncodedGeneralToken::kType, bytes);
    ASSERT_EQ(d.code, 0) << d.error;
    EXPECT_EQ((*d).Get(h235::SIGNED_EncodedGeneralToken::signature).BitLength(), 40000u);
}

TEST(PerRoundTrip, AccessorsOfTheWrongKindGiveNothing) {
    auto bytes = TestEncoder::Encode(h225::TransportAddress::kType, IpAddress({1, 2, 3, 4}, 5));
    Decoded d = DecodeType(h225::TransportAddress::kType, bytes);
    ASSERT_EQ(d.code, 0);
    const Value& address = *d;
    EXPECT_TRUE(address.Is(h225::TransportAddress::ipAddress));
    const Value& ip = address.Get(h225::TransportAddress::ipAddress);
    EXPECT_EQ(ip.Get(h225::TransportAddress_ipAddress::port).Int(), 5);
    // A field of another type, an alternative not chosen, elements of a non-list.
    EXPECT_FALSE(ip.Get(h225::BandwidthConfirm::bandWidth).Present());
    EXPECT_FALSE(address.Get(h225::TransportAddress::ip6Address).Present());
    EXPECT_EQ(ip.Count(), 0u);
    EXPECT_EQ(ip.Element(3).Int(), 0);
    EXPECT_TRUE(ip.Bytes().empty());
    EXPECT_EQ(Value::Absent().Chosen().Alternative(), 0u);
}

} // namespace
