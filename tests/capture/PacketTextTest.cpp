#include "capture/PacketText.h"

#include "capture/PerformanceClock.h"
#include "core/Clock_Time.h"
#include "platform/StrFormat.h"

#include <gtest/gtest.h>

namespace {

CClock_Time TimeOf(int64_t microseconds) {
    CClock_Time time;
    time.SetTime(microseconds);
    return time;
}

TEST(PacketTextTest, PacketDetailWithoutCall) {
    const CClock_Time time = TimeOf(42);
    std::string out = "replaced";
    FormatPacketDetail(nullptr, out, time, "10.0.0.1", "10.0.0.2", 5060, 5062);
    EXPECT_EQ(out,
              "Packet Number           : 42\nTimestamp               : " + time.FormatDateTime() +
                  "\n\nSource IP Address       : 10.0.0.1\nSource Port             : "
                  "5060\n\nDestination IP Address  : 10.0.0.2\nDestination Port        : "
                  "5062\n\n");
}

TEST(PacketTextTest, PacketDetailOfSipAndH323Calls) {
    const CClock_Time time = TimeOf(7);
    const std::string head =
        "Packet Number           : 7\nTimestamp               : " + time.FormatDateTime() + "\n\n";
    PacketDetailCall sip;
    sip.kind = PacketDetailCall::Kind::Sip;
    sip.callId = "abc@host";
    std::string out;
    FormatPacketDetail(&sip, out, time, "1.2.3.4", "5.6.7.8", 1, 2);
    EXPECT_EQ(out, head + "Source IP Address       : 1.2.3.4\nSource Port             : 1\n\n"
                          "Destination IP Address  : 5.6.7.8\nDestination Port        : 2\n\n"
                          "Call ID                 : abc@host\n\n\n");

    PacketDetailCall h323;
    h323.kind = PacketDetailCall::Kind::H323;
    h323.sourceE164 = "100";
    h323.destE164 = "200";
    h323.sourceH323Id = "alice";
    h323.destH323Id = "bob";
    h323.conferenceId = "CONF";
    h323.callId = "CALL";
    FormatPacketDetail(&h323, out, time, "1.2.3.4", "5.6.7.8", 1720, 1721);
    EXPECT_EQ(out, head + "Source IP Address       : 1.2.3.4\nSource Port             : 1720\n"
                          "Source E.164 Alias      : 100\nSource H.323 ID         : alice\n\n"
                          "Destination IP Address  : 5.6.7.8\nDestination Port        : 1721\n"
                          "Destination E.164 Alias : 200\nDestination H.323 ID    : bob\n\n"
                          "Conference ID           : CONF\nCall ID                 : CALL\n\n\n");
}

TEST(PacketTextTest, AddressHelpers) {
    const uint8_t mac[] = {0x00, 0x1a, 0x2B, 0xff, 0x10, 0x01};
    EXPECT_EQ(FormatMACAddress(mac), "001A2BFF1001");
    EXPECT_EQ(FormatIPAddress(0x0A010203), "10.1.2.3");
    const uint8_t ip[] = {192, 168, 0, 255};
    EXPECT_EQ(FormatIPAddressBytes(ip), "192.168.0.255");
    char buffer[16];
    FormatIPAddressToBuffer(0xFFFFFFFF, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "255.255.255.255");
    char small[5];
    FormatIPAddressToBuffer(0x0A010203, small, sizeof small);
    EXPECT_STREQ(small, "10.1");
}

// Every byte value, in every place, is written as the printf formats wrote it.
TEST(PacketTextTest, AddressHelpersWriteEveryByteAsPrintfDoes) {
    for (unsigned v = 0; v < 256; ++v) {
        const auto b = static_cast<uint8_t>(v);
        const auto c = static_cast<uint8_t>(255 - v);
        const uint8_t mac[] = {b, c, b, 0, 0xFF, c};
        EXPECT_EQ(FormatMACAddress(mac),
                  StrFormat("%02X%02X%02X%02X%02X%02X", b, c, b, 0, 0xFF, c));
        const uint8_t ip[] = {b, c, 0, b};
        EXPECT_EQ(FormatIPAddressBytes(ip), StrFormat("%d.%d.%d.%d", b, c, 0, b));
        const uint32_t address = (uint32_t{c} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | b;
        EXPECT_EQ(FormatIPAddress(address), StrFormat("%d.%d.%d.%d", c, b, c, b));
    }
}

TEST(PacketTextTest, ParseIPAddress) {
    EXPECT_EQ(ParseIPAddress("10.1.2.3"), 10LL * 16777216 + 1 * 65536 + 2 * 256 + 3);
    EXPECT_EQ(ParseIPAddress(""), -1);
    EXPECT_EQ(ParseIPAddress("10.1"), 10LL * 16777216 + 65536);
    EXPECT_EQ(ParseIPAddress("255.255.255.255"), 0xFFFFFFFFLL);
    // Very long texts are read only up to their 1023rd character.
    EXPECT_EQ(ParseIPAddress("1.2.3.4" + std::string(5000, '9')),
              ParseIPAddress("1.2.3.4" + std::string(1016, '9')));
}

TEST(PacketTextTest, ReadBits) {
    const uint8_t bytes[] = {0b10110100, 0x12, 0x34, 0x56};
    EXPECT_EQ(ReadBits8(bytes, 0, 7, 2), 0b10u);
    EXPECT_EQ(ReadBits8(bytes, 0, 5, 3), 0b110u);
    EXPECT_EQ(ReadBits8(bytes, 0, 3, 4), 0b0100u);
    EXPECT_EQ(ReadBits16(bytes, 1, 15, 4), 0x1u);
    EXPECT_EQ(ReadBits16(bytes, 1, 11, 8), 0x23u);
    EXPECT_EQ(ReadBits32(bytes, 0, 31, 32), 0xB4123456u);
    EXPECT_EQ(ReadBits32(bytes, 0, 23, 16), 0x1234u);
    EXPECT_EQ(ReadBits8(bytes, 0, 7, 0), 0u);
}

TEST(PacketTextTest, HexDumpOfTwentyBytes) {
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<uint8_t>('A' + i);
    bytes[1] = 0x00;
    std::string out;
    HexDump(bytes, out, 20);
    EXPECT_EQ(out, "Length = 20\n"
                   "41 00 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 A.CDEFGHIJKLMNOP\n"
                   "51 52 53 54                                     QRST            \n");
    std::string untouched = "keep";
    HexDump(nullptr, untouched, 3);
    HexDump(bytes, untouched, 0);
    EXPECT_EQ(untouched, "keep");
}

TEST(PacketTextTest, HexEncodeAndOctetStrings) {
    const uint8_t bytes[] = {0x00, 0xAB, 0x7f};
    std::string out;
    EXPECT_EQ(HexEncode(bytes, out, 3), 7);
    EXPECT_EQ(out, "00AB7F");
    EXPECT_EQ(OctetStringAsText("'414243'H"), "\"ABC\"");
    EXPECT_EQ(OctetStringAsText("'41420043'H"), "\"AB\"");
    EXPECT_EQ(OctetStringAsText("nonsense"), "\"\"");
}

TEST(PacketTextTest, DscpNames) {
    struct Case {
        int value;
        const char* name;
    };
    const Case cases[] = {
        {0, "Default (000000)"}, {32, "CS1 (001000)"},   {40, "AF11 (001010)"},
        {48, "AF12 (001100)"},   {56, "AF13 (001110)"},  {64, "CS2 (010000)"},
        {72, "AF21 (010010)"},   {80, "AF22 (010100)"},  {88, "AF23 (010110)"},
        {96, "CS3 (011000)"},    {104, "AF31 (011010)"}, {112, "AF32 (011100)"},
        {120, "AF33 (011110)"},  {128, "CS4 (100000)"},  {136, "AF41 (100010)"},
        {144, "AF42 (100100)"},  {152, "AF43 (100110)"}, {160, "CS5 (101000)"},
        {184, "EF (101110)"},    {192, "CS6 (110000)"},  {224, "CS7 (111000)"},
        {46, "Unknown (2E)"},    {1, "Unknown (1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDSCPName(c.value), c.name) << c.value;
}

TEST(PacketTextTest, CodecClasses) {
    for (int codec : {0, 8, 18, 130, 165})
        EXPECT_TRUE(IsAudioCodec(codec)) << codec;
    for (int codec : {19, 25, 129, 166})
        EXPECT_FALSE(IsAudioCodec(codec)) << codec;
    for (int codec : {25, 26, 28, 31, 32, 34, 200, 204, 206, 208})
        EXPECT_TRUE(IsVideoCodec(codec)) << codec;
    for (int codec : {27, 33, 205, 207, 0})
        EXPECT_FALSE(IsVideoCodec(codec)) << codec;
}

} // namespace

namespace {

TEST(PerformanceClockTest, ElapsedIsTheDistanceEitherWay) {
    EXPECT_DOUBLE_EQ(ElapsedMilliseconds(0, 2500000), 2.5);
    EXPECT_DOUBLE_EQ(ElapsedMilliseconds(2500000, 0), 2.5);
    EXPECT_DOUBLE_EQ(ElapsedSeconds(3000000000, 1000000000), 2.0);
    const int64_t first = GetPerformanceCounter();
    EXPECT_LE(first, GetPerformanceCounter());
}

} // namespace
