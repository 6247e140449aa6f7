#include "trapgen/SnmpMessage.h"

#include "tests/trapgen/HexBytes.h"

#include <algorithm>
#include <gtest/gtest.h>

using testkit::HexBytes;
using testkit::HexText;

namespace {

constexpr const char* kV1Example =
    "30 3D 02 01 00 04 06 70 75 62 6C 69 63 A4 30 06 08 2B 06 01 04 01 81 FD 59 40 04 C0 00 02 "
    "0A 02 01 06 02 01 01 43 02 30 39 30 14 30 12 06 09 2B 06 01 04 01 81 FD 59 01 04 05 70 72 "
    "6F 62 65";
constexpr const char* kV2cExample =
    "30 56 02 01 01 04 06 70 75 62 6C 69 63 A7 49 02 01 01 02 01 00 02 01 00 30 3E 30 0E 06 08 "
    "2B 06 01 02 01 01 03 00 43 02 30 39 30 18 06 0A 2B 06 01 06 03 01 01 04 01 00 06 0A 2B 06 "
    "01 04 01 81 FD 59 00 01 30 12 06 09 2B 06 01 04 01 81 FD 59 01 04 05 70 72 6F 62 65";

std::unique_ptr<CSnmpVarbind> StringVarbind(const char* oid, std::string_view text) {
    return std::make_unique<CSnmpVarbind>(CSnmpOid::FromText(oid, nullptr),
                                          CSnmpString::FromText(text, nullptr));
}

} // namespace

TEST(SnmpMessageTest, V1TrapWorkedExample) {
    CSnmpMessage message;
    message.AddVarbind(StringVarbind("1.3.6.1.4.1.32473.1", "probe"));
    message.SetPduType(kPduTrapV1);
    message.SetVersion(0);
    message.SetTimeStamp(12345);
    ASSERT_TRUE(message.SetCommunity("public", nullptr));
    ASSERT_TRUE(message.SetEnterprise("1.3.6.1.4.1.32473", nullptr));
    ASSERT_TRUE(message.SetAgentAddress("192.0.2.10", nullptr));
    message.SetGenericType(6);
    message.SetSpecificType(1);

    auto bytes = message.EncodeToBytes();
    EXPECT_EQ(bytes.size(), 63u);
    EXPECT_EQ(HexText(bytes), HexText(HexBytes(kV1Example)));
}

TEST(SnmpMessageTest, V2cTrapWorkedExample) {
    CSnmpMessage message;
    message.AddVarbind(StringVarbind("1.3.6.1.4.1.32473.1", "probe"));
    message.SetPduType(kPduTrapV2);
    message.SetVersion(1);
    message.SetRequestId(1);
    message.SetErrorStatus(0);
    message.SetErrorIndex(0);
    ASSERT_TRUE(message.AddV2TrapVarbinds(12345, "1.3.6.1.4.1.32473", 6, 1, nullptr));

    auto bytes = message.EncodeToBytes();
    EXPECT_EQ(bytes.size(), 88u);
    EXPECT_EQ(HexText(bytes), HexText(HexBytes(kV2cExample)));
    EXPECT_EQ(message.GetVarbindOid(1), "1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(message.GetVarbindType(1), "TimeTick");
    EXPECT_EQ(message.GetVarbindValue(2), "1.3.6.1.4.1.32473.0.1");
    EXPECT_EQ(message.GetVarbindValue(3), "probe");
    EXPECT_EQ(message.GetVarbindValue(4), "NULL");
    EXPECT_EQ(message.GetVarbindValue(0), "NULL");
}

TEST(SnmpMessageTest, TrapIdentifierOfEachGenericType) {
    struct Case {
        int32_t generic;
        const char* enterprise;
        const char* trapId;
    };
    const Case cases[] = {
        {0, "1.3.6.1.4.1.32473", "1.3.6.1.6.3.1.1.5.1"},
        {3, "1.3.6.1.4.1.32473", "1.3.6.1.6.3.1.1.5.4"},
        {5, "1.3.6.1.4.1.32473", "1.3.6.1.6.3.1.1.5.6"},
        {6, "1.3.6.1.4.1.32473", "1.3.6.1.4.1.32473.0.7"},
        {-1, "1.3.6.1.4.1.32473", "1.3.6.1.4.1.32473.0.7"},
        {6, "", "0.7"},
    };
    for (const Case& c : cases) {
        CSnmpMessage message(kPduTrapV2, 1);
        ASSERT_TRUE(message.AddV2TrapVarbinds(0, c.enterprise, c.generic, 7, nullptr));
        EXPECT_EQ(message.GetVarbindValue(2), c.trapId) << c.generic;
    }
    CSnmpMessage coldStart(kPduTrapV2, 1);
    ASSERT_TRUE(coldStart.AddV2TrapVarbinds(0, "", 3, 0, nullptr));
    auto bytes = coldStart.EncodeToBytes();
    auto second =
        HexBytes("30 17 06 0A 2B 06 01 06 03 01 01 04 01 00 06 09 2B 06 01 06 03 01 01 05 04");
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), second.begin(), second.end()), bytes.end());
}

TEST(SnmpMessageTest, MalformedEnterpriseGivesNoTrap) {
    CSnmpMessage message(kPduTrapV2, 1);
    std::string error;
    EXPECT_FALSE(message.AddV2TrapVarbinds(0, "1.3.x", 6, 1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(message.GetVarbindCount(), 0u);
    // Not a notification: nothing is added, and that is no failure.
    CSnmpMessage v1(kPduTrapV1, 0);
    EXPECT_TRUE(v1.AddV2TrapVarbinds(0, "1.3.6", 6, 1, nullptr));
    EXPECT_EQ(v1.GetVarbindCount(), 0u);
}

TEST(SnmpMessageTest, VarbindListLengthsAroundTheLongForm) {
    // One varbind of name 1.3 (06 01 2B) and a string of n bytes has 3 + 2 + n content bytes
    // while n stays below 127, so its encoding is 2 + 5 + n bytes.
    struct Case {
        size_t listContent;
        const char* lengthBytes;
    };
    const Case cases[] = {{126, "30 7E"}, {127, "30 81 7F"}, {256, "30 82 01 00"}};
    for (const Case& c : cases) {
        CSnmpMessage message(kPduTrapV1, 0);
        // Fill with varbinds of 7 + n bytes until the list content is exact.
        size_t left = c.listContent;
        while (left > 0) {
            size_t chunk = left > 100 ? 60 : left;
            size_t text = chunk - 7;
            message.AddVarbind(StringVarbind("1.3", std::string(text, 'v')));
            left -= chunk;
        }
        auto bytes = message.EncodeToBytes();
        // 30 len 02 01 00 04 06 public A4 len, then the varbind list (the body is empty).
        auto expected = HexBytes(c.lengthBytes);
        auto at = std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end());
        ASSERT_NE(at, bytes.end()) << c.listContent;
        EXPECT_EQ(static_cast<size_t>(bytes.end() - at), expected.size() + c.listContent)
            << c.listContent;
    }
}

TEST(SnmpMessageTest, VarbindWithoutValueIsNull) {
    CSnmpMessage message(kPduTrapV1, 0);
    message.AddVarbind(std::make_unique<CSnmpVarbind>(CSnmpOid::FromText("1.3", nullptr), nullptr));
    auto bytes = message.EncodeToBytes();
    auto tail = HexBytes("30 07 30 05 06 01 2B 05 00");
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size())));
    EXPECT_EQ(message.GetVarbindType(1), "NULL");
}

TEST(SnmpMessageTest, PduTypesAndVersions) {
    CSnmpMessage inform(kPduInformRequest, 0);
    EXPECT_EQ(inform.GetVersion(), 1);
    CSnmpMessage trap2(kPduTrapV2, 0);
    EXPECT_EQ(trap2.GetVersion(), 0);
    trap2.SetVersion(1);
    EXPECT_EQ(trap2.GetVersion(), 1);
    EXPECT_EQ(inform.Body()->GetAgentAddress(), "255.255.255.255");

    CSnmpMessage empty;
    EXPECT_FALSE(empty.GetVersion().has_value());
    EXPECT_EQ(empty.GetPduType(), 0xFF);
    // Without a body only the community is written.
    EXPECT_EQ(HexText(empty.EncodeToBytes()), "30 08 04 06 70 75 62 6C 69 63");

    // An unknown identifier is recorded but keeps the body there was.
    trap2.SetPduType(0xA8);
    EXPECT_EQ(trap2.GetRequestedPduType(), 0xA8);
    EXPECT_EQ(trap2.GetPduType(), kPduTrapV2);
    EXPECT_EQ(trap2.EncodeToBytes()[13], kPduTrapV2);
}

TEST(SnmpMessageTest, EncodingFillsItsSizeExactly) {
    CSnmpMessage message(kPduTrapV1, 0);
    ASSERT_TRUE(message.SetEnterprise("1.3.6.1.4.1.32473", nullptr));
    ASSERT_TRUE(message.SetAgentAddress("192.0.2.10", nullptr));
    message.SetGenericType(-1);
    message.SetSpecificType(INT32_MIN);
    message.SetTimeStamp(2147483647);
    for (int i = 0; i < 50; ++i)
        message.AddVarbind(StringVarbind("1.3.6.1.4.1.32473.1.2.3", std::string(i * 7, 'q')));
    auto bytes = message.EncodeToBytes();
    EXPECT_EQ(bytes.size(), message.EncodedSize());
    EXPECT_EQ(bytes[0], 0x30);
    // The generic type -1 goes out as the one-byte INTEGER FF.
    auto generic = HexBytes("02 01 FF 02 04 80 00 00 00 43 04 7F FF FF FF");
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), generic.begin(), generic.end()), bytes.end());
}
