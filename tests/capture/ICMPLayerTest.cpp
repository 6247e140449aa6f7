#include "capture/ICMPLayer.h"

#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketText.h"
#include "core/Clock_Time.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ICMPLayerTest, CountsAndReportsUnknownTypesWhateverTheSwitch) {
    ResetLayerStatistics();
    SetQuietReportingOverride(0);
    testkit::ScopedLogCapture log;
    CPacketParameters silent;
    silent.Set(CPacketParameters::kICMPReports, 0);
    CAPO flow("10.0.0.1", 0x0900, "10.0.0.2", 0x1234, 1, &silent);
    const Bytes advertisement = {9, 0, 0x12, 0x34, 1, 2, 3, 4};
    CPacket packet(advertisement.data(), advertisement.size());
    EXPECT_EQ(ICMPLayer(&packet, &flow), 0);
    EXPECT_EQ(log.Occurrences("\nAn ICMP Datagram Contains An Unknown Type Field\nType : 09 (9)\n\n"), 1);
    const Bytes echo = {8, 0, 0, 0, 0, 1, 0, 1};
    CPacket known(echo.data(), echo.size());
    EXPECT_EQ(ICMPLayer(&known, &flow), 0);
    EXPECT_EQ(log.Occurrences("Unknown Type"), 1);
    EXPECT_EQ(NetPackets(NetRow::ICMP), 2);
    EXPECT_EQ(NetBytes(NetRow::ICMP), 16);
    SetQuietReportingOverride(-1);
}

TEST(ICMPLayerTest, Guards) {
    testkit::ScopedLogCapture log;
    CPacket packet;
    CAPO udp("10.0.0.1", 1, "10.0.0.2", 2, 17, &DefaultPacketParameters);
    CAPO bare("10.0.0.1", 1, "10.0.0.2", 2, 1, nullptr);
    EXPECT_EQ(ICMPLayer(nullptr, &udp), 0);
    EXPECT_EQ(ICMPLayer(&packet, &udp), 0);
    EXPECT_EQ(ICMPLayer(&packet, &bare), 0);
    EXPECT_EQ(log.Occurrences("Internet Control Message Protocol Analyzer\nProgram Error 16"), 1);
    EXPECT_EQ(log.Occurrences("Internet Control Message Protocol Analyzer\nProgram Error 18"), 1);
    EXPECT_EQ(log.Occurrences("Internet Control Message Protocol Analyzer\nProgram Error 24"), 1);
}

std::string Format(const Bytes& message) {
    std::string out;
    FormatICMPDatagram(message.data(), static_cast<int>(message.size()), out);
    return out;
}

TEST(FormatICMPDatagramTest, EchoWithAnUndefinedCode) {
    const Bytes echo = {8, 3, 0xAB, 0xCD, 0x00, 0x01, 0x00, 0x02, 0x61, 0x62, 0x63};
    EXPECT_EQ(Format(echo), "    Type                 Echo Message\n"
                            "    Code                 Undefined Code : 03, \n"
                            "    CheckSum             ABCD,  \n"
                            "    Identifier           0001,  \n"
                            "    Sequence Number      0002,  \n"
                            "    Data                 616263000000...\n"
                            "}\n");
}

TEST(FormatICMPDatagramTest, EchoReply) {
    const Bytes reply = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Format(reply), "    Type                 Echo Reply Message\n"
                             "    Code                 0 \n"
                             "    CheckSum             0102,  \n"
                             "    Identifier           0304,  \n"
                             "    Sequence Number      0506,  \n"
                             "    Data :               0708090A0B0C...\n"
                             "}\n");
}

TEST(FormatICMPDatagramTest, UnreachableShowsOnlyWholeLinesOfTheMessage) {
    Bytes unreachable(36, 0);
    unreachable[0] = 3;
    unreachable[1] = 3;
    for (size_t i = 8; i < unreachable.size(); ++i)
        unreachable[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Format(unreachable), "    Type                 Destination Unreachable Message\n"
                                   "    Code                 Port Unreachable \n"
                                   "    CheckSum             0000,  \n"
                                   "    Original Datagram    08090A0B\n"
                                   "                         0C0D0E0F\n"
                                   "                         10111213\n"
                                   "                         14151617\n"
                                   "                         18191A1B\n"
                                   "                         1C1D1E1F\n"
                                   "                         20212223\n"
                                   "}\n");
    Bytes longer(80, 0);
    longer[0] = 3;
    longer[1] = 9;
    const std::string text = Format(longer);
    EXPECT_NE(text.find("Undefined Code : 09, \n"), std::string::npos);
    // Up to byte 47: ten lines.
    size_t lines = 0;
    for (size_t at = text.find("00000000\n"); at != std::string::npos;
         at = text.find("00000000\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 10u);
}

TEST(FormatICMPDatagramTest, OtherTypes) {
    const Bytes redirect = {5, 1, 0, 0, 192, 168, 1, 1, 0x45};
    EXPECT_EQ(Format(redirect), "    Type                 Redirect Message\n"
                                "    Code                 Redirect Datagrams For The Host  \n"
                                "    CheckSum             0000,  \n"
                                "    Gateway Address      C0A80101,  \n"
                                "    Original Datagram    45000000\n"
                                "                         00000000\n"
                                "                         00000000\n"
                                "                         00000000\n"
                                "                         00000000\n"
                                "}\n");
    const Bytes problem = {12, 0, 0, 0, 0x14};
    EXPECT_NE(Format(problem).find("    Code                 Pointer Indicates The Error \n"
                                   "    CheckSum             0000,  \n"
                                   "    Pointer              14,  \n"
                                   "    Original Datagram    00000000\n"),
              std::string::npos);
    const Bytes exceeded = {11, 1};
    EXPECT_NE(Format(exceeded).find("Fragmentation Reassembly Time Exceeded \n"),
              std::string::npos);
    const Bytes timestamp = {14, 0, 0, 0, 0, 1, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Format(timestamp), "    Type                 Timestamp Reply Message\n"
                                 "    Code                 0 \n"
                                 "    CheckSum             0000,  \n"
                                 "    Identifier           0001,  \n"
                                 "    Sequence Number      0002,  \n"
                                 "    Original Timestamp   0102,  \n"
                                 "    Receive Timestamp    0506,  \n"
                                 "    Transmit Timestamp   090A,  \n"
                                 "}\n");
    const Bytes information = {16, 0, 0, 0, 0, 7, 0, 8};
    EXPECT_EQ(Format(information), "    Type                 Information Reply Message\n"
                                   "    Code                 0 \n"
                                   "    CheckSum             0000,  \n"
                                   "    Identifier           0007,  \n"
                                   "    Sequence Number      0008,  \n"
                                   "}\n");
    EXPECT_EQ(Format(Bytes{42}), "    Type                 Invalid Type : 2A \n}\n");
    const Bytes quench = {4, 0};
    EXPECT_EQ(Format(quench).rfind("    Type                 Source Quench Message\n", 0), 0u);
}

TEST(FormatICMPDatagramTest, DetailBlockComesFirst) {
    CClock_Time time;
    time.SetTime(int64_t{5});
    PacketDetailArgs detail;
    detail.captureTime = &time;
    detail.sourceAddress = "10.0.0.1";
    detail.destAddress = "10.0.0.2";
    std::string out = "old";
    const Bytes echo = {8, 0, 0, 0, 0, 0, 0, 0};
    FormatICMPDatagram(echo.data(), static_cast<int>(echo.size()), out, &detail);
    EXPECT_EQ(out.rfind("Packet Number           : 5\n", 0), 0u);
    EXPECT_NE(out.find("Destination Port        : 0\n\n    Type                 Echo Message\n"),
              std::string::npos);
}

} // namespace
