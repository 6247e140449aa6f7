#include "media/RTCPPacketText.h"

#include "capture/PacketText.h"
#include "core/Clock_Time.h"
#include "platform/StrFormat.h"
#include "tests/kit/CaptureReader.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string Print(const Bytes& payload) {
    std::string out = "left over";
    PrintRTCPPacket(nullptr, 0, payload.empty() ? nullptr : payload.data(),
                    static_cast<int>(payload.size()), CClock_Time(), "10.0.0.1", "10.0.0.2", 5001,
                    6001, out);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const Bytes kEmptyReceiverReport = {0x80, 0xC9, 0x00, 0x01, 0xAA, 0xBB, 0xCC, 0xDD};
const Bytes kSdesCname = {0x81, 0xCA, 0x00, 0x03, 0xAA, 0xBB, 0xCC, 0xDD,
                          0x01, 0x05, 'h',  'e',  'l',  'l',  'o',  0x00};

const char* const kReceiverReportText =
    "value RTCP ::= Receiver Report :\n"
    "{\n"
    "    Version                      2\n"
    "    Padding                      0\n"
    "    Recption Report Count        0\n"
    "    Packet Type                  201        (Receiver Report)\n"
    "    Length                        1         (8 Bytes)\n"
    "    SSRC of Sender               AABBCCDD\n"
    "}\n\n\n";

TEST(RTCPPacketText, ReceiverReportAndSourceDescription) {
    EXPECT_EQ(Print(Join({kEmptyReceiverReport, kSdesCname})),
              std::string(kReceiverReportText) +
                  "value RTCP ::= Source Description Packet :\n"
                  "{\n"
                  "    Version                      2\n"
                  "    Padding                      0\n"
                  "    Source Count                 1\n"
                  "    Packet Type                  202        (Source Description Packet)\n"
                  "    Length                        3         (16 Bytes)\n"
                  "      SSRC/CSRC 1                AABBCCDD\n"
                  "      CNAME\n"
                  "        Length                   5\n"
                  "        Data                     hello\n"
                  "}\n\n\n");
}

TEST(RTCPPacketText, AppThenSenderReportWithBlock) {
    const Bytes app = {0x80, 0xCC, 0x00, 0x02, 1, 2, 3, 4, 'n', 'a', 'm', 'e'};
    const Bytes sender = {0x81, 0xC8, 0x00, 0x0C,                         // RC 1, 13 words
                          0x12, 0x34, 0x56, 0x78,                         // SSRC
                          0xE2, 0x3A, 0x6B, 0x00, 0x80, 0x00, 0x00, 0x00, // NTP
                          0x00, 0x00, 0x0F, 0xA0,                         // RTP time stamp
                          0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x00, // counts
                          0x0A, 0x0B, 0x0C, 0x0D,                         // source
                          0x40, 0xFF, 0xFF, 0xFE,                         // lost 25 %, -2
                          0x00, 0x01, 0x00, 0x02,                         // highest 65538
                          0x00, 0x00, 0x04, 0xD2,                         // jitter 1234
                          0x00, 0x05, 0x80, 0x00,                         // LSR 5.5 s
                          0x00, 0x01, 0x40, 0x00};                        // DLSR 1.25 s
    EXPECT_EQ(Print(Join({app, sender})),
              "value RTCP ::= App :\n"
              "{\n"
              "    Packet Type                  204        (App)\n"
              "}\n\n\n"
              "value RTCP ::= Sender Report :\n"
              "{\n"
              "    Version                      2\n"
              "    Padding                      0\n"
              "    Recption Report Count        1\n"
              "    Packet Type                  200        (Sender Report)\n"
              "    Length                       12         (52 Bytes)\n"
              "    SSRC of Sender               12345678\n"
              "    NTP TimeStamp (MSW)          E23A6B00   (3795479296 Seconds)\n"
              "    NTP TimeStamp (LSW)          80000000   (0.50000 Seconds)\n"
              "    RTP TimeStamp                00000FA0\n"
              "    Sender's Packet Count        256\n"
              "    Sender's Octet Count         40960\n"
              "    Reception Report Block # 1\n"
              "      SSRC Of Source 1           0A0B0C0D\n"
              "      Fraction Lost              64         (25.00 %)\n"
              "      Cumulative Packets Lost    -2\n"
              "      Highest Sequence Number    65538\n"
              "      Interarrival Jitter        000004D2   (  1.23 Milliseconds)\n"
              "      Last SR                    00058000   (5.50000 Seconds) \n"
              "      Delay Since Last SR        00014000   (  1.25 Seconds)\n"
              "}\n\n\n");
}

TEST(RTCPPacketText, FeedbackAndGoodbye) {
    const Bytes fir = {0x80, 0xC0, 0x00, 0x01, 0x01, 0x02, 0x03, 0x04};
    const Bytes nack = {0x80, 0xC1, 0x00, 0x02, 0x01, 0x02, 0x03, 0x04, 0x00, 0x10, 0x80, 0x01};
    const Bytes bye = {0x81, 0xCB, 0x00, 0x03, 0x01, 0x02, 0x03, 0x04,
                       0x04, 'g',  'o',  'n',  'e',  0,    0,    0};
    const std::string text = Print(Join({fir, nack, bye}));
    EXPECT_EQ(text, "value RTCP ::= Full IntraFrame Request :\n"
                    "{\n"
                    "    Version                      2\n"
                    "    Padding                      0\n"
                    "    MBZ                          0\n"
                    "    Packet Type                  192        (Full IntraFrame Request)\n"
                    "    Length                        1         (8 Bytes)\n"
                    "    SSRC                         01020304\n"
                    "}\n\n\n"
                    "value RTCP ::= Negative Acknowledgement :\n"
                    "{\n"
                    "    Version                      2\n"
                    "    Padding                      0\n"
                    "    MBZ                          0\n"
                    "    Packet Type                  193        (Negative Acknowledgement)\n"
                    "    Length                        2         (12 Bytes)\n"
                    "    SSRC                         01020304\n"
                    "    First Sequence Number        0010\n"
                    "    Bitmask Of Lost PAckets      8001\n"
                    "}\n\n\n"
                    "value RTCP ::= Bye :\n"
                    "{\n"
                    "    Version                      2\n"
                    "    Padding                      0\n"
                    "    Source Count                 1\n"
                    "    Packet Type                  203        (Bye)\n"
                    "    Length                        3         (16 Bytes)\n"
                    "    SSRC of Sender               01020304\n"
                    "    Length                        4         \n"
                    "    Reason For Leaving           gone\n"
                    "}\n\n\n");
}

TEST(RTCPPacketText, UnknownTypeEndsTheText) {
    const Bytes unknown = {0x80, 0xCD, 0x00, 0x01, 1, 2, 3, 4};
    EXPECT_EQ(Print(Join({kEmptyReceiverReport, unknown, kSdesCname})), kReceiverReportText);
    EXPECT_EQ(Print(unknown), "");
}

// A VoIP-metrics block: SSRC of source 01020304, the fields in wire order.
Bytes VoIPBlock(uint8_t signal, uint8_t noise, uint8_t echo, uint8_t rFactor, uint8_t mosLq,
                uint8_t config) {
    return {0x07,    0x00, 0x00,  0x08, 0x01,   0x02, 0x03, 0x04, 0x05,   0x0A,  0x80, 0x10,
            0x00,    0x78, 0x07,  0xD0, 0x00,   0x96, 0x00, 0x28, signal, noise, echo, 0x10,
            rFactor, 0x7F, mosLq, 0x2A, config, 0x00, 0x00, 0x3C, 0x00,   0xF0,  0x01, 0x2C};
}

Bytes ExtendedReport(const Bytes& blocks) {
    const size_t words = (8 + blocks.size()) / 4 - 1;
    Bytes packet = {0x80, 0xCF, 0x00, static_cast<uint8_t>(words), 0xAA, 0xBB, 0xCC, 0xDD};
    packet.insert(packet.end(), blocks.begin(), blocks.end());
    return packet;
}

TEST(RTCPPacketText, VoIPMetricsBlock) {
    const std::string text = Print(ExtendedReport(VoIPBlock(0xEC, 127, 0x8A, 92, 41, 0)));
    std::string expected = "value RTCP ::= Extended Report :\n"
                           "{\n"
                           "    Version                      2\n"
                           "    Padding                      0\n"
                           "    Packet Type                  207        (Extended Report)\n"
                           "    Length                       10         (44 Bytes)\n"
                           "    SSRC of Sender               AABBCCDD\n";
    expected += StrFormat("      Block                      %d                    \n", 1);
    expected += "      Block Type                 VoIP Metrics Report Block (7)\n";
    expected += StrFormat("      Block Length               %d                    \n", 36);
    expected += "      SSRC of Source             01020304      \n";
    expected += StrFormat("      Loss Rate                  %2d   (%5.2f %%)      \n", 5, 1.953125);
    expected += StrFormat("      Discard Rate               %2d   (%5.2f %%)      \n", 10, 3.90625);
    expected += StrFormat("      Burst Density              %2d   (%5.2f %%)      \n", 128, 50.0);
    expected += StrFormat("      Gap Density                %2d   (%5.2f %%)      \n", 16, 6.25);
    expected += StrFormat("      Burst Duration             %4d ms                \n", 120);
    expected += StrFormat("      Gap Duration               %4d ms                \n", 2000);
    expected += StrFormat("      Round Trip Delay           %4d ms                \n", 150);
    expected += StrFormat("      End System Delay           %4d ms                \n", 40);
    expected += StrFormat("      Signal Level              -%3d db                 \n", 20);
    expected += StrFormat("      Noise Level                %3d   (Unavailable)    \n", 127);
    expected += StrFormat("      Residual Echo Return Loss -%3d db                 \n", 10);
    expected += StrFormat("      Gap Threshold              %d                    \n", 16);
    expected += StrFormat("      R Factor                   %3d                    \n", 92);
    expected += StrFormat("      Extended R Factor          %3d   (Unavailable)    \n", 127);
    expected += StrFormat("      MOS LQ                     %3d   (%3.1f)          \n", 41, 4.1);
    expected += StrFormat("      MOS CQ                     %3d   (%3.1f)          \n", 42, 4.2);
    expected += StrFormat("      RX Config                  %02X                     \n", 0);
    expected += StrFormat("      Jitter Buffer Nominal      %4d ms                \n", 60);
    expected += StrFormat("      Jitter Buffer Maximum      %4d ms                \n", 240);
    expected += StrFormat("      Jitter Buffer Abs Maximum  %4d ms                \n", 300);
    expected += "}\n\n\n";
    EXPECT_EQ(text, expected);
}

TEST(RTCPPacketText, LevelsAndScoresByValue) {
    const struct {
        Bytes block;
        std::string line;
    } cases[] = {
        {VoIPBlock(0, 0, 0, 0, 0, 0),
         StrFormat("      Signal Level               %3d db                 \n", 0)},
        {VoIPBlock(126, 0, 0, 0, 0, 0),
         StrFormat("      Signal Level               %3d db                 \n", 126)},
        {VoIPBlock(127, 0, 0, 0, 0, 0),
         StrFormat("      Signal Level               %3d   (Unavailable)    \n", 127)},
        {VoIPBlock(128, 0, 0, 0, 0, 0),
         StrFormat("      Signal Level              -%3d db                 \n", 128)},
        {VoIPBlock(0, 0xFF, 0, 0, 0, 0),
         StrFormat("      Noise Level               -%3d db                 \n", 1)},
        {VoIPBlock(0, 0x50, 0, 0, 0, 0),
         StrFormat("      Noise Level                %3d db                 \n", 80)},
        {VoIPBlock(0, 0, 127, 0, 0, 0),
         StrFormat("      Residual Echo Return Loss  %3d   (Unavailable)    \n", 127)},
        {VoIPBlock(0, 0, 60, 0, 0, 0),
         StrFormat("      Residual Echo Return Loss  %3d db                 \n", 60)},
        {VoIPBlock(0, 0, 0, 127, 0, 0),
         StrFormat("      R Factor                   %3d   (Unavailable)    \n", 127)},
        {VoIPBlock(0, 0, 0, 0, 127, 0),
         StrFormat("      MOS LQ                     %3d   (Unavailable)    \n", 127)},
        {VoIPBlock(0, 0, 0, 0, 0, 0xF0),
         StrFormat("        Packet Loss Concealment  %d   (Standard)       \n", 3) +
             StrFormat("        Jitter Buffer Adaptive   %d   (Adaptive)       \n", 3) +
             StrFormat("        Jitter Buffer Rate       %d                  \n", 0)},
        {VoIPBlock(0, 0, 0, 0, 0, 0x9C),
         StrFormat("        Packet Loss Concealment  %d   (Enhanced)       \n", 2) +
             StrFormat("        Jitter Buffer Adaptive   %d   (Reserved)       \n", 1) +
             StrFormat("        Jitter Buffer Rate       %d                  \n", 12)},
        {VoIPBlock(0, 0, 0, 0, 0, 0x63),
         StrFormat("        Packet Loss Concealment  %d   (Disabled)       \n", 1) +
             StrFormat("        Jitter Buffer Adaptive   %d   (Non Adaptive)       \n", 2) +
             StrFormat("        Jitter Buffer Rate       %d                  \n", 3)},
        {VoIPBlock(0, 0, 0, 0, 0, 0x01),
         StrFormat("        Packet Loss Concealment  %d   (Unspecified)    \n", 0) +
             StrFormat("        Jitter Buffer Adaptive   %d   (Unknown)    \n", 0)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Contains(Print(ExtendedReport(c.block)), c.line)) << c.line;
    EXPECT_FALSE(Contains(Print(ExtendedReport(VoIPBlock(0, 0, 0, 0, 0, 0))), "Concealment"));
}

TEST(RTCPPacketText, OtherBlockTypes) {
    const Bytes blocks = {
        0x01, 0x00, 0x00, 0x01, 1,    2,    3,    4,                      // loss RLE
        0x04, 0x00, 0x00, 0x02, 0xE2, 0x3A, 0x6B, 0x00, 0x40, 0x00, 0, 0, // reference time
        0x06, 0x00, 0x00, 0x00,                                           // statistics summary
        0x09, 0x00, 0x00, 0x00,                                           // unknown
    };
    std::string expected =
        "      Block                      1                    \n"
        "      Block Type                 Loss RLE Report Block (1)\n"
        "      Block Length               8                    \n"
        "      TBD                                              \n"
        "      Block                      2                    \n"
        "      Block Type                 Receiver Reference Time Report Block (4)\n"
        "      Block Length               12                    \n"
        "      NTP TimeStamp (MSW)        E23A6B00   (3795479296 Seconds)\n"
        "      NTP TimeStamp (LSW)        40000000   (0.25000 Seconds)\n"
        "      Block                      3                    \n"
        "      Block Type                 Statistics Summary Report Block (6)\n"
        "      Block Length               4                    \n"
        "      TBD                                              \n"
        "      Block                      4                    \n"
        "      Block Length               4                    \n"
        "}\n\n\n";
    const std::string text = Print(ExtendedReport(blocks));
    EXPECT_TRUE(Contains(text, expected)) << text;
}

// A block whose length reaches past its packet is not shown, and the packet after it still is.
TEST(RTCPPacketText, BlocksAreBoundedByTheirPacket) {
    Bytes xr = ExtendedReport(VoIPBlock(0, 0, 0, 0, 0, 0));
    xr[11] = 0x40; // the block claims 260 bytes
    const std::string text = Print(Join({xr, kEmptyReceiverReport}));
    EXPECT_FALSE(Contains(text, "Block   "));
    EXPECT_TRUE(Contains(text, kReceiverReportText));
}

// Every cut of a compound prints only what is inside the cut; under the sanitizers a read past
// the end would stop the test.
TEST(RTCPPacketText, EveryTruncationStaysInside) {
    const Bytes sender = {0x82, 0xC8, 0x00, 0x12, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0, 0,
                          0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0};
    const Bytes compound = Join({sender,
                                 Bytes(48, 0x01),
                                 kSdesCname,
                                 ExtendedReport(VoIPBlock(1, 2, 3, 4, 5, 6)),
                                 {0x81, 0xCB, 0x00, 0x02, 1, 2, 3, 4, 0x20, 'x', 'y', 'z'}});
    for (size_t length = 0; length <= compound.size(); ++length) {
        const Bytes cut(compound.begin(), compound.begin() + static_cast<long>(length));
        const std::string text = Print(cut);
        if (!text.empty()) {
            EXPECT_EQ(text.substr(text.size() - 3), "\n\n\n") << length;
        }
    }
}

TEST(RTCPPacketText, HeaderFlagPutsThePacketDetailFirst) {
    CClock_Time time;
    time.SetTime(int64_t{1700000000LL * 1000000});
    std::string detail;
    FormatPacketDetail(nullptr, detail, time, "10.0.0.1", "10.0.0.2", 5001, 6001);
    std::string out;
    PrintRTCPPacket(nullptr, 1, kEmptyReceiverReport.data(),
                    static_cast<int>(kEmptyReceiverReport.size()), time, "10.0.0.1", "10.0.0.2",
                    5001, 6001, out);
    EXPECT_EQ(out, detail + kReceiverReportText);
}

TEST(RTCPPacketText, RealExtendedReport) {
    const auto path = testkit::SharedTestData("wiki__Prueba2.pcap");
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "shared capture wiki__Prueba2.pcap not found";
    const auto capture = testkit::ReadUdpDatagrams(path);
    const testkit::UdpDatagram* frame = nullptr;
    for (const auto& d : capture) {
        if (d.frame == 2213)
            frame = &d;
    }
    ASSERT_NE(frame, nullptr);
    const std::string text = Print(frame->payload);
    // tshark's figures for the frame (oracles/wiki__Prueba2.pcap.txt).
    for (const std::string& line : {
             std::string("value RTCP ::= Extended Report :\n"),
             std::string("      Block Type                 VoIP Metrics Report Block (7)\n"),
             StrFormat("      Gap Duration               %4d ms                \n", 2000),
             StrFormat("      Signal Level               %3d   (Unavailable)    \n", 127),
             StrFormat("      Gap Threshold              %d                    \n", 16),
             StrFormat("      R Factor                   %3d                    \n", 92),
             StrFormat("      Extended R Factor          %3d   (Unavailable)    \n", 127),
             StrFormat("      MOS LQ                     %3d   (%3.1f)          \n", 41, 4.1),
             StrFormat("        Packet Loss Concealment  %d   (Standard)       \n", 3),
             StrFormat("        Jitter Buffer Adaptive   %d   (Adaptive)       \n", 3),
             StrFormat("      Jitter Buffer Maximum      %4d ms                \n", 40),
             StrFormat("      Jitter Buffer Abs Maximum  %4d ms                \n", 80),
         })
        EXPECT_TRUE(Contains(text, line)) << line << text;
}

} // namespace
