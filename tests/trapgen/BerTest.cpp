#include "trapgen/Ber.h"
#include "trapgen/SnmpIpAddress.h"
#include "trapgen/SnmpNumber.h"
#include "trapgen/SnmpOid.h"
#include "trapgen/SnmpString.h"

#include "tests/trapgen/HexBytes.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using testkit::HexBytes;
using testkit::HexText;

namespace {

std::vector<uint8_t> LengthBytes(size_t length) {
    std::vector<uint8_t> bytes(BerLengthSize(length));
    uint8_t* cursor = bytes.data();
    EncodeBerLength(cursor, length);
    EXPECT_EQ(cursor, bytes.data() + bytes.size()) << "length " << length;
    return bytes;
}

std::vector<uint8_t> SubidentifierBytes(uint64_t value) {
    std::vector<uint8_t> bytes;
    AppendSubidentifier(bytes, value);
    return bytes;
}

std::vector<uint8_t> Bytes(const std::unique_ptr<CSnmpValue>& value) {
    return value ? value->GetBytes() : std::vector<uint8_t>{};
}

struct EncodingCase {
    const char* what;
    std::function<std::vector<uint8_t>()> encode;
    const char* expected;
};

} // namespace

TEST(BerTest, EncodingsComeOutByteForByte) {
    const EncodingCase cases[] = {
        // Lengths: 127 and above take the long form.
        {"length 0", [] { return LengthBytes(0); }, "00"},
        {"length 126", [] { return LengthBytes(126); }, "7E"},
        {"length 127", [] { return LengthBytes(127); }, "81 7F"},
        {"length 128", [] { return LengthBytes(128); }, "81 80"},
        {"length 255", [] { return LengthBytes(255); }, "81 FF"},
        {"length 256", [] { return LengthBytes(256); }, "82 01 00"},
        {"length 65535", [] { return LengthBytes(65535); }, "82 FF FF"},
        {"length 65536", [] { return LengthBytes(65536); }, "83 01 00 00"},
        // INTEGER: minimal two's complement.
        {"integer 0", [] { return CSnmpInteger(0).GetBytes(); }, "02 01 00"},
        {"integer 127", [] { return CSnmpInteger(127).GetBytes(); }, "02 01 7F"},
        {"integer 128", [] { return CSnmpInteger(128).GetBytes(); }, "02 02 00 80"},
        {"integer 255", [] { return CSnmpInteger(255).GetBytes(); }, "02 02 00 FF"},
        {"integer 256", [] { return CSnmpInteger(256).GetBytes(); }, "02 02 01 00"},
        {"integer -1", [] { return CSnmpInteger(-1).GetBytes(); }, "02 01 FF"},
        {"integer -128", [] { return CSnmpInteger(-128).GetBytes(); }, "02 01 80"},
        {"integer -129", [] { return CSnmpInteger(-129).GetBytes(); }, "02 02 FF 7F"},
        {"integer 32768", [] { return CSnmpInteger(32768).GetBytes(); }, "02 03 00 80 00"},
        {"integer max", [] { return CSnmpInteger(2147483647).GetBytes(); }, "02 04 7F FF FF FF"},
        {"integer min", [] { return CSnmpInteger(INT32_MIN).GetBytes(); }, "02 04 80 00 00 00"},
        // The application number kinds follow the same rule under their own identifiers.
        {"counter -1", [] { return CSnmpCounter(-1).GetBytes(); }, "41 01 FF"},
        {"gauge 300", [] { return CSnmpGauge(300).GetBytes(); }, "42 02 01 2C"},
        {"timeticks 0", [] { return CSnmpTimeTick(0).GetBytes(); }, "43 01 00"},
        {"timeticks 12345", [] { return CSnmpTimeTick(12345).GetBytes(); }, "43 02 30 39"},
        // OBJECT IDENTIFIER.
        {"oid enterprise", [] { return Bytes(CSnmpOid::FromText("1.3.6.1.4.1.32473", nullptr)); },
         "06 08 2B 06 01 04 01 81 FD 59"},
        {"oid 2.100.3", [] { return Bytes(CSnmpOid::FromText("2.100.3", nullptr)); },
         "06 03 81 34 03"},
        {"oid 0.0", [] { return Bytes(CSnmpOid::FromText("0.0", nullptr)); }, "06 01 00"},
        {"oid leading dot", [] { return Bytes(CSnmpOid::FromText(".1.3.6", nullptr)); },
         "06 02 2B 06"},
        {"oid top arc", [] { return Bytes(CSnmpOid::FromText("1.3.4294967295", nullptr)); },
         "06 06 2B 8F FF FF FF 7F"},
        {"subid 127", [] { return SubidentifierBytes(127); }, "7F"},
        {"subid 128", [] { return SubidentifierBytes(128); }, "81 00"},
        {"subid 16383", [] { return SubidentifierBytes(16383); }, "FF 7F"},
        {"subid 16384", [] { return SubidentifierBytes(16384); }, "81 80 00"},
        {"subid 268435455", [] { return SubidentifierBytes(268435455); }, "FF FF FF 7F"},
        // OCTET STRING from text and from hexadecimal digits.
        {"string", [] { return Bytes(CSnmpString::FromText("probe", nullptr)); },
         "04 05 70 72 6F 62 65"},
        {"string empty", [] { return Bytes(CSnmpString::FromText("", nullptr)); }, "04 00"},
        {"octets 0x0A1B", [] { return Bytes(CSnmpString::FromHexText("0x0A1B", nullptr)); },
         "04 02 0A 1B"},
        {"octets 0xABC", [] { return Bytes(CSnmpString::FromHexText("0xABC", nullptr)); },
         "04 02 0A BC"},
        {"octets x1", [] { return Bytes(CSnmpString::FromHexText("x1", nullptr)); }, "04 01 01"},
        {"octets 0x", [] { return Bytes(CSnmpString::FromHexText("0x", nullptr)); }, "04 00"},
        {"octets 0X12", [] { return Bytes(CSnmpString::FromHexText("0X12", nullptr)); }, "04 00"},
        {"octets no x", [] { return Bytes(CSnmpString::FromHexText("1234", nullptr)); }, "04 00"},
        // IpAddress.
        {"ip", [] { return Bytes(CSnmpIpAddress::FromText("192.0.2.10", nullptr)); },
         "40 04 C0 00 02 0A"},
        {"ip 300", [] { return Bytes(CSnmpIpAddress::FromText("10.1.1.300", nullptr)); },
         "40 04 0A 01 01 2C"},
        {"ip empty", [] { return Bytes(CSnmpIpAddress::FromText("", nullptr)); },
         "40 04 00 00 00 00"},
    };
    for (const EncodingCase& c : cases)
        EXPECT_EQ(HexText(c.encode()), HexText(HexBytes(c.expected))) << c.what;
}

TEST(BerTest, ElementsOfLongContentTakeTheLongLengthForm) {
    auto of126 = CSnmpString::FromText(std::string(126, 'a'), nullptr);
    auto of127 = CSnmpString::FromText(std::string(127, 'a'), nullptr);
    ASSERT_TRUE(of126 && of127);
    EXPECT_EQ(of126->GetBytes().size(), 128u);
    EXPECT_EQ(of127->GetBytes().size(), 130u);
    EXPECT_EQ(of127->GetBytes()[1], 0x81);
    EXPECT_EQ(of127->GetBytes()[2], 0x7F);
}

TEST(BerTest, MalformedTextsAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::function<bool(std::string*)> make;
    };
    const Case cases[] = {
        {"oid empty", [](std::string* e) { return !!CSnmpOid::FromText("", e); }},
        {"oid dots only", [](std::string* e) { return !!CSnmpOid::FromText("...", e); }},
        {"oid one arc", [](std::string* e) { return !!CSnmpOid::FromText("1", e); }},
        {"oid negative", [](std::string* e) { return !!CSnmpOid::FromText("1.3.-6", e); }},
        {"oid above 2^32-1",
         [](std::string* e) { return !!CSnmpOid::FromText("1.3.4294967296", e); }},
        {"oid letters", [](std::string* e) { return !!CSnmpOid::FromText("1.3.6a", e); }},
        {"oid first arc 3", [](std::string* e) { return !!CSnmpOid::FromText("3.1", e); }},
        {"oid 1.40", [](std::string* e) { return !!CSnmpOid::FromText("1.40", e); }},
        {"oid 129 arcs",
         [](std::string* e) {
             std::string text = "1.3";
             for (int i = 0; i < 127; ++i)
                 text += ".1";
             return !!CSnmpOid::FromText(text, e);
         }},
        {"ip three parts", [](std::string* e) { return !!CSnmpIpAddress::FromText("10.1.1", e); }},
        {"ip trailing dot",
         [](std::string* e) { return !!CSnmpIpAddress::FromText("10.1.1.", e); }},
        {"ip one part", [](std::string* e) { return !!CSnmpIpAddress::FromText("10", e); }},
        {"ip name", [](std::string* e) { return !!CSnmpIpAddress::FromText("a.b.c.d", e); }},
        {"ip negative", [](std::string* e) { return !!CSnmpIpAddress::FromText("1.2.3.-4", e); }},
        {"string 65536",
         [](std::string* e) { return !!CSnmpString::FromText(std::string(65536, 'x'), e); }},
        {"octets 65536",
         [](std::string* e) {
             return !!CSnmpString::FromHexText("0x" + std::string(131072, 'A'), e);
         }},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(c.make(&error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The largest faithful string and identifier are still accepted.
    EXPECT_TRUE(CSnmpString::FromText(std::string(65535, 'x'), nullptr));
    std::string longest = "1.3";
    for (int i = 0; i < 126; ++i)
        longest += ".4294967295";
    EXPECT_TRUE(CSnmpOid::FromText(longest, nullptr));
}

TEST(BerTest, TextFormsReadBackTheValues) {
    EXPECT_EQ(CSnmpOid::FromText("1.3.6.1.4.1.32473", nullptr)->GetText(), "1.3.6.1.4.1.32473");
    EXPECT_EQ(CSnmpOid::FromText("2.100.3", nullptr)->GetText(), "2.100.3");
    EXPECT_EQ(CSnmpIpAddress::FromText("192.0.2.10", nullptr)->GetText(), "192.0.2.10");
    EXPECT_EQ(CSnmpInteger(-129).GetText(), "-129");
    EXPECT_EQ(CSnmpString::FromText("probe", nullptr)->GetText(), "probe");
    EXPECT_EQ(CSnmpString::FromText(std::string("a\x01", 2), nullptr)->GetText(), "6101");
    EXPECT_EQ(CSnmpString::FromText(std::string("ab\0", 3), nullptr)->GetText(), "ab");
    EXPECT_EQ(CSnmpString::FromHexText("0x4142", nullptr)->GetText(), "4142");
    EXPECT_EQ(CSnmpString::FromHexText("0x414200", nullptr)->GetText(), "AB");
}
