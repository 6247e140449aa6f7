#include "media/RTPPacketText.h"

#include "capture/PacketText.h"
#include "core/Clock_Time.h"
#include "tests/kit/CaptureReader.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::string Print(const Bytes& packet) {
    std::string out = "left over";
    PrintRTPPacket(nullptr, "10.0.0.1", "10.0.0.2", 4000, 5000, packet.data(), out,
                   static_cast<int>(packet.size()), CClock_Time(), 0);
    return out;
}

// A 12-byte header: version 2, the marker and payload type, sequence 0102, time stamp 11223344,
// SSRC AABBCCDD; then `payload`.
Bytes Rtp(int payloadType, bool marker, const Bytes& payload, uint8_t first = 0x80) {
    Bytes packet = {first, static_cast<uint8_t>((marker ? 0x80 : 0) | payloadType),
                    0x01,  0x02,
                    0x11,  0x22,
                    0x33,  0x44,
                    0xAA,  0xBB,
                    0xCC,  0xDD};
    for (uint8_t byte : payload)
        packet.push_back(byte);
    return packet;
}

const char* const kHead = "value RTP ::= Data :\n"
                          "{\n"
                          "    Version                 2\n"
                          "    Padding                 00\n"
                          "    Extension               00\n"
                          "    CSRC Count              00\n";

const char* const kIds = "    Sequence Number         0102\n"
                         "    Time Stamp              11223344\n"
                         "    SSRC Indentifier        AABBCCDD\n";

TEST(RTPPacketText, G711WithoutPayloadPrintsNone) {
    EXPECT_EQ(Print(Rtp(8, false, {})), std::string(kHead) +
                                            "    Marker                  0\n"
                                            "    Payload Type            08  (G.711 Alaw)\n" +
                                            kIds +
                                            "    RTP Data                (None)\n"
                                            "}\n");
}

TEST(RTPPacketText, SixteenBytesOfStaticTypeShowFourDataBytes) {
    EXPECT_EQ(Print(Rtp(8, false, {0xD5, 0x55, 0x54, 0x57})),
              std::string(kHead) +
                  "    Marker                  0\n"
                  "    Payload Type            08  (G.711 Alaw)\n" +
                  kIds +
                  "    RTP Data                D5555457\n"
                  "}\n");
}

TEST(RTPPacketText, PayloadTypeNames) {
    const struct {
        int type;
        size_t payload;
        const char* line;
    } cases[] = {
        {72, 4, "    Payload Type            72  (Reserved (72))\n"},
        {50, 4, "    Payload Type            50  (Unknown)\n"},
        {100, 5, "    Payload Type            100  (Dynamic)\n"},
        {100, 4, "    Payload Type            100  (Dynamic Payload Type - DTMF)\n"},
        {0, 160, "    Payload Type            00  (G.711 Ulaw)\n"},
    };
    for (const auto& c : cases) {
        const std::string text = Print(Rtp(c.type, false, Bytes(c.payload, 0x11)));
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

TEST(RTPPacketText, DataLineFollowsTheLength) {
    EXPECT_NE(Print(Rtp(0, false, {0xAB})).find("    RTP Data                AB\n"),
              std::string::npos);
    Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_NE(Print(Rtp(0, false, eight)).find("    RTP Data                0102030405060708\n"),
              std::string::npos);
    eight.push_back(9);
    EXPECT_NE(Print(Rtp(0, false, eight)).find("    RTP Data                0102030405060708...\n"),
              std::string::npos);
}

TEST(RTPPacketText, ComfortNoiseShowsLevelAndCoefficients) {
    EXPECT_EQ(Print(Rtp(13, false, {0xC1, 0x05, 0xFA})),
              std::string(kHead) +
                  "    Marker                  0\n"
                  "    Payload Type            13  (Comfort Noise)\n" +
                  kIds +
                  "    Noise Level             65\n"
                  "    Coefficient  1          5\n"
                  "    Coefficient  2          250\n"
                  "}\n");
}

TEST(RTPPacketText, H261PayloadHeader) {
    const Bytes payload = {0xB6, 0x5A, 0x3E, 0x9F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(Print(Rtp(31, true, payload)), std::string(kHead) +
                                                 "    Marker                  1\n"
                                                 "    Payload Type            31  (H.261)\n" +
                                                 kIds +
                                                 "    H.261 Payload Header  \n"
                                                 "       Start Bit                     5\n"
                                                 "       End Bit                       5\n"
                                                 "       INTRA-Frame Encoded           1\n"
                                                 "       Motion Vector Flag            0\n"
                                                 "       GOB Number                    5\n"
                                                 "       Macroblock Address Predictor  20\n"
                                                 "       Quantizer                     15\n"
                                                 "       Horizontal Motion Vector Data -12\n"
                                                 "       Vertical Motion Vector Data   -1\n"
                                                 "    RTP Data                0102030405060708...\n"
                                                 "}\n");
}

TEST(RTPPacketText, H263ModeA) {
    const Bytes payload = {0x0C, 0x5A, 0x13, 0x2A, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(Print(Rtp(34, false, payload)),
              std::string(kHead) +
                  "    Marker                  0\n"
                  "    Payload Type            34  (H.263)\n" +
                  kIds +
                  "    H.263 Payload Header  \n"
                  "       Mode A\n"
                  "       Start Bit                             1\n"
                  "       End Bit                               4\n"
                  "       Source Format                         2 (QCIF)\n"
                  "       Picture Coding Type                   1\n"
                  "       Unrestricted Motion Vector            1\n"
                  "       Syntax Based Arithmetic Coding Option 0\n"
                  "       Advanced Prediction                   1\n"
                  "       Differential Quantization             2\n"
                  "       Temporal Reference - B Frame          3\n"
                  "       Temporal Reference - P Frame          42\n"
                  "    RTP Data                0102030405060708...\n"
                  "}\n");
}

const char* const kModeBLines = "       Start Bit                             0\n"
                                "       End Bit                               0\n"
                                "       Source Format                         3 (CIF)\n"
                                "       Quantization Value                    21\n"
                                "       GOB Number                            7\n"
                                "       MBA                                   66\n"
                                "       Picture Coding Type                   1\n"
                                "       Unrestricted Motion Vector            0\n"
                                "       Syntax Based Arithmetic Coding Option 0\n"
                                "       Advanced Prediction                   1\n"
                                "       Horizontal Motion Vector 1            -0.5\n"
                                "       Vertical Motion Vector 1              1.5\n"
                                "       Horizontal Motion Vector 2            -32.0\n"
                                "       Vertical Motion Vector 2              31.5\n";

TEST(RTPPacketText, H263ModeB) {
    const Bytes payload = {0x80, 0x75, 0x39, 0x08, 0x9F, 0xE0, 0xE0, 0x3F, 0xEE};
    EXPECT_EQ(Print(Rtp(34, false, payload)), std::string(kHead) +
                                                  "    Marker                  0\n"
                                                  "    Payload Type            34  (H.263)\n" +
                                                  kIds + "    H.263 Payload Header  \n" +
                                                  "       Mode B\n" + kModeBLines +
                                                  "    RTP Data                EE...\n"
                                                  "}\n");
}

TEST(RTPPacketText, H263ModeC) {
    const Bytes payload = {0xC0, 0x75, 0x39, 0x08, 0x9F, 0xE0, 0xE0, 0x3F, 0x00, 0x00, 0x0D, 0xFF};
    EXPECT_EQ(Print(Rtp(34, false, payload)),
              std::string(kHead) +
                  "    Marker                  0\n"
                  "    Payload Type            34  (H.263)\n" +
                  kIds + "    H.263 Payload Header  \n" + "       Mode C\n" + kModeBLines +
                  "       Differential Quantization             1\n"
                  "       Temporal Reference - B Frame          5\n"
                  "       Temporal Reference - P Frame          255\n"
                  "    RTP Data                (None)\n"
                  "}\n");
}

TEST(RTPPacketText, CsrcListAndHeaderExtension) {
    // Two CSRCs, then an extension of one word.
    Bytes packet = Rtp(0, false,
                       {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0xBE, 0xDE, 0x00, 0x01,
                        0x10, 0x20, 0x30, 0x40, 0x99},
                       0x92);
    EXPECT_EQ(Print(packet), "value RTP ::= Data :\n"
                             "{\n"
                             "    Version                 2\n"
                             "    Padding                 00\n"
                             "    Extension               01\n"
                             "    CSRC Count              02\n"
                             "    Marker                  0\n"
                             "    Payload Type            00  (G.711 Ulaw)\n"
                             "    Sequence Number         0102\n"
                             "    Time Stamp              11223344\n"
                             "    SSRC Indentifier        AABBCCDD\n"
                             "    CSRC Indentifier 1     00000001\n"
                             "    CSRC Indentifier 2     00000002\n"
                             "       Header Extension Code     BEDE\n"
                             "       Header Extension Length   1\n"
                             "       Header Extension Data     10203040\n"
                             "    RTP Data                99...\n"
                             "}\n");
}

TEST(RTPPacketText, ShortPacketsEndAfterWhatTheyHold) {
    EXPECT_EQ(Print({0x80, 0x08, 0x01, 0x02}), "value RTP ::= Data :\n"
                                               "{\n"
                                               "    Version                 2\n"
                                               "    Padding                 00\n"
                                               "    Extension               00\n"
                                               "    CSRC Count              00\n"
                                               "    Marker                  0\n"
                                               "    Payload Type            08  (G.711 Alaw)\n"
                                               "    Sequence Number         0102\n"
                                               "}\n");
    const std::string eight = Print({0x80, 0x08, 0x01, 0x02, 0x11, 0x22, 0x33, 0x44});
    EXPECT_NE(eight.find("    Time Stamp              11223344\n}\n"), std::string::npos);
    EXPECT_EQ(eight.find("SSRC"), std::string::npos);
}

// Claims beyond the packet's end (15 CSRCs, a huge extension, a cut video header) are shown
// only as far as the packet goes; under the sanitizers a read past the end would stop the test.
TEST(RTPPacketText, ClaimsPastTheEndAreNeverRead) {
    const Bytes claims[] = {
        Rtp(0, false, Bytes(48, 0x11), 0x8F),                      // CC 15 in 60 bytes
        Rtp(0, false, {0xBE, 0xDE, 0xFF, 0xFF, 1, 2, 3, 4}, 0x90), // extension too long
        Rtp(34, false, {0xC0, 0x75, 0x39}),                        // mode C cut short
        Rtp(31, false, {0xB6, 0x5A}),                              // H.261 cut short
        Rtp(13, false, {0x41}, 0x81),                              // CN behind a CSRC
        Rtp(101, false, {0x01, 0x0A, 0x00, 0x00}, 0x81),           // DTMF behind a CSRC
    };
    for (const Bytes& full : claims) {
        for (size_t length = 0; length <= full.size(); ++length) {
            // Each length gets a buffer of exactly its size.
            const Bytes cut(full.begin(), full.begin() + static_cast<long>(length));
            std::string out;
            PrintRTPPacket(nullptr, "", "", 0, 0, cut.empty() ? nullptr : cut.data(), out,
                           static_cast<int>(cut.size()), CClock_Time(), 0);
            EXPECT_EQ(out.substr(out.size() - 2), "}\n");
        }
    }
    const std::string csrc = Print(Rtp(0, false, Bytes(48, 0x11), 0x8F));
    EXPECT_NE(csrc.find("    CSRC Indentifier 12     11111111\n"), std::string::npos);
    EXPECT_EQ(csrc.find("CSRC Indentifier 13"), std::string::npos);
    EXPECT_NE(csrc.find("    RTP Data                (None)\n"), std::string::npos);
    const std::string extension = Print(Rtp(0, false, {0xBE, 0xDE, 0xFF, 0xFF, 1, 2, 3, 4}, 0x90));
    EXPECT_NE(extension.find("       Header Extension Length   65535\n"
                             "       Header Extension Data     01020304\n"
                             "    RTP Data                (None)\n"),
              std::string::npos);
}

TEST(RTPPacketText, HeaderFlagPutsThePacketDetailFirst) {
    const Bytes packet = Rtp(8, false, {});
    CClock_Time time;
    time.SetTime(int64_t{1700000000LL * 1000000 + 250000});
    std::string detail;
    FormatPacketDetail(nullptr, detail, time, "10.0.0.1", "10.0.0.2", 4000, 5000);
    std::string out;
    PrintRTPPacket(nullptr, "10.0.0.1", "10.0.0.2", 4000, 5000, packet.data(), out,
                   static_cast<int>(packet.size()), time, 1);
    EXPECT_EQ(out, detail + Print(packet));
}

std::vector<testkit::UdpDatagram> Capture(const std::string& name) {
    const auto path = testkit::SharedTestData(name);
    return std::filesystem::exists(path) ? testkit::ReadUdpDatagrams(path)
                                         : std::vector<testkit::UdpDatagram>();
}

TEST(RTPPacketText, RealG711Packet) {
    const auto capture = Capture("wiki__sip-rtp-g711.pcap");
    if (capture.empty())
        GTEST_SKIP() << "shared capture wiki__sip-rtp-g711.pcap not found";
    const Bytes wanted = {0x80, 0x00, 0x92, 0xE1, 0x00, 0x00, 0x04, 0x60, 0x34, 0x3D, 0xA9, 0x9B};
    const testkit::UdpDatagram* found = nullptr;
    for (const auto& d : capture) {
        if (d.payload.size() == 172 && std::equal(wanted.begin(), wanted.end(), d.payload.begin()))
            found = &d;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Print(found->payload), "value RTP ::= Data :\n"
                                     "{\n"
                                     "    Version                 2\n"
                                     "    Padding                 00\n"
                                     "    Extension               00\n"
                                     "    CSRC Count              00\n"
                                     "    Marker                  0\n"
                                     "    Payload Type            00  (G.711 Ulaw)\n"
                                     "    Sequence Number         92E1\n"
                                     "    Time Stamp              00000460\n"
                                     "    SSRC Indentifier        343DA99B\n"
                                     "    RTP Data                D7DFDFDEED7BE2D1...\n"
                                     "}\n");
}

TEST(RTPPacketText, RealTelephoneEvents) {
    const auto capture = Capture("sipp__dtmf_2833_1.pcap");
    if (capture.empty())
        GTEST_SKIP() << "shared capture sipp__dtmf_2833_1.pcap not found";
    ASSERT_GE(capture.size(), 10u);
    EXPECT_EQ(Print(capture.front().payload),
              "value RTP ::= Data :\n"
              "{\n"
              "    Version                 2\n"
              "    Padding                 00\n"
              "    Extension               00\n"
              "    CSRC Count              00\n"
              "    Marker                  1\n"
              "    Payload Type            101  (Dynamic Payload Type - DTMF)\n"
              "    Sequence Number         1F30\n"
              "    Time Stamp              000033E0\n"
              "    SSRC Indentifier        0E05384E\n"
              "    DTMF Event              01\n"
              "    DTMF Power              0A (End Bit Not Set)\n"
              "    DTMF Duration           0000\n"
              "}\n");
    // The last packets of the digit carry the end bit.
    EXPECT_NE(Print(capture.back().payload).find("(End Bit Set)\n"), std::string::npos);
}

} // namespace
