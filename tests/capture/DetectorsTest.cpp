#include "capture/Detectors.h"

#include "capture/APO.h"
#include "capture/PacketParameters.h"
#include "core/Configuration.h"
#include "tests/capture/FrameBuilder.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using testkit::Bytes;
using testkit::RtpPacket;
using testkit::ToBytes;

CAPO Flow(int sourcePort, int destPort) {
    return CAPO("10.0.0.1", sourcePort, "10.0.0.2", destPort, 17, &DefaultPacketParameters);
}

int Detect(int (*detector)(CAPO*, const unsigned char*, int), CAPO& flow, const Bytes& payload) {
    return detector(&flow, payload.data(), static_cast<int>(payload.size()));
}

// The SIP text of at least 50 bytes that every SIP case starts from.
const std::string kInvite = "INVITE sip:bob@example.com SIP/2.0\r\nVia: SIP/2.0/UDP host\r\n"
                            "Content-Length: 0\r\n\r\n";

TEST(DetectorsTest, EveryDetectorRefusesMissingInput) {
    using Detector = int (*)(CAPO*, const unsigned char*, int);
    const Detector all[] = {&DetectRTP,  &DetectRTCP, &DetectSIP,   &DetectRAS,    &DetectSkinny,
                            &DetectH225, &DetectH245, &DetectMGCP,  &DetectMEGACO, &DetectRTSP,
                            &DetectPOP3, &DetectHTTP, &DetectHTTPS, &DetectSMTP,   &DetectFTP,
                            &DetectSNMP, &DetectNTP,  &DetectTelnet};
    CAPO flow = Flow(161, 80);
    const uint8_t byte = 0;
    for (Detector detector : all) {
        EXPECT_EQ(detector(nullptr, &byte, 1), 0);
        EXPECT_EQ(detector(&flow, nullptr, 1), 0);
        EXPECT_EQ(detector(&flow, &byte, 0), 0);
        EXPECT_EQ(detector(&flow, &byte, -4), 0);
    }
    EXPECT_EQ(flow.GetType(), FLOW_UNTYPED);
}

TEST(DetectorsTest, RtpNeedsVersionTwoANonRtcpTypeAndRoomForItsHeader) {
    struct Case {
        const char* name;
        Bytes payload;
        int expected;
    };
    Bytes withCsrc = RtpPacket(0, 7, 8);
    withCsrc[0] = 0x82; // two contributors fill the 8 bytes
    Bytes tooManyCsrc = RtpPacket(0, 7, 7);
    tooManyCsrc[0] = 0x82;
    Bytes extension = RtpPacket(0, 7, 8);
    extension[0] = 0x90; // extension header of 4 bytes with length 1 (4 more bytes)
    extension[14] = 0;
    extension[15] = 1;
    Bytes shortExtension = RtpPacket(0, 7, 7);
    shortExtension[0] = 0x90;
    shortExtension[14] = 0;
    shortExtension[15] = 1;
    Bytes headerOnly = RtpPacket(8, 7, 0);
    Bytes version1 = RtpPacket(0, 7);
    version1[0] = 0x40;
    const Case cases[] = {
        {"plain", RtpPacket(0, 7), 1},
        {"marker with type 8", RtpPacket(0x88, 7), 1},
        {"header only", headerOnly, 1},
        {"eleven bytes", Bytes(headerOnly.begin(), headerOnly.end() - 1), 0},
        {"version 1", version1, 0},
        {"SR type byte", RtpPacket(200, 7), 0},
        {"RR type byte", RtpPacket(201, 7), 0},
        {"APP type byte", RtpPacket(204, 7), 0},
        {"192", RtpPacket(192, 7), 0},
        {"193", RtpPacket(193, 7), 0},
        {"205 is RTP", RtpPacket(205, 7), 1},
        {"contributors fit", withCsrc, 1},
        {"contributors do not fit", tooManyCsrc, 0},
        {"extension fits", extension, 1},
        {"extension does not fit", shortExtension, 0},
    };
    for (const Case& c : cases) {
        CAPO flow = Flow(20000, 30000);
        EXPECT_EQ(Detect(&DetectRTP, flow, c.payload), c.expected) << c.name;
        EXPECT_EQ(flow.GetType(), c.expected ? FLOW_RTP : FLOW_UNTYPED) << c.name;
    }
}

TEST(DetectorsTest, RtpFollowsTheSsrcOfTheFlow) {
    CAPO flow = Flow(20000, 30000);
    ASSERT_EQ(Detect(&DetectRTP, flow, RtpPacket(0, 0x11223344)), 1);
    EXPECT_EQ(flow.GetLastRtpSsrc(), 0x11223344u);
    flow.SetFirstPacket(false);
    EXPECT_EQ(Detect(&DetectRTP, flow, RtpPacket(0, 0x11223344)), 1);
    EXPECT_EQ(flow.runs.rtp, 2);
    // Another source on a known flow fails and unsets the type.
    EXPECT_EQ(Detect(&DetectRTP, flow, RtpPacket(0, 0x55667788)), 0);
    EXPECT_EQ(flow.runs.rtp, 0);
    EXPECT_EQ(flow.GetType(), FLOW_UNTYPED);
    // After three hits in a row the flow is trusted without a look.
    flow.SetFirstPacket(true);
    for (int i = 0; i < 3; ++i)
        Detect(&DetectRTP, flow, RtpPacket(0, 9));
    EXPECT_EQ(Detect(&DetectRTP, flow, Bytes{0x00}), 1);
}

TEST(DetectorsTest, AlternatingRtpAndRtcpRunsStopAtTheirLargestCount) {
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    CAPO flow = Flow(20002, 30002);
    flow.runs.rtp = kLargest - 1;
    flow.runs.rtcp = kLargest;
    Bytes report(28, 0);
    report[0] = 0x80;
    report[1] = 200;
    // Each datagram retypes the flow, so neither run is ever trusted and both keep counting.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Detect(&DetectRTP, flow, RtpPacket(0, 7)), 1) << i;
        EXPECT_EQ(flow.runs.rtp, kLargest) << i;
        flow.SetFirstPacket(false);
        EXPECT_EQ(Detect(&DetectRTCP, flow, report), 1) << i;
        EXPECT_EQ(flow.runs.rtcp, kLargest) << i;
        EXPECT_EQ(flow.GetType(), FLOW_RTCP) << i;
    }
}

TEST(DetectorsTest, RtcpTakesItsPacketTypes) {
    for (int type : {192, 193, 200, 201, 202, 203, 204}) {
        CAPO flow = Flow(20001, 30001);
        Bytes report(28, 0);
        report[0] = 0x80;
        report[1] = static_cast<uint8_t>(type);
        EXPECT_EQ(Detect(&DetectRTP, flow, report), 0) << type;
        EXPECT_EQ(Detect(&DetectRTCP, flow, report), 1) << type;
        EXPECT_EQ(flow.GetType(), FLOW_RTCP);
    }
    CAPO flow = Flow(20001, 30001);
    Bytes other(28, 0);
    other[0] = 0x80;
    other[1] = 205;
    EXPECT_EQ(Detect(&DetectRTCP, flow, other), 0);
    other.resize(11);
    other[1] = 200;
    EXPECT_EQ(Detect(&DetectRTCP, flow, other), 0);
}

TEST(DetectorsTest, SipNeedsFiftyBytesHighPortsAndTheVersionInItsFirstMessage) {
    struct Case {
        const char* name;
        int sourcePort;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"invite", 5060, kInvite, 1},
        {"forty bytes", 5060, "SIP/2.0 200 OK\r\nVia: x\r\nTo: y\r\nFrom: zz\r\n\r\n", 0},
        {"low port", 500, kInvite, 0},
        {"no version", 5060, std::string(80, 'a'), 0},
        {"version after a zero byte", 5060, std::string(60, 'a') + '\0' + "SIP/2.0", 0},
        {"version in a second message", 5060,
         "HELLO there and some text that is long enough\r\n\r\nSIP/2.0 200 OK\r\n\r\n", 0},
    };
    for (const Case& c : cases) {
        CAPO flow = Flow(c.sourcePort, 5060);
        EXPECT_EQ(Detect(&DetectSIP, flow, ToBytes(c.text)), c.expected) << c.name;
        EXPECT_EQ(flow.GetType(), c.expected ? FLOW_SIP : FLOW_UNTYPED) << c.name;
    }
}

// The version is looked for in the first line before the whole message is cut and searched:
// the answer is the same either way.
TEST(DetectorsTest, SipVersionInTheFirstLineOrLaterInTheFirstMessage) {
    struct Case {
        const char* name;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"status line after blank lines",
         "\r\n \tSIP/2.0 180 Ringing\r\nVia: SIP/2.0/UDP x\r\nTo: y\r\n\r\n", 1},
        {"first line without a line break",
         "OPTIONS sip:carol@example.com SIP/2.0" + std::string(20, ' '), 1},
        {"version only in a header", "NOTIFY sip:carol@example.com\r\nVia: SIP/2.0/UDP h\r\n\r\n",
         1},
        {"zero byte before the version in the first line",
         std::string("INVITE sip:bob@example.com ") + '\0' + "SIP/2.0\r\nVia: y\r\n\r\n", 0},
        {"zero byte after the first line", kInvite + '\0' + "garbage", 1},
        {"only white space", std::string(60, ' '), 0},
    };
    for (const Case& c : cases) {
        CAPO flow = Flow(5060, 5060);
        EXPECT_EQ(Detect(&DetectSIP, flow, ToBytes(c.text)), c.expected) << c.name;
        EXPECT_EQ(flow.GetType(), c.expected ? FLOW_SIP : FLOW_UNTYPED) << c.name;
    }
}

// Another splitter decides alone what the message is, even when the first line names the version.
TEST(DetectorsTest, SipFollowsAnInstalledSplitter) {
    SetSipMessageSplitter([](std::string_view) { return std::string_view(); });
    CAPO flow = Flow(5060, 5060);
    EXPECT_EQ(Detect(&DetectSIP, flow, ToBytes(kInvite)), 0);
    SetSipMessageSplitter(nullptr);
    EXPECT_EQ(Detect(&DetectSIP, flow, ToBytes(kInvite)), 1);
}

TEST(DetectorsTest, SipObeysItsOption) {
    Configuration.SetAnalyzeSIP(false);
    CAPO flow = Flow(5060, 5060);
    EXPECT_EQ(Detect(&DetectSIP, flow, ToBytes(kInvite)), 0);
    Configuration.SetAnalyzeSIP(true);
}

TEST(DetectorsTest, FirstSipMessage) {
    EXPECT_EQ(FirstSipMessage("  \r\nA\r\nContent-Length: 3\r\n\r\nabcdef"),
              "A\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(FirstSipMessage("A\r\nl: 99\r\n\r\nab"), "A\r\nl: 99\r\n\r\nab");
    EXPECT_EQ(FirstSipMessage("no empty line"), "no empty line");
    EXPECT_EQ(FirstSipMessage("A\n\nrest"), "A\n\n");
}

TEST(DetectorsTest, SkinnyNeedsPort2000AndItsLength) {
    Bytes message(20, 0);
    message[0] = 12; // little-endian length = payload length - 8
    CAPO flow = Flow(2000, 50000);
    EXPECT_EQ(Detect(&DetectSkinny, flow, message), 1);
    EXPECT_EQ(flow.GetType(), FLOW_SKINNY);
    CAPO wrongLength = Flow(2000, 50000);
    message[0] = 13;
    EXPECT_EQ(Detect(&DetectSkinny, wrongLength, message), 0);
    CAPO otherPort = Flow(2001, 50000);
    message[0] = 12;
    EXPECT_EQ(Detect(&DetectSkinny, otherPort, message), 0);
}

TEST(DetectorsTest, SkinnyTakesASegmentOfSeveralWholeMessages) {
    // Two messages of 12 and 16 bytes; then the same with the second one cut short.
    Bytes bundle(28, 0);
    bundle[0] = 4;
    bundle[12] = 8;
    CAPO flow = Flow(50000, 2000);
    EXPECT_EQ(Detect(&DetectSkinny, flow, bundle), 1);
    bundle.pop_back();
    CAPO cut = Flow(50000, 2000);
    EXPECT_EQ(Detect(&DetectSkinny, cut, bundle), 0);
    EXPECT_TRUE(cut.IsUntyped());
}

TEST(DetectorsTest, H225WalksTheElementsToTheUserUserElement) {
    static bool decoded = false;
    static size_t decodedLength = 0;
    SetH225Decoder([](const unsigned char*, size_t length) {
        decoded = true;
        decodedLength = length;
        return true;
    });
    // Q.931 setup: discriminator, call reference of 2 bytes, type 5, a bearer element, a
    // single-byte element, then user-user with 4 bytes of contents (discriminator 5 + 3).
    Bytes setup = {0x08, 0x02, 0x00, 0x01, 0x05, 0x04, 0x02, 0x88, 0x90,
                   0xA1, 0x7E, 0x00, 0x04, 0x05, 0x20, 0x00, 0x06};
    CAPO flow = Flow(40000, 1720);
    EXPECT_EQ(Detect(&DetectH225, flow, setup), 1);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(decodedLength, 3u);
    EXPECT_EQ(flow.GetType(), FLOW_H225);

    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const Case broken[] = {
        {"not Q.931", 0, 0x09},
        {"call reference of 1", 1, 0x01},
        {"unknown message", 4, 0x06},
        {"contents run past the end", 12, 0x05},
        {"zero contents", 12, 0x00},
        {"not H.225 inside", 13, 0x04},
        {"element runs past the end", 6, 0x40},
    };
    for (const Case& c : broken) {
        Bytes bytes = setup;
        bytes[c.at] = c.value;
        CAPO other = Flow(40000, 1720);
        EXPECT_EQ(Detect(&DetectH225, other, bytes), 0) << c.name;
        EXPECT_EQ(other.GetType(), FLOW_UNTYPED) << c.name;
    }
    // Every prefix of the message is refused without a read past its end.
    for (size_t cut = 1; cut < setup.size(); ++cut) {
        CAPO other = Flow(40000, 1720);
        EXPECT_EQ(Detect(&DetectH225, other, Bytes(setup.begin(), setup.begin() + cut)), 0) << cut;
    }
    SetH225Decoder(nullptr);
    CAPO undecoded = Flow(40000, 1720);
    EXPECT_EQ(Detect(&DetectH225, undecoded, setup), 0);
}

TEST(DetectorsTest, TextAndPortDetectors) {
    CAPO mgcp = Flow(100, 100);
    EXPECT_EQ(Detect(&DetectMGCP, mgcp, ToBytes("200 1 OK MGCP 1.0")), 1);
    EXPECT_EQ(mgcp.GetType(), FLOW_MGCP);
    EXPECT_EQ(Detect(&DetectMGCP, mgcp, ToBytes("anything")), 1); // typed already
    CAPO rtsp = Flow(3000, 3000);
    EXPECT_EQ(Detect(&DetectRTSP, rtsp, ToBytes("DESCRIBE rtsp://x RTSP/1.0")), 1);
    EXPECT_EQ(rtsp.GetType(), FLOW_UNTYPED);
    EXPECT_EQ(Detect(&DetectRTSP, rtsp, ToBytes(std::string(254, 'a') + "RTSP/")), 0);

    struct Case {
        int (*detector)(CAPO*, const unsigned char*, int);
        int port;
        uint8_t type;
    };
    const Case cases[] = {
        {&DetectPOP3, 110, FLOW_POP3},    {&DetectHTTP, 80, FLOW_HTTP},
        {&DetectHTTPS, 443, FLOW_HTTPS},  {&DetectSMTP, 25, FLOW_SMTP},
        {&DetectFTP, 20, FLOW_FTP},       {&DetectFTP, 21, FLOW_FTP},
        {&DetectSNMP, 161, FLOW_SNMP},    {&DetectSNMP, 162, FLOW_SNMP},
        {&DetectNTP, 123, FLOW_NTP},      {&DetectNTP, 37, FLOW_NTP},
        {&DetectTelnet, 23, FLOW_TELNET}, {&DetectMEGACO, 2944, FLOW_MEGACO},
    };
    for (const Case& c : cases) {
        CAPO byDest = Flow(40000, c.port);
        EXPECT_EQ(Detect(c.detector, byDest, Bytes{1}), 1) << c.port;
        EXPECT_EQ(byDest.GetType(), c.type) << c.port;
        CAPO bySource = Flow(c.port, 40000);
        EXPECT_EQ(Detect(c.detector, bySource, Bytes{1}), 1) << c.port;
        CAPO neither = Flow(40000, 40001);
        EXPECT_EQ(Detect(c.detector, neither, Bytes{1}), 0) << c.port;
        EXPECT_EQ(neither.GetType(), FLOW_UNTYPED);
    }
}

} // namespace
