#include "capture/TCPLayer.h"

#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/UDPLayer.h"
#include "tests/capture/FrameBuilder.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include "sip/SipStreamLayer.h"
#include <string>
#include <vector>

namespace {

using testkit::Bytes;
using testkit::TcpSegment;
using testkit::ToBytes;

constexpr uint8_t kFIN = 0x01, kSYN = 0x02, kRST = 0x04, kPSH = 0x08, kACK = 0x10;

std::string g_stream;           // bytes the Skinny entry received, in order
std::vector<std::string> g_sip; // messages the SIP analyzer received
short g_answer = 1;

short RecordStream(CPacket* packet, CAPO*) {
    g_stream.append(reinterpret_cast<const char*>(packet->GetData()),
                    static_cast<size_t>(packet->GetLength()));
    return g_answer;
}
short RecordSip(CPacket* packet, CAPO*) {
    g_sip.emplace_back(reinterpret_cast<const char*>(packet->GetData()),
                       static_cast<size_t>(packet->GetLength()));
    return 0;
}

Bytes Text(size_t count, char first) {
    Bytes out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(first + i % 26);
    return out;
}
std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class TCPLayerTest : public ::testing::Test {
protected:
    CAPO flow{"10.0.0.1", 40000, "10.0.0.2", 2000, 6, &DefaultPacketParameters};

    void SetUp() override {
        ResetLayerStatistics();
        SetQuietReportingOverride(0);
        DefaultPacketParameters.Set(CPacketParameters::kTCPReports, 1);
        g_stream.clear();
        g_sip.clear();
        g_answer = 1;
        SetTCPAnalyzer(FLOW_SKINNY, &RecordStream);
        SetUDPAnalyzer(FLOW_SIP, &RecordSip);
        InstallSipStreamLayer();
        flow.SetType(FLOW_SKINNY);
    }
    void TearDown() override {
        SetTCPAnalyzer(FLOW_SKINNY, nullptr);
        ResetUDPAnalyzers();
        SetQuietReportingOverride(-1);
        DefaultPacketParameters.Set(CPacketParameters::kTCPReports, 0);
    }

    short Feed(const Bytes& segment) {
        CPacket packet(segment.data(), segment.size());
        return TCPLayer(&packet, &flow);
    }
    short Feed(uint32_t sequence, uint8_t flags, const Bytes& payload = {}) {
        return Feed(TcpSegment(40000, 2000, sequence, flags, payload));
    }
    std::vector<uint32_t> StoredSequences() const {
        std::vector<uint32_t> out;
        for (const auto& segment : flow.tcpSegments->segments)
            out.push_back(segment->sequenceNumber);
        return out;
    }
};

TEST_F(TCPLayerTest, SynThenDataInOrderAndOutOfOrder) {
    const uint32_t s = 5000;
    const Bytes first = Text(1000, 'a'), second = Text(500, 'A');
    EXPECT_EQ(Feed(s, kSYN), 1);
    EXPECT_EQ(flow.tcpSegments->nextSequence, s + 1); // the SYN takes one number
    EXPECT_EQ(Feed(s + 1001, kACK | kPSH, second), 1);
    EXPECT_EQ(g_stream, "");
    EXPECT_EQ(flow.tcpSegments->storedSegments, 1);
    EXPECT_EQ(Feed(s + 1, kACK, first), 1);
    EXPECT_EQ(g_stream, AsText(first) + AsText(second));
    EXPECT_EQ(flow.tcpSegments->storedSegments, 0);
    EXPECT_EQ(flow.tcpSegments->storedBytes, 0);
    EXPECT_EQ(flow.GetPacketRows().GetCount(), 3u);
    EXPECT_EQ(NetPackets(NetRow::TCP), 3);
    EXPECT_EQ(flow.traffic.tcpSegments, 3u);
}

TEST_F(TCPLayerTest, StoreKeepsSequenceOrderUntilTheStreamStarts) {
    // A bare PSH without payload makes a store but does not start the stream.
    Feed(1, kPSH);
    for (uint32_t sequence : {100u, 300u, 500u, 200u})
        Feed(sequence, kPSH, Text(10, 'a'));
    EXPECT_EQ(StoredSequences(), (std::vector<uint32_t>{1, 100, 200, 300, 500}));
    EXPECT_EQ(g_stream, "");
}

TEST_F(TCPLayerTest, RetransmissionsAndDuplicates) {
    testkit::ScopedLogCapture log;
    Feed(1, kPSH);
    Feed(100, kPSH, ToBytes("hello"));
    Feed(100, kPSH, ToBytes("hello")); // the same bytes: dropped silently
    Feed(100, kPSH, ToBytes("hel"));   // a shorter copy with the same start
    EXPECT_EQ(log.Occurrences("The Same Sequence Number"), 0);
    Feed(100, kPSH, ToBytes("hello world")); // longer, same start: replaces the stored copy
    EXPECT_EQ(flow.tcpSegments->segments.back()->payload, ToBytes("hello world"));
    EXPECT_EQ(flow.tcpSegments->storedBytes, 11);
    Feed(100, kPSH, ToBytes("HELLO"));
    Feed(100, kPSH, ToBytes("HELLO WORLD"));
    Feed(100, kPSH, ToBytes("HELLO WORLD!!"));
    EXPECT_EQ(log.Occurrences("But With A Shorter Length.\nThe New Data Is NOT Identical To The "
                              "Previous Data."),
              1);
    EXPECT_EQ(log.Occurrences("And With An Equal Length. \nThe New Data Is NOT Identical."), 1);
    EXPECT_EQ(log.Occurrences("But With A Longer Length. \nThe New Data Is NOT Identical To The "
                              "Previous Data."),
              1);
    EXPECT_EQ(log.Occurrences("Sequence Number : 00000064\nPrevious Datagram Length : 11\nCurrent "
                              "Datagram Length  : 13"),
              1);
    EXPECT_EQ(flow.tcpSegments->duplicateSegments, 6);
    EXPECT_EQ(flow.tcpSegments->segments.back()->payload, ToBytes("hello world"));
}

TEST_F(TCPLayerTest, OverlapDeliversOnlyTheNewBytes) {
    Feed(0x1000, kSYN);
    Feed(0x1001, kACK, ToBytes("abcdef"));
    Feed(0x1004, kACK, ToBytes("defghij")); // three bytes seen before
    Feed(0x1001, kACK, ToBytes("abc"));     // old data
    EXPECT_EQ(g_stream, "abcdefghij");
}

TEST_F(TCPLayerTest, SequenceNumbersWrap) {
    const uint32_t start = 0xFFFFFFF0u; // 2^32 - 16
    Feed(1, kPSH);                      // the store exists; the stream has not started
    flow.tcpSegments->synSeen = 1;
    flow.tcpSegments->nextSequence = start;
    const Bytes tail = Text(32, 'a'), head = Text(8, 'A');
    Feed(16, kACK, head); // arrives first, after the wrap
    EXPECT_EQ(g_stream, "");
    Feed(start, kACK, tail);
    EXPECT_EQ(g_stream, AsText(tail) + AsText(head));
    EXPECT_EQ(flow.tcpSegments->nextSequence, 24u);
}

TEST_F(TCPLayerTest, FullStoreIsDiscardedAndTheNextSegmentStartsOver) {
    testkit::ScopedLogCapture log;
    Feed(10, kSYN);
    // A gap at 11: everything after waits in the store.
    for (uint32_t i = 0; i < 17; ++i)
        EXPECT_EQ(Feed(1000 + 10 * i, kACK, Text(10, 'a')), 1);
    ASSERT_TRUE(flow.tcpSegments);
    EXPECT_EQ(flow.tcpSegments->storedSegments, 17);
    EXPECT_EQ(Feed(2000, kACK, Text(10, 'a')), 0);
    EXPECT_FALSE(flow.tcpSegments);
    EXPECT_EQ(NetPackets(NetRow::Other), 1);
    EXPECT_EQ(log.Occurrences("The TCP Analyzer Has Stored The Maximum Packets Allowed For This "
                              "Connection. Deleting Connection. - 10.0.0.1:40000::10.0.0.2:2000"),
              1);
    // The next segment with payload is the start of a new stream.
    EXPECT_EQ(Feed(3000, kACK, ToBytes("fresh")), 1);
    EXPECT_EQ(g_stream, "fresh");
}

TEST_F(TCPLayerTest, ByteLimitDiscardsTheStore) {
    Feed(10, kSYN);
    // 13 x 2000 bytes pass the byte limit long before the segment limit.
    for (uint32_t i = 0; i < 13; ++i)
        Feed(5000 + 2000 * i, kACK, Text(2000, 'a'));
    ASSERT_TRUE(flow.tcpSegments);
    EXPECT_EQ(flow.tcpSegments->storedBytes, 26000);
    EXPECT_EQ(Feed(100000, kACK, Text(10, 'a')), 0);
    EXPECT_FALSE(flow.tcpSegments);
}

TEST_F(TCPLayerTest, PureAckWithoutStoreCreatesNothing) {
    for (uint8_t flags : {kACK, kRST, uint8_t(kACK | kRST), uint8_t(kACK | kPSH)}) {
        EXPECT_EQ(Feed(77, flags), 0);
        EXPECT_FALSE(flow.tcpSegments);
    }
    EXPECT_EQ(flow.GetPacketRows().GetCount(), 0u);
}

TEST_F(TCPLayerTest, HeaderFaultsAreReportedAndCounted) {
    testkit::ScopedLogCapture log;
    struct Case {
        Bytes segment;
    };
    Bytes zeroOffset = TcpSegment(40000, 2000, 1, kACK, Text(30, 'a'));
    zeroOffset[12] = 0;
    Bytes beyond = TcpSegment(40000, 2000, 1, kACK);
    beyond[12] = 0xF0; // 60 bytes of header in a 20-byte segment
    const Case cases[] = {
        {zeroOffset},
        {Bytes(12, 0)},
        {beyond},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Feed(c.segment), 1);
    EXPECT_EQ(
        log.Occurrences("A Corrupted Datagram Was Received From The IP Layer, The Header Length "
                        "Is Invalid."),
        2);
    EXPECT_EQ(
        log.Occurrences("A Corrupted Datagram Was Received From The IP Layer, The Data Length Is "
                        "Invalid."),
        1);
    EXPECT_EQ(NetPackets(NetRow::Other), 3);
    EXPECT_FALSE(flow.tcpSegments);
    EXPECT_EQ(flow.GetPacketRows().GetCount(), 0u);
}

TEST_F(TCPLayerTest, WarningsForOddHeaders) {
    testkit::ScopedLogCapture log;
    Bytes reserved = TcpSegment(40000, 2000, 0, kSYN);
    reserved[12] |= 0x0F;
    Feed(reserved);
    EXPECT_EQ(log.Occurrences("The Reserved Bits Of The Datagram Were Not Zero."), 1);
    EXPECT_EQ(log.Occurrences("A TCP Datagram Had A Sequence Number Of Zero."), 1);
    Feed(900, kSYN);
    EXPECT_EQ(log.Occurrences("Original Synchronize Sequence Number = 00000000\nNew Synchronize "
                              "Sequence Number      = 00000384"),
              1);
    Feed(950, kFIN | kACK);
    Feed(960, kFIN | kACK);
    EXPECT_EQ(log.Occurrences("Original Finish Sequence Number : 000003B6\nNew Finish Sequence "
                              "Number      : 000003C0"),
              1);
}

TEST_F(TCPLayerTest, SipOverTcpGoesThroughTheAccumulator) {
    flow.SetType(FLOW_SIP);
    const std::string invite = "INVITE sip:bob@example.com SIP/2.0\r\nCSeq: 1 INVITE\r\n"
                               "Content-Length: 4\r\n\r\nv=0\n";
    const std::string bye = "BYE sip:bob@example.com SIP/2.0\r\nCSeq: 2 BYE\r\n"
                            "Content-Length: 0\r\n\r\n";
    Feed(1, kPSH | kACK, ToBytes(invite.substr(0, 40)));
    EXPECT_TRUE(g_sip.empty());
    // The analyzer's 0 does not end the stream: the flow holds the text between messages.
    EXPECT_EQ(Feed(41, kPSH | kACK, ToBytes(invite.substr(40) + bye)), 1);
    EXPECT_EQ(g_sip, (std::vector<std::string>{invite, bye}));
    // A message of no known method is dropped by the accumulator and counted.
    const std::string bogus = "FROB sip:x SIP/2.0\r\nCSeq: 3 FROB\r\nContent-Length: 0\r\n\r\n";
    Feed(41 + static_cast<uint32_t>(invite.size() - 40 + bye.size()), kPSH | kACK, ToBytes(bogus));
    EXPECT_EQ(g_sip.size(), 2u);
    EXPECT_EQ(NetPackets(NetRow::Other), 1);
}

TEST_F(TCPLayerTest, UntypedFlowIsTypedByItsFirstSipSegment) {
    flow.SetType(FLOW_UNTYPED);
    CAPO sipFlow{"10.0.0.1", 40000, "10.0.0.2", 5060, 6, &DefaultPacketParameters};
    const std::string options = "OPTIONS sip:bob@example.com SIP/2.0\r\nCSeq: 1 OPTIONS\r\n"
                                "Content-Length: 0\r\n\r\n";
    const Bytes segment = TcpSegment(40000, 5060, 1, kPSH | kACK, ToBytes(options));
    CPacket packet(segment.data(), segment.size());
    EXPECT_EQ(TCPLayer(&packet, &sipFlow), 1);
    EXPECT_EQ(sipFlow.GetType(), FLOW_SIP);
    EXPECT_EQ(g_sip, std::vector<std::string>{options});
}

TEST_F(TCPLayerTest, PortClassificationOfUntypedFlows) {
    struct Case {
        int sourcePort, destPort;
        NetRow row;
        uint8_t type;
    };
    const Case cases[] = {
        {40000, 80, NetRow::HTTP, FLOW_HTTP},      {110, 40000, NetRow::POP3, FLOW_POP3},
        {40000, 23, NetRow::Telnet, FLOW_TELNET},  {40000, 2944, NetRow::MEGACO, FLOW_MEGACO},
        {40000, 999, NetRow::Other, FLOW_UNTYPED},
    };
    for (const Case& c : cases) {
        ResetLayerStatistics();
        CAPO untyped{"10.0.0.1", c.sourcePort, "10.0.0.2", c.destPort, 6, &DefaultPacketParameters};
        const Bytes segment = TcpSegment(static_cast<uint16_t>(c.sourcePort),
                                         static_cast<uint16_t>(c.destPort), 1, kACK, Text(7, 'a'));
        CPacket packet(segment.data(), segment.size());
        EXPECT_EQ(TCPLayer(&packet, &untyped), 0);
        EXPECT_EQ(NetPackets(c.row), 1) << c.destPort;
        EXPECT_EQ(NetBytes(c.row), 7);
        EXPECT_EQ(untyped.GetType(), c.type);
        EXPECT_FALSE(untyped.tcpSegments);
    }
}

TEST_F(TCPLayerTest, TypesWithoutAnAnalyzer) {
    testkit::ScopedLogCapture log;
    flow.SetType(FLOW_HTTP);
    Feed(1, kACK, Text(5, 'a'));
    EXPECT_EQ(log.Occurrences("Whose Type Could Not Be Determined"), 0);
    flow.SetType(FLOW_FTP);
    Feed(6, kACK, Text(5, 'a'));
    EXPECT_EQ(log.Occurrences("A TCP Packet Was Received Whose Type Could Not Be Determined.\nThis "
                              "Packet Will Be Ignored."),
              1);
}

// The entries of the TCP analyzers, as the UDP layer keeps its own: one slot a type, each with
// its do-nothing default, which keeps a SIP flow for its stream and lets a Skinny flow go.
TEST_F(TCPLayerTest, EntriesLeftUnsetTakeTheBytesAndAnswerForTheirType) {
    const struct {
        uint8_t type;
        bool hasEntry;
        short unsetAnswer;
    } cases[] = {
        {FLOW_SIP, true, 1},   {FLOW_SKINNY, true, 0},   {FLOW_H225, false, 0},
        {FLOW_H245, false, 0}, {FLOW_UNTYPED, false, 0}, {FLOW_RTP, false, 0},
    };
    ResetTCPAnalyzers();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(GetTCPAnalyzer(c.type) != nullptr, c.hasEntry);
        EXPECT_EQ(SetTCPAnalyzer(c.type, &RecordStream), c.hasEntry);
        if (!c.hasEntry)
            continue;
        EXPECT_EQ(GetTCPAnalyzer(c.type), &RecordStream);
        EXPECT_TRUE(SetTCPAnalyzer(c.type, nullptr));
        const LayerEntry unset = GetTCPAnalyzer(c.type);
        ASSERT_NE(unset, nullptr);
        EXPECT_NE(unset, &RecordStream);
        CPacket packet(reinterpret_cast<const uint8_t*>("abc"), 3);
        EXPECT_EQ(unset(&packet, &flow), c.unsetAnswer);
    }
    // The stream reaches no analyzer until one is installed again.
    Feed(1, kSYN);
    Feed(2, kACK, ToBytes("lost"));
    EXPECT_EQ(g_stream, "");
    SetTCPAnalyzer(FLOW_SKINNY, &RecordStream);
    Feed(6, kACK, ToBytes("kept"));
    EXPECT_EQ(g_stream, "kept");
}

TEST_F(TCPLayerTest, AnalyzerZeroStopsTheDeliveryAndKeepsTheRest) {
    Feed(1, kSYN);
    Feed(12, kACK, ToBytes("second"));
    g_answer = 0;
    EXPECT_EQ(Feed(2, kACK, ToBytes("first12345")), 0);
    EXPECT_EQ(g_stream, "first12345");
    EXPECT_EQ(flow.tcpSegments->storedSegments, 1);
    g_answer = 1;
    Feed(18, kACK, ToBytes("third"));
    EXPECT_EQ(g_stream, "first12345secondthird");
}

TEST_F(TCPLayerTest, FinEndsTheStream) {
    Feed(1, kSYN);
    Feed(2, kACK, ToBytes("data"));
    EXPECT_EQ(Feed(6, kFIN | kACK), 1);
    EXPECT_EQ(flow.tcpSegments->finSeen, 1);
    EXPECT_EQ(flow.tcpSegments->nextSequence, 7u);
}

TEST(FormatTCPDatagramTest, DataSegmentText) {
    Bytes segment =
        TcpSegment(0x13C4, 0x9C40, 0x01020304, kACK | kPSH, ToBytes("ABCDEFGH"), 0x0A0B0C0D, 6);
    segment[20] = 2; // maximum segment size 1460
    segment[21] = 4;
    segment[22] = 0x05;
    segment[23] = 0xB4;
    std::string text;
    FormatTCPDatagram(segment.data(), static_cast<int>(segment.size()), LAYER_TCP_DATA, text);
    EXPECT_EQ(text, "value Transmission Control Protocol Datagram ::= Data :\n"
                    "{\n"
                    "    Source Port            13C4     ( 5060),  \n"
                    "    Destination Port       9C40     (40000),  \n"
                    "    Sequence Number        01020304 (    16909060),     \n"
                    "    Acknowledgement Number 0A0B0C0D (   168496141),     \n"
                    "    Data Offset            18       (24),  \n"
                    "    Control Bits           0        Urgent\n"
                    "                            1       Acknowledge\n"
                    "                             1      Push\n"
                    "                              0     Reset\n"
                    "                               0    Synchronize\n"
                    "                                0   Finish\n"
                    "    Window                 2000     (8192),\n"
                    "    Checksum               0000,\n"
                    "    Urgent Pointer         0000,\n"
                    "    Options                Maximum Segment Size : 1460,\n"
                    "    Data                   414243444546...\n"
                    "}\n");
}

} // namespace
