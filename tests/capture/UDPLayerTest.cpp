#include "capture/UDPLayer.h"

#include "capture/APO.h"
#include "capture/Detectors.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "tests/capture/FrameBuilder.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testkit::Bytes;
using testkit::RtpPacket;
using testkit::ToBytes;
using testkit::UdpDatagram;

// What the installed analyzers saw.
struct Seen {
    int calls = 0;
    uint8_t type = 0;
    Bytes payload;
};
Seen g_seen;

short Record(CPacket* packet, CAPO* flow) {
    ++g_seen.calls;
    g_seen.type = flow->GetType();
    g_seen.payload.assign(packet->Bytes().begin(), packet->Bytes().end());
    return 1;
}

const std::string kInvite = "INVITE sip:bob@example.com SIP/2.0\r\nVia: SIP/2.0/UDP host\r\n"
                            "Content-Length: 0\r\n\r\n";

class UDPLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLayerStatistics();
        SetQuietReportingOverride(0);
        for (uint8_t type : {FLOW_RAS, FLOW_RTP, FLOW_RTCP, FLOW_SIP})
            SetUDPAnalyzer(type, &Record);
        g_seen = Seen{};
    }
    void TearDown() override {
        ResetUDPAnalyzers();
        SetRASDetector(nullptr);
        SetQuietReportingOverride(-1);
        DefaultPacketParameters.Set(CPacketParameters::kUDPReports, 1);
    }

    static std::unique_ptr<CAPO> Flow(int sourcePort, int destPort, uint8_t protocol = 17) {
        return std::make_unique<CAPO>("10.0.0.1", sourcePort, "10.0.0.2", destPort, protocol,
                                      &DefaultPacketParameters);
    }

    static short Send(CAPO* flow, const Bytes& datagram, bool truncated = false) {
        CPacket packet(datagram.data(), datagram.size());
        packet.SetAdapterIndex(3);
        packet.SetTruncated(truncated);
        return UDPLayer(&packet, flow);
    }
};

TEST_F(UDPLayerTest, GuardsReportProgramErrors) {
    testkit::ScopedLogCapture log;
    CPacket packet;
    auto flow = Flow(5060, 5060);
    EXPECT_EQ(UDPLayer(nullptr, flow.get()), 0);
    EXPECT_EQ(UDPLayer(&packet, nullptr), 0);
    auto tcp = Flow(5060, 5060, 6);
    EXPECT_EQ(UDPLayer(&packet, tcp.get()), 0);
    CAPO bare("10.0.0.1", 1, "10.0.0.2", 2, 17, nullptr);
    EXPECT_EQ(UDPLayer(&packet, &bare), 0);
    EXPECT_EQ(log.Occurrences("User Datagram Protocol Analyzer\nProgram Error 16"), 2);
    EXPECT_EQ(log.Occurrences("User Datagram Protocol Analyzer\nProgram Error 18"), 1);
    EXPECT_EQ(log.Occurrences("User Datagram Protocol Analyzer\nProgram Error 24"), 1);
}

TEST_F(UDPLayerTest, RtpDatagramIsStoredTypedAndHandedOnPastTheHeader) {
    auto flow = Flow(20000, 30000);
    const Bytes rtp = RtpPacket(0, 42);
    const Bytes datagram = UdpDatagram(20000, 30000, rtp);
    EXPECT_EQ(Send(flow.get(), datagram), 1);
    EXPECT_EQ(flow->GetType(), FLOW_RTP);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.payload, rtp);
    ASSERT_EQ(flow->GetPacketRows().GetCount(), 1u);
    const std::optional<CPacketRow> row = flow->GetPacketRows().At(0);
    EXPECT_EQ(row->packetType, 4001);
    EXPECT_EQ(row->description, "UDP");
    EXPECT_EQ(row->bytes, datagram);
    EXPECT_EQ(row->sourcePort, 20000);
    EXPECT_EQ(row->adapterNumber, 3);
    EXPECT_EQ(NetPackets(NetRow::UDP), 1);
    EXPECT_EQ(NetBytes(NetRow::UDP), static_cast<int64_t>(datagram.size()));
    EXPECT_EQ(flow->traffic.udpDatagrams, 1u);
}

TEST_F(UDPLayerTest, LengthEightIsCountedOnly) {
    testkit::ScopedLogCapture log;
    auto flow = Flow(20000, 30000);
    EXPECT_EQ(Send(flow.get(), UdpDatagram(20000, 30000, {})), 0);
    EXPECT_EQ(NetPackets(NetRow::UDP), 1);
    EXPECT_EQ(NetPackets(NetRow::Other), 0);
    EXPECT_TRUE(flow->GetPacketRows().IsEmpty());
    EXPECT_EQ(log.Occurrences("10.0.0.1"), 0);
}

TEST_F(UDPLayerTest, LengthBelowEightIsReportedWhileTheSwitchIsOn) {
    testkit::ScopedLogCapture log;
    auto flow = Flow(20000, 30000);
    EXPECT_EQ(Send(flow.get(), UdpDatagram(20000, 30000, Bytes(4, 0), 6)), 0);
    EXPECT_EQ(NetPackets(NetRow::Other), 1);
    EXPECT_EQ(
        log.Occurrences("10.0.0.1:20000::10.0.0.2:30000\nThe IP Datagram Total Length Value Is "
                        "Less Than The Header Length Value.\nThis Datagram May Be Corrupt.\nNo "
                        "Information Will Be Extracted From This Datagram.\n\n"),
        1);
    DefaultPacketParameters.Set(CPacketParameters::kUDPReports, 0);
    Send(flow.get(), UdpDatagram(20000, 30000, Bytes(4, 0), 6));
    EXPECT_EQ(log.Occurrences("Less Than The Header Length"), 1);
    EXPECT_EQ(NetPackets(NetRow::Other), 2);
}

TEST_F(UDPLayerTest, ClaimedLengthBeyondTheDataIsAFaultUnlessTheCaptureCutIt) {
    testkit::ScopedLogCapture log;
    auto flow = Flow(5060, 5060);
    const Bytes datagram = UdpDatagram(5060, 5060, ToBytes(kInvite), 8 + kInvite.size() + 100);
    EXPECT_EQ(Send(flow.get(), datagram), 0);
    EXPECT_EQ(log.Occurrences(kUdpLengthBeyondDataText), 1);
    EXPECT_EQ(NetPackets(NetRow::Other), 1);
    EXPECT_EQ(Send(flow.get(), datagram, true), 0);
    EXPECT_EQ(log.Occurrences(kUdpLengthBeyondDataText), 1);
    EXPECT_EQ(NetPackets(NetRow::Truncated), 1);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_TRUE(flow->GetPacketRows().IsEmpty());
    // Too short for a header at all.
    EXPECT_EQ(Send(flow.get(), Bytes{0x13, 0xC4, 0x13}), 0);
    EXPECT_EQ(log.Occurrences(kUdpLengthBeyondDataText), 2);
}

TEST_F(UDPLayerTest, BytesAfterTheClaimedLengthAreNotPayload) {
    auto flow = Flow(5060, 5060);
    Bytes datagram = UdpDatagram(5060, 5060, ToBytes(kInvite));
    datagram.insert(datagram.end(), {0, 0, 0, 0});
    EXPECT_EQ(Send(flow.get(), datagram), 1);
    EXPECT_EQ(g_seen.payload, ToBytes(kInvite));
    EXPECT_EQ(flow->GetPacketRows().At(0)->GetLength(), static_cast<int>(8 + kInvite.size()));
}

TEST_F(UDPLayerTest, DetectionOrderAndCounting) {
    struct Case {
        const char* name;
        int sourcePort;
        int destPort;
        Bytes payload;
        uint8_t type;
        NetRow row;
        int analyzerCalls;
    };
    Bytes sr(28, 0);
    sr[0] = 0x80;
    sr[1] = 200;
    const Case cases[] = {
        {"RTP first", 5060, 5060, RtpPacket(0, 1, 60), FLOW_RTP, NetRow::kCount, 1},
        {"SIP", 5060, 5060, ToBytes(kInvite), FLOW_SIP, NetRow::kCount, 1},
        {"RTCP sender report", 20001, 30001, sr, FLOW_RTCP, NetRow::kCount, 1},
        {"SNMP by port", 40000, 161, ToBytes("\x30\x26"), FLOW_SNMP, NetRow::SNMP, 0},
        {"NTP by port", 123, 123, ToBytes("\x23\x02"), FLOW_NTP, NetRow::kCount, 0},
        {"RTSP by text", 40000, 554, ToBytes("OPTIONS rtsp://cam RTSP/1.0"), FLOW_UNTYPED,
         NetRow::RTSP, 0},
        {"MGCP on low ports", 427, 427, ToBytes("200 1 OK MGCP"), FLOW_MGCP, NetRow::MGCP, 0},
        {"MGCP response to a gateway", 2727, 2427, ToBytes("200 9301 OK\n"), FLOW_MGCP,
         NetRow::MGCP, 0},
        {"MGCP response to a call agent", 9693, 2727, ToBytes("510 77 \n"), FLOW_MGCP, NetRow::MGCP,
         0},
        {"a response code on other ports", 40000, 40001, ToBytes("200 9301 OK\n"), FLOW_UNTYPED,
         NetRow::Other, 0},
        {"text on the MGCP port", 40000, 2427, ToBytes("hello there"), FLOW_UNTYPED, NetRow::Other,
         0},
        {"MEGACO by port", 40000, 2944, ToBytes("MEGACO/1"), FLOW_MEGACO, NetRow::MEGACO, 0},
        {"short SIP", 5060, 5060, ToBytes("SIP/2.0 200 OK\r\nVia: x\r\nTo: y\r\nFrom: z\r\n\r\n"),
         FLOW_UNTYPED, NetRow::Other, 0},
        {"nothing", 40000, 40001, ToBytes("hello"), FLOW_UNTYPED, NetRow::Other, 0},
    };
    for (const Case& c : cases) {
        ResetLayerStatistics();
        g_seen = Seen{};
        auto flow = Flow(c.sourcePort, c.destPort);
        const short result = Send(flow.get(), UdpDatagram(c.sourcePort, c.destPort, c.payload));
        EXPECT_EQ(flow->GetType(), c.type) << c.name;
        EXPECT_EQ(g_seen.calls, c.analyzerCalls) << c.name;
        EXPECT_EQ(result, c.analyzerCalls) << c.name;
        if (c.row != NetRow::kCount) {
            EXPECT_EQ(NetPackets(c.row), 1) << c.name;
            EXPECT_EQ(NetBytes(c.row), static_cast<int64_t>(c.payload.size())) << c.name;
        }
        if (c.row != NetRow::Other) {
            EXPECT_EQ(NetPackets(NetRow::Other), 0) << c.name;
        }
    }
}

TEST_F(UDPLayerTest, RasComesAfterSipAndBeforeRtcp) {
    SetRASDetector([](CAPO* flow, const unsigned char*, int) {
        flow->SetType(FLOW_RAS);
        return 1;
    });
    auto rasFlow = Flow(1719, 40000);
    EXPECT_EQ(Send(rasFlow.get(), UdpDatagram(1719, 40000, Bytes{0x06, 0x00, 0x08})), 1);
    EXPECT_EQ(g_seen.type, FLOW_RAS);
    auto sipFlow = Flow(5060, 5060);
    Send(sipFlow.get(), UdpDatagram(5060, 5060, ToBytes(kInvite)));
    EXPECT_EQ(sipFlow->GetType(), FLOW_SIP);
    Bytes sr(28, 0);
    sr[0] = 0x80;
    sr[1] = 200;
    auto rtcpFlow = Flow(20001, 30001);
    Send(rtcpFlow.get(), UdpDatagram(20001, 30001, sr));
    EXPECT_EQ(rtcpFlow->GetType(), FLOW_RAS);
}

TEST_F(UDPLayerTest, TypedFlowsSkipDetectionAndDefaultEntriesDoNothing) {
    ResetUDPAnalyzers();
    auto flow = Flow(40000, 40001);
    flow->SetType(FLOW_SIP);
    EXPECT_EQ(Send(flow.get(), UdpDatagram(40000, 40001, ToBytes("x"))), 0);
    EXPECT_EQ(flow->GetType(), FLOW_SIP);
    EXPECT_EQ(g_seen.calls, 0);
    // A type that no UDP analyzer takes counts as Other.
    flow->SetType(FLOW_H225);
    EXPECT_EQ(Send(flow.get(), UdpDatagram(40000, 40001, ToBytes("xyz"))), 0);
    EXPECT_EQ(NetPackets(NetRow::Other), 1);
    EXPECT_EQ(NetBytes(NetRow::Other), 3);
    EXPECT_FALSE(SetUDPAnalyzer(FLOW_H225, &Record));
}

TEST_F(UDPLayerTest, SecondSourceOnAKnownFlowFailsDetection) {
    auto flow = Flow(20000, 30000);
    Send(flow.get(), UdpDatagram(20000, 30000, RtpPacket(0, 1)));
    flow->SetFirstPacket(false);
    flow->SetType(FLOW_UNTYPED);
    EXPECT_EQ(Send(flow.get(), UdpDatagram(20000, 30000, RtpPacket(0, 2))), 0);
    EXPECT_EQ(flow->GetType(), FLOW_UNTYPED);
    EXPECT_EQ(NetPackets(NetRow::Other), 1);
}

TEST(FormatUDPDatagramTest, DataLineFollowsTheLength) {
    const std::string head = "value User Datagram Protocol::= Data :\n{\n"
                             "    Source Port            13C4 (5060),\n"
                             "    Destination Port       0050 (80),\n";
    struct Case {
        size_t payload;
        const char* dataLine;
    };
    const Case cases[] = {
        {0, ""},
        {1, "    Data                   01\n"},
        {2, "    Data                   0102\n"},
        {3, "    Data                   010203\n"},
        {4, "    Data                   01020304...\n"},
        {5, "    Data                   0102030405\n"},
        {6, "    Data                   010203040506\n"},
        {7, "    Data                   010203040506...\n"},
        {40, "    Data                   010203040506...\n"},
    };
    for (const Case& c : cases) {
        Bytes payload(c.payload);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(i + 1);
        const Bytes datagram = UdpDatagram(5060, 80, payload);
        std::string out;
        FormatUDPDatagram(datagram.data(), static_cast<int>(datagram.size()), out);
        const int length = static_cast<int>(datagram.size());
        char lengthLine[64];
        snprintf(lengthLine, sizeof lengthLine, "    Length                 %04X (%d),\n", length,
                 length);
        EXPECT_EQ(out,
                  head + lengthLine + "    Checksum               BEEF,\n" + c.dataLine + "}\n")
            << c.payload;
    }
}

} // namespace
