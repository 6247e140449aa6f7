#include "capture/IPLayer.h"

#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"
#include "core/Statistics.h"
#include "platform/StrFormat.h"
#include "tests/capture/FrameBuilder.h"
#include "tests/capture/PcapFrames.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using testkit::Bytes;
using testkit::EthernetFrame;
using testkit::Ipv4Datagram;
using testkit::RtpPacket;
using testkit::ToBytes;
using testkit::UdpDatagram;

std::map<uint8_t, int> g_deliveries;
short g_answer = 1;

short Count(CPacket*, CAPO* flow) {
    ++g_deliveries[flow->GetType()];
    return g_answer;
}

class IPLayerTest : public ::testing::Test {
protected:
    CAPOList flows;
    CClock_Time time;

    void SetUp() override {
        ResetLayerStatistics();
        SetQuietReportingOverride(0);
        g_deliveries.clear();
        g_answer = 1;
        for (uint8_t type : {FLOW_RAS, FLOW_RTP, FLOW_RTCP, FLOW_SIP})
            SetUDPAnalyzer(type, &Count);
        time.SetTime(int64_t{1000000});
    }
    void TearDown() override {
        ResetUDPAnalyzers();
        SetQuietReportingOverride(-1);
    }

    short Feed(const Bytes& frame, int wireLength = 0) {
        return AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), time, 2, flows,
                              wireLength);
    }
};

const Bytes kRtpDatagram =
    Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2}, UdpDatagram(20000, 30000, RtpPacket(0, 5)));

TEST_F(IPLayerTest, ProgramErrorsForUnusableFrames) {
    testkit::ScopedLogCapture log;
    EXPECT_EQ(AnalyzeIPFrame(nullptr, 100, time, 0, flows), 0);
    const Bytes small(19, 0);
    Feed(small);
    const Bytes huge(65536, 0);
    Feed(huge);
    EXPECT_EQ(
        log.Occurrences("Internet Protocol Analyzer\nProgram Error 10 - A Null Packet Buffer"), 1);
    EXPECT_EQ(
        log.Occurrences("Internet Protocol Analyzer\nProgram Error 11 - A Zero Length Packet"), 1);
    EXPECT_EQ(log.Occurrences("Internet Protocol Analyzer\nProgram Error 12 - A Packet Too Large"),
              1);
    EXPECT_EQ(NetPackets(NetRow::Processed), 0);
}

// The frame's row and the UDP datagram's row are two windows on one copy of the captured bytes.
TEST_F(IPLayerTest, RowsOfOneDatagramShareItsBytes) {
    const Bytes frame = EthernetFrame(kRtpDatagram);
    EXPECT_EQ(Feed(frame), 1);
    auto flow = flows.Find("10.0.0.1", 20000, "10.0.0.2", 30000, 17);
    ASSERT_NE(flow, nullptr);
    ASSERT_EQ(flow->GetPacketRows().GetCount(), 2u);
    const RowBytes frameRow = flow->GetPacketRows().At(0)->bytes;
    const RowBytes udpRow = flow->GetPacketRows().At(1)->bytes;
    EXPECT_TRUE(frameRow.SharesBufferWith(udpRow));
    EXPECT_EQ(frameRow, frame);
    EXPECT_EQ(udpRow, Bytes(kRtpDatagram.begin() + 20, kRtpDatagram.end()));
    EXPECT_EQ(udpRow.InMemoryData(), frameRow.InMemoryData() + 14 + 20);
    // A part of the frame's row shares its bytes; anything else is none of its business.
    const RowBytes payload = frameRow.Window(udpRow.InMemoryData() + 8, udpRow.size() - 8);
    EXPECT_TRUE(payload.SharesBufferWith(frameRow));
    EXPECT_EQ(payload.size(), udpRow.size() - 8);
    EXPECT_TRUE(frameRow.Window(frame.data(), frame.size()).empty());
    EXPECT_TRUE(frameRow.Window(frameRow.InMemoryData() + 1, frameRow.size()).empty());
    EXPECT_TRUE(frameRow.Window(frameRow.InMemoryData(), 0).empty());
    EXPECT_EQ(frameRow.Window(frameRow.InMemoryData(), frameRow.size()).size(), frameRow.size());
    flows.Dispose(flow, false, 1);
}

TEST_F(IPLayerTest, EthernetFrameMakesAFlowWithItsRowAndReachesTheAnalyzer) {
    const Bytes frame = EthernetFrame(kRtpDatagram);
    EXPECT_EQ(Feed(frame), 1);
    EXPECT_EQ(g_deliveries[FLOW_RTP], 1);
    auto flow = flows.Find("10.0.0.1", 20000, "10.0.0.2", 30000, 17);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->GetSourceMAC(), "66778899AABB");
    EXPECT_EQ(flow->GetDestMAC(), "001122334455");
    ASSERT_EQ(flow->GetPacketRows().GetCount(), 2u);
    const std::optional<CPacketRow> row = flow->GetPacketRows().At(0);
    EXPECT_EQ(row->packetType, 2001);
    EXPECT_EQ(row->description, "IP Data");
    EXPECT_EQ(row->bytes, frame);
    EXPECT_EQ(row->adapterNumber, 2);
    EXPECT_EQ(flow->GetPacketRows().At(1)->packetType, 4001);
    EXPECT_EQ(flow->traffic.ipDatagrams, 1u);
    EXPECT_EQ(flow->traffic.frameBytes, frame.size());
    EXPECT_EQ(NetPackets(NetRow::Processed), 1);
    EXPECT_EQ(NetBytes(NetRow::IP), static_cast<int64_t>(kRtpDatagram.size()));
    flows.Dispose(flow, false, 1);

    // The next datagram finds the flow.
    EXPECT_EQ(Feed(frame), 1);
    EXPECT_FALSE(flow->IsFirstPacket());
    EXPECT_EQ(flows.GetCount(), 1u);
}

TEST_F(IPLayerTest, TaggedAndBareFramesAreFound) {
    Bytes tagged = {0,  1,    2,    3,    4,    5,    6,    7,    8,    9,    10,
                    11, 0x81, 0x00, 0x00, 0x64, 0x81, 0x00, 0x00, 0xC8, 0x08, 0x00};
    // The datagram follows the tags' own type words directly.
    tagged.resize(14 + 8);
    tagged.insert(tagged.end(), kRtpDatagram.begin(), kRtpDatagram.end());
    tagged[12 + 8] = 0x81; // keeps the walk honest: a third tag would be read as such
    tagged[12 + 8] = 0x00;
    EXPECT_EQ(Feed(tagged), 1);
    auto flow = flows.Find("10.0.0.1", 20000, "10.0.0.2", 30000, 17);
    ASSERT_NE(flow, nullptr);
    const std::optional<CPacketRow> row = flow->GetPacketRows().At(0);
    ASSERT_EQ(row->GetLength(), static_cast<int>(14 + kRtpDatagram.size()));
    EXPECT_EQ(row->bytes[12], 0x08);
    EXPECT_EQ(row->bytes[14], 0x45);
    flows.Clear();

    EXPECT_EQ(Feed(kRtpDatagram), 1);
    flow = flows.Find("10.0.0.1", 20000, "10.0.0.2", 30000, 17);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->GetSourceMAC(), "000000000000");
    EXPECT_EQ(flow->GetPacketRows().At(0)->bytes[0], 0);
    flows.Clear();

    Bytes arp = EthernetFrame(kRtpDatagram);
    arp[13] = 0x06;
    EXPECT_EQ(Feed(arp), 0);
    EXPECT_EQ(flows.GetCount(), 0u);
}

// 802.1ad double tagging (an 0x88A8 or 0x9100 service tag before the 802.1Q one) is a stack of
// VLAN tags like any other: the datagram follows the last tag. Before, the 0x88A8 frame was
// dropped unseen.
TEST_F(IPLayerTest, ServiceTagsAreVlanTagsToo) {
    for (const uint16_t outer : {0x88A8, 0x9100}) {
        SCOPED_TRACE(outer);
        Bytes tagged = {0,  1, 2, 3,    4,    5,    6,    7,    8,    9,    10,
                        11, 0, 0, 0x00, 0x64, 0x81, 0x00, 0x00, 0xC8, 0x08, 0x00};
        testkit::Put16(tagged, 12, outer);
        tagged.insert(tagged.end(), kRtpDatagram.begin(), kRtpDatagram.end());
        EXPECT_EQ(Feed(tagged), 1);
        auto flow = flows.Find("10.0.0.1", 20000, "10.0.0.2", 30000, 17);
        ASSERT_NE(flow, nullptr);
        EXPECT_EQ(flow->GetSourceMAC(), "060708090A0B");
        const std::optional<CPacketRow> row = flow->GetPacketRows().At(0);
        ASSERT_EQ(row->GetLength(), static_cast<int>(14 + kRtpDatagram.size()));
        EXPECT_EQ(row->bytes[14], 0x45);
        flows.Clear();
    }
}

// New flows take the MAC texts of their own frame, whichever link the frame before came from.
TEST_F(IPLayerTest, EachNewFlowNamesTheMACsOfItsFrame) {
    const auto frame = [](uint8_t last, uint16_t sourcePort) {
        Bytes bytes = EthernetFrame(Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2},
                                                 UdpDatagram(sourcePort, 30000, RtpPacket(0, 5))));
        bytes[5] = last;  // the destination's last byte
        bytes[11] = last; // the source's
        return bytes;
    };
    const struct {
        uint8_t last;
        uint16_t sourcePort;
    } cases[] = {{0x55, 20000}, {0x01, 20002}, {0x55, 20004}, {0x55, 20006}};
    for (const auto& c : cases) {
        EXPECT_EQ(Feed(frame(c.last, c.sourcePort)), 1);
        auto flow = flows.Find("10.0.0.1", c.sourcePort, "10.0.0.2", 30000, 17);
        ASSERT_NE(flow, nullptr);
        EXPECT_EQ(flow->GetSourceMAC(), StrFormat("66778899AA%02X", c.last)) << c.sourcePort;
        EXPECT_EQ(flow->GetDestMAC(), StrFormat("0011223344%02X", c.last)) << c.sourcePort;
    }
}

TEST_F(IPLayerTest, HeaderChecksReportAndDrop) {
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        const char* text;
    };
    const Case cases[] = {
        {"zero length", 2, 0, "Has A Length Of Zero.\n\n\n"},
        {"short header", 0, 0x44,
         "Length Of Less Than 5.\nThis Datagram May Be Corrupt.\nNo "
         "Information Will Be Extracted From This Datagram.\n\n\n"},
        {"version 6", 0, 0x65, "Not A Version 4 Datagram."},
        {"reserved flag", 6, 0x80, "Bit 0 Of The Flag Byte Is Not Zero."},
        {"DF and MF", 6, 0x60, "Conflicting 'Don't Fragment' And 'More Fragments'."},
        {"DF with offset", 7, 0x01, "'Don't Fragment' But Has A Non Zero Fragment Offset"},
    };
    for (const Case& c : cases) {
        testkit::ScopedLogCapture log;
        Bytes datagram = kRtpDatagram;
        if (c.at == 2)
            datagram[3] = 0;
        if (c.at == 7)
            datagram[6] = 0x40;
        datagram[c.at] = c.value;
        EXPECT_EQ(Feed(EthernetFrame(datagram)), 0) << c.name;
        // With a short header the "ports" are read from the addresses.
        const char* conversation = c.value == 0x44 ? "10.0.0.1:02560::10.0.0.2:00002\n"
                                                   : "10.0.0.1:20000::10.0.0.2:30000\n";
        EXPECT_EQ(log.Occurrences(conversation), 1) << c.name;
        EXPECT_EQ(log.Occurrences(c.text), 1) << c.name << log.Text();
        EXPECT_EQ(flows.GetCount(), 0u);
        EXPECT_EQ(g_deliveries.size(), 0u) << c.name;
    }
}

TEST_F(IPLayerTest, TotalLengthBeyondTheCapturedBytes) {
    testkit::ScopedLogCapture log;
    const Bytes whole = EthernetFrame(kRtpDatagram);
    const Bytes frame(whole.begin(), whole.end() - 10);
    // Not cut by the capture: the datagram lies about its length.
    EXPECT_EQ(Feed(frame), 0);
    EXPECT_EQ(log.Occurrences(kIpLengthBeyondDataText), 1);
    EXPECT_EQ(NetPackets(NetRow::Other), 1);
    // Cut by the snap length: truncated, not corrupt, and never read past its end.
    EXPECT_EQ(Feed(frame, static_cast<int>(whole.size())), 0);
    EXPECT_EQ(log.Occurrences(kIpLengthBeyondDataText), 1);
    EXPECT_EQ(NetPackets(NetRow::Truncated), 1);
    EXPECT_EQ(g_deliveries.size(), 0u);
}

TEST_F(IPLayerTest, FragmentsAreStoredButNotHandedOn) {
    Bytes datagram = kRtpDatagram;
    datagram[7] = 0x10; // offset 16 (x 8 bytes), last fragment
    EXPECT_EQ(Feed(EthernetFrame(datagram)), 0);
    EXPECT_EQ(g_deliveries.size(), 0u);
    EXPECT_EQ(NetPackets(NetRow::Other), 1);
    EXPECT_EQ(flows.GetCount(), 0u);
}

TEST_F(IPLayerTest, LayerResultDecidesTheFlow) {
    g_answer = 0;
    Feed(EthernetFrame(kRtpDatagram));
    EXPECT_EQ(flows.GetCount(), 0u);
    g_answer = 1;
    Feed(EthernetFrame(kRtpDatagram));
    EXPECT_EQ(flows.GetCount(), 1u);
    g_answer = -1;
    Feed(EthernetFrame(kRtpDatagram));
    EXPECT_EQ(flows.GetCount(), 0u);
    // ICMP always lets its flow go.
    const Bytes ping =
        Ipv4Datagram(1, {10, 0, 0, 1}, {10, 0, 0, 2}, Bytes{8, 0, 0xF7, 0xFF, 0, 0, 0, 0});
    Feed(EthernetFrame(ping));
    EXPECT_EQ(flows.GetCount(), 0u);
    EXPECT_EQ(NetPackets(NetRow::ICMP), 1);
}

// A real capture: two SIP calls with their RTP, all over UDP (tshark: 10 SIP messages, 852 UDP
// frames, two RTP streams of 425 and 414 packets).
TEST_F(IPLayerTest, ReplayOfASipCallCapture) {
    const auto frames = testkit::ReadPcapFrames(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"));
    ASSERT_EQ(frames.size(), 852u);
    testkit::AnalyzeFrames(frames, flows);
    EXPECT_EQ(NetPackets(NetRow::Processed), 852);
    EXPECT_EQ(NetPackets(NetRow::UDP), 852);
    EXPECT_EQ(g_deliveries[FLOW_SIP], 10);
    EXPECT_EQ(g_deliveries[FLOW_RTP], 425 + 414);
    EXPECT_EQ(NetPackets(NetRow::Truncated), 0);
}

} // namespace

namespace {

int g_resets = 0;

TEST(NetworkStatisticsTest, ResetZeroesTheBlockRunsTheHooksAndFeedsTheDump) {
    AddLayerStatisticsResetHook([] { ++g_resets; });
    CountNet(NetRow::Processed, 0);
    CountNet(NetRow::SNMP, 40);
    InstallCaptureStatisticsSources();
    EXPECT_EQ(ReadStatisticsFigure(StatisticsFigure::ProcessedPackets),
              NetPackets(NetRow::Processed));
    EXPECT_EQ(ReadStatisticsFigure(StatisticsFigure::ApoObjectsCurrent),
              static_cast<int64_t>(APOList().GetCount()));
    const int before = g_resets;
    EXPECT_EQ(ResetLayerStatistics(), 0);
    EXPECT_EQ(g_resets, before + 1);
    EXPECT_EQ(NetPackets(NetRow::SNMP), 0);
    EXPECT_EQ(NetBytes(NetRow::SNMP), 0);
    EXPECT_EQ(ReadStatisticsFigure(StatisticsFigure::ProcessedPackets), 0);
}

} // namespace

namespace {

TEST(FormatIPDatagramTest, HeaderText) {
    Bytes datagram =
        testkit::Ipv4Datagram(17, {10, 1, 2, 3}, {192, 0, 2, 7},
                              testkit::UdpDatagram(5060, 5061, Bytes(4, 0xAB)), -1, 0xB9, 0x6000);
    datagram[0] = 0x46; // a header of 24 bytes: four option bytes before the transport
    datagram.insert(datagram.begin() + 20, {0x01, 0x01, 0x01, 0x00});
    std::string text;
    FormatIPDatagram(datagram.data(), static_cast<int>(datagram.size()), text);
    EXPECT_EQ(text, "value Internet Protocol Datagram ::= Data :\n"
                    "{\n"
                    "    Version             4,\n"
                    "    Header Length       18 (24),\n"
                    "    TOS (RFC791)        B8,\n"
                    "                           Precedence : CRITIC/ECP \n"
                    "                           Delay      : Low \n"
                    "                           Throughput : High  \n"
                    "                           Relibility : Normal \n"
                    "    DSCP (RFC2474)      B8,\n"
                    "                           EF (101110) \n"
                    "    Total Length        0020 (32),\n"
                    "    Identification      0000 (0),\n"
                    "    Flags :             Don't Fragment And More Fragments - (Error)\n"
                    "    Flags :             Don't Fragment\n"
                    "    Flags :             More Fragments\n"
                    "    Fragment Offset     0000 (0),\n"
                    "    Time To Live        40 (64),\n"
                    "    Protocol            11 (UDP),\n"
                    "    Header Checksum     0000,\n"
                    "    Source Address      0A010203 (10.1.2.3),\n"
                    "    Destination Address C0000207 (192.0.2.7),\n"
                    "    Options             01, 01, 01, 00,\n"
                    "    Data                13C413C5000C...\n"
                    "}\n");
}

} // namespace

namespace {

struct PayloadCase {
    const char* name;
    Bytes frame;
    std::string payload; // empty: none
};

Bytes SipUdpFrame(const Bytes& udp, uint16_t flags = 0, int totalLength = -1) {
    return EthernetFrame(
        Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2}, udp, totalLength, 0, flags));
}

// The payload found for a frame before the IP thread takes it is the one the UDP layer hands on:
// without the link's padding or the bytes past the UDP length, and none for a fragment, a cut or
// a faulty datagram.
TEST(FindUdpPayloadTest, FindsThePayloadTheUdpLayerHandsOn) {
    const std::string text = "OPTIONS sip:a@b SIP/2.0\r\n\r\n";
    const Bytes udp = UdpDatagram(5060, 5060, ToBytes(text));
    Bytes padded = SipUdpFrame(udp);
    padded.insert(padded.end(), 6, 0);
    const std::vector<PayloadCase> cases = {
        {"whole", SipUdpFrame(udp), text},
        {"link padding after the datagram", padded, text},
        {"UDP length short of the datagram",
         SipUdpFrame(UdpDatagram(5060, 5060, ToBytes(text), static_cast<int>(8 + 7))), "OPTIONS"},
        {"UDP length past the datagram",
         SipUdpFrame(UdpDatagram(5060, 5060, ToBytes(text), static_cast<int>(8 + text.size() + 1))),
         ""},
        {"UDP length below its header", SipUdpFrame(UdpDatagram(5060, 5060, ToBytes(text), 7)), ""},
        {"more fragments", SipUdpFrame(udp, 0x2000), ""},
        {"a later fragment", SipUdpFrame(udp, 0x0004), ""},
        {"datagram longer than the frame",
         SipUdpFrame(udp, 0, static_cast<int>(20 + udp.size() + 4)), ""},
        {"TCP", EthernetFrame(Ipv4Datagram(6, {10, 0, 0, 1}, {10, 0, 0, 2}, udp)), ""},
        {"no room for the UDP header", SipUdpFrame(Bytes(4, 0)), ""},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const uint8_t> payload =
            FindUdpPayload(c.frame.data(), static_cast<int>(c.frame.size()));
        EXPECT_EQ(std::string(payload.begin(), payload.end()), c.payload);
    }
    // Every cut of the whole frame reads only its own bytes.
    const Bytes whole = SipUdpFrame(udp);
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_TRUE(FindUdpPayload(whole.data(), static_cast<int>(length)).empty()) << length;
    EXPECT_TRUE(FindUdpPayload(nullptr, 100).empty());
}

} // namespace
