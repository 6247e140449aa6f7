#include "platform/asn1/BitReader.h"

#include <gtest/gtest.h>

namespace {

using asn1::BitReader;

TEST(BitReader, ReadsMostSignificantBitFirstAcrossOctets) {
    const uint8_t data[] = {0xA5, 0x3C, 0xFF, 0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x07};
    BitReader in(data, sizeof data);
    EXPECT_EQ(in.ReadBits(3), 0x5u);  // 101
    EXPECT_EQ(in.ReadBits(7), 0x14u); // 00101 00
    EXPECT_EQ(in.BitPosition(), 10u);
    in.Align();
    EXPECT_EQ(in.BitPosition(), 16u);
    EXPECT_EQ(in.ReadBits(64), 0xFF01800000000007ull);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.BitsLeft(), 0u);
    EXPECT_EQ(in.OctetsConsumed(), sizeof data);
}

TEST(BitReader, FailureIsStickyAndNeverReadsPastTheEnd) {
    const uint8_t data[] = {0xF0, 0x0F};
    BitReader in(data, sizeof data);
    EXPECT_EQ(in.ReadBits(12), 0xF00u);
    EXPECT_EQ(in.ReadBits(5), 0u); // one bit short
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.BitsLeft(), 0u);
    EXPECT_FALSE(in.ReadBit());
    EXPECT_TRUE(in.Failed());

    BitReader empty(nullptr, 5);
    EXPECT_EQ(empty.BitsLeft(), 0u);
    EXPECT_EQ(empty.ReadBits(1), 0u);
    EXPECT_TRUE(empty.Failed());
}

TEST(BitReader, OctetsAndWindows) {
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78};
    BitReader in(data, sizeof data);
    in.ReadBits(4);
    uint8_t out[2] = {};
    EXPECT_TRUE(in.ReadOctets(out, 2)); // unaligned: 0x23, 0x45
    EXPECT_EQ(out[0], 0x23);
    EXPECT_EQ(out[1], 0x45);
    BitReader window;
    EXPECT_FALSE(in.TakeWindow(1, window)); // not on an octet
    EXPECT_TRUE(in.Failed());

    BitReader aligned(data, sizeof data);
    aligned.ReadBits(8);
    ASSERT_TRUE(aligned.TakeWindow(2, window));
    EXPECT_EQ(window.ReadBits(16), 0x3456u);
    EXPECT_TRUE(window.ReadBits(1) == 0 && window.Failed());
    EXPECT_EQ(aligned.ReadBits(8), 0x78u);
    EXPECT_FALSE(aligned.TakeWindow(1, window));
    EXPECT_FALSE(aligned.Skip(1));
}

} // namespace
