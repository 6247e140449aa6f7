// Long-lived connections that never hand their packet rows to a call: the rows, the reassembly
// store, the TPKT buffer and the SIP text a flow holds stay bounded however many segments come.
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketRows.h"
#include "capture/TCPLayer.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"
#include "sip/SipStreamLayer.h"
#include "tests/capture/FrameBuilder.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using testkit::Bytes;
using testkit::EthernetFrame;
using testkit::Ipv4Datagram;
using testkit::TcpSegment;
using testkit::ToBytes;

constexpr uint8_t kSYN = 0x02, kPSH = 0x08, kACK = 0x10;
constexpr uint16_t kClientPort = 40000;
constexpr int kSegments = 20000;
constexpr uint64_t kKept = CAPO::kRowDatagrams + CAPO::kLateRowDatagrams;

int g_messages = 0; // messages that reached the H.225.0 or SIP entry

// An analyzer that keeps the connection and never hands the flow's rows to a call.
short KeepWithoutCall(CPacket*, CAPO*) {
    ++g_messages;
    return 1;
}

std::string g_lastSip;
short RecordSip(CPacket* packet, CAPO*) {
    ++g_messages;
    g_lastSip.assign(reinterpret_cast<const char*>(packet->GetData()),
                     static_cast<size_t>(packet->GetLength()));
    return 1;
}

Bytes Payload(size_t count, uint8_t fill) {
    return Bytes(count, fill);
}

// The bytes a flow's rows hold.
size_t RowBytes(CPacketRows& rows) {
    size_t total = 0;
    for (std::optional<CPacketRow> row = rows.First(); row; row = rows.Next())
        total += row->bytes.size();
    return total;
}

// One direction of a TCP connection from 10.0.0.1 to 10.0.0.2, driven through the IP layer.
class Connection {
public:
    Connection(CAPOList& flows, uint16_t serverPort) : m_flows(flows), m_serverPort(serverPort) {}

    short Open() { return Send(kSYN, {}); }
    short Send(const Bytes& payload) { return Send(kACK | kPSH, payload); }
    short Send(uint8_t flags, const Bytes& payload) {
        const Bytes frame = EthernetFrame(
            Ipv4Datagram(6, {10, 0, 0, 1}, {10, 0, 0, 2},
                         TcpSegment(kClientPort, m_serverPort, m_sequence, flags, payload, 1)));
        m_sequence += static_cast<uint32_t>(payload.size()) + ((flags & kSYN) != 0 ? 1 : 0);
        m_time.SetTime(m_time.GetTime() + 1000);
        return AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), m_time, 0, m_flows);
    }
    // The flow in the list, without marking it busy as a lookup would.
    std::shared_ptr<CAPO> Flow() const {
        for (const auto& flow : m_flows.Snapshot())
            if (flow->GetDestPort() == m_serverPort)
                return flow;
        return nullptr;
    }

private:
    CAPOList& m_flows;
    uint16_t m_serverPort;
    uint32_t m_sequence = 1000;
    CClock_Time m_time;
};

class FlowRowBoundsTest : public ::testing::Test {
protected:
    CAPOList flows;

    void SetUp() override {
        ResetLayerStatistics();
        SetQuietReportingOverride(0);
        g_messages = 0;
        g_lastSip.clear();
        SetTPKTAnalyzer(FLOW_H225, &KeepWithoutCall);
        SetUDPAnalyzer(FLOW_SIP, &RecordSip);
        InstallSipStreamLayer();
    }
    void TearDown() override {
        SetTPKTAnalyzer(FLOW_H225, nullptr);
        ResetUDPAnalyzers();
        SetTCPAnalyzer(FLOW_SIP, nullptr);
        SetQuietReportingOverride(-1);
    }
};

TEST(FlowRowsTest, FirstDatagramsAndTheLateWindowAreKept) {
    CAPO flow("10.0.0.1", 40000, "10.0.0.2", 5060, 17, nullptr);
    const uint8_t bytes[] = {1, 2, 3};
    const CClock_Time time;
    auto datagram = [&](int rows) {
        ++flow.totalDatagrams;
        for (int i = 0; i < rows; ++i)
            flow.AddPacket(bytes, 3, 2001 + i, nullptr, "10.0.0.1", 40000, "10.0.0.2", 5060, time,
                           0);
    };
    struct Case {
        uint64_t datagrams;
        size_t rows;
    };
    // Two rows per datagram: all rows of the first 100, then those of the last 16 as well.
    const Case cases[] = {{1, 2}, {100, 200}, {101, 202}, {116, 232}, {117, 232}, {5000, 232}};
    uint64_t sent = 0;
    for (const Case& c : cases) {
        while (sent < c.datagrams) {
            datagram(2);
            ++sent;
        }
        EXPECT_EQ(flow.GetPacketRows().GetCount(), c.rows) << c.datagrams << " datagrams";
        EXPECT_EQ(flow.GetDroppedRowCount(), 2 * c.datagrams - c.rows);
    }
    // The first rows are the flow's first datagram's; the last are the datagram in hand's.
    EXPECT_EQ(flow.GetPacketRows().At(0)->sequenceNumber, 0);
    EXPECT_EQ(flow.GetPacketRows().At(231)->packetType, 2002);
}

TEST(FlowRowsTest, RowsTakenByACallLeaveTheWindowInStep) {
    CAPO flow("10.0.0.1", 40000, "10.0.0.2", 5060, 17, nullptr);
    const uint8_t bytes[] = {1, 2, 3};
    const CClock_Time time;
    auto datagram = [&] {
        ++flow.totalDatagrams;
        flow.AddPacket(bytes, 3, 2001, nullptr, "10.0.0.1", 40000, "10.0.0.2", 5060, time, 0);
    };
    for (int i = 0; i < 110; ++i)
        datagram();
    // A call takes every row, as a connection does; the flow starts collecting afresh.
    while (flow.GetPacketRows().RemoveHead()) {
    }
    for (int i = 0; i < 5; ++i)
        datagram();
    EXPECT_EQ(flow.GetPacketRows().GetCount(), 5u);
    // A call takes only the oldest rows: the window keeps the rest and moves on from there.
    flow.GetPacketRows().RemoveHead();
    for (int i = 0; i < 30; ++i)
        datagram();
    EXPECT_EQ(flow.GetPacketRows().GetCount(), CAPO::kLateRowDatagrams);
    flow.ClearPackets();
    datagram();
    EXPECT_EQ(flow.GetPacketRows().GetCount(), 1u);
}

TEST(FlowRowsTest, RemoveRangeKeepsAWalkInStep) {
    CPacketRows rows;
    for (int i = 0; i < 6; ++i) {
        auto row = std::make_unique<CPacketRow>();
        row->sequenceNumber = i;
        rows.Add(std::move(row));
    }
    rows.First();
    rows.Next();
    rows.Next(); // the next row is 3
    rows.RemoveRange(0, 2);
    EXPECT_EQ(rows.Next()->sequenceNumber, 3);
    rows.RemoveRange(2, 10); // rows 4 and 5; the walk is past them
    EXPECT_FALSE(rows.Next().has_value());
    EXPECT_EQ(rows.GetCount(), 2u);
    rows.RemoveRange(5, 1); // past the end: nothing
    EXPECT_EQ(rows.GetCount(), 2u);
}

// Rows taken from the head of a long list, past the point where the list moves its rows down:
// a walk in progress, the positions and the rows left stay the same.
TEST(FlowRowsTest, TakingManyRowsFromTheHeadKeepsTheRestInPlace) {
    CPacketRows rows;
    for (int i = 0; i < 300; ++i) {
        auto row = std::make_unique<CPacketRow>();
        row->sequenceNumber = i;
        rows.Add(std::move(row));
    }
    rows.First(); // the next row is 1
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(rows.RemoveHead()->sequenceNumber, i);
    EXPECT_EQ(rows.GetCount(), 100u);
    EXPECT_EQ(rows.At(0)->sequenceNumber, 200);
    EXPECT_EQ(rows.At(99)->sequenceNumber, 299);
    EXPECT_FALSE(rows.At(100).has_value());
    EXPECT_EQ(rows.Next()->sequenceNumber, 200);
    auto row = std::make_unique<CPacketRow>();
    row->sequenceNumber = 300;
    EXPECT_EQ(rows.Add(std::move(row)), 100);
    rows.RemoveRange(0, 101);
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_FALSE(rows.First().has_value());
    EXPECT_FALSE(rows.RemoveHead().has_value());
}

// A list used as a queue (rows added at the back, taken from the head, as a flow's) and cut in
// the middle (as a connection keeps its first and last rows): every row stays in its order
// across the list's blocks, and the list is empty and whole again at the end.
TEST(FlowRowsTest, RowsKeepTheirOrderAcrossBlocksTakenAndCut) {
    CPacketRows rows;
    std::vector<int32_t> expected;
    int32_t next = 0;
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            CPacketRow row;
            row.sequenceNumber = next;
            row.description = "RTP Audio";
            ASSERT_EQ(rows.Add(std::move(row)), static_cast<int>(expected.size()));
            expected.push_back(next);
        }
    };
    auto check = [&] {
        ASSERT_EQ(rows.GetCount(), expected.size());
        size_t i = 0;
        for (std::optional<CPacketRow> row = rows.First(); row; row = rows.Next(), ++i) {
            ASSERT_LT(i, expected.size());
            EXPECT_EQ(row->sequenceNumber, expected[i]);
            EXPECT_EQ(rows.At(i)->sequenceNumber, row->sequenceNumber);
            EXPECT_EQ(row->description, "RTP Audio");
        }
        EXPECT_EQ(i, expected.size());
    };
    const uint32_t block = CPacketRows::kBlockRows;
    for (int round = 0; round < 20; ++round) {
        add(static_cast<int>(block) + round * 3);
        for (int i = 0; i < 25 + round; ++i) {
            std::optional<CPacketRow> head = rows.RemoveHead();
            ASSERT_TRUE(head.has_value());
            EXPECT_EQ(head->sequenceNumber, expected.front());
            expected.erase(expected.begin());
        }
        check();
    }
    // Cuts that span blocks, at the head, and one that runs past the list's end.
    auto cut = [&](size_t first, size_t count) {
        rows.RemoveRange(first, count);
        const size_t last = std::min(expected.size(), first + count);
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(first),
                       expected.begin() + static_cast<std::ptrdiff_t>(last));
        check();
    };
    ASSERT_GT(expected.size(), 2 * block);
    cut(5, block + 7);
    cut(block - 1, 2);
    cut(0, 1);
    cut(expected.size() - 3, 10);
    add(3 * static_cast<int>(block));
    check();
    while (rows.RemoveHead()) {
    }
    EXPECT_TRUE(rows.IsEmpty());
    EXPECT_FALSE(rows.First().has_value());
    expected.clear();
    add(5);
    check();
}

// The rows of a flow share one block of its addresses; rows naming others get their own.
TEST(FlowRowsTest, RowsOfAFlowShareItsAddresses) {
    CAPO flow("192.0.2.1", 5060, "192.0.2.2", 5062, 17, nullptr);
    const uint8_t bytes[] = {1, 2, 3};
    const CClock_Time time;
    flow.AddPacket(bytes, 3, 1, "UDP", "192.0.2.1", 5060, "192.0.2.2", 5062, time, 0);
    flow.AddPacket(bytes, 3, 1, "UDP", "192.0.2.1", 5060, "192.0.2.2", 5062, time, 0);
    flow.AddPacket(bytes, 3, 1, "UDP", "198.51.100.7", 5060, "192.0.2.2", 5062, time, 0);
    flow.AddPacket(bytes, 3, 1, "UDP", "", 5060, "", 5062, time, 0);
    CPacketRows& rows = flow.GetPacketRows();
    ASSERT_EQ(rows.GetCount(), 4u);
    EXPECT_EQ(rows.At(0)->addresses, rows.At(1)->addresses);
    EXPECT_EQ(rows.At(1)->SourceAddress(), "192.0.2.1");
    EXPECT_EQ(rows.At(1)->DestAddress(), "192.0.2.2");
    EXPECT_EQ(rows.At(2)->SourceAddress(), "198.51.100.7");
    EXPECT_EQ(rows.At(2)->DestAddress(), "192.0.2.2");
    EXPECT_EQ(rows.At(0)->SourceAddress(), "192.0.2.1");
    EXPECT_EQ(rows.At(3)->SourceAddress(), "");
    EXPECT_EQ(rows.At(3)->DestAddress(), "");
}

// An H.225.0 connection that sends nothing but empty TPKT messages (4 bytes) to keep it open.
TEST_F(FlowRowBoundsTest, H225KeepAlivesKeepABoundedFlow) {
    Connection connection(flows, 1720);
    ASSERT_EQ(connection.Open(), 1);
    const auto flow = connection.Flow();
    ASSERT_NE(flow, nullptr);
    flow->SetType(FLOW_H225);
    // With the empty-message report off, each keep-alive goes on to the analyzer.
    const int32_t emptyReports = DefaultPacketParameters.Get(CPacketParameters::kTPKTEmptyReports);
    DefaultPacketParameters.Set(CPacketParameters::kTPKTEmptyReports, 0);
    const Bytes keepAlive = {3, 0, 0, 4};
    size_t rowsAtHalf = 0;
    for (int i = 1; i <= kSegments; ++i) {
        ASSERT_EQ(connection.Send(keepAlive), 1);
        if (i == kSegments / 2)
            rowsAtHalf = flow->GetPacketRows().GetCount();
    }
    DefaultPacketParameters.Set(CPacketParameters::kTPKTEmptyReports, emptyReports);
    EXPECT_EQ(g_messages, kSegments);
    EXPECT_EQ(connection.Flow(), flow);
    // The SYN left an IP and a TCP control row; each keep-alive an IP, a TCP data and a TPKT
    // header row.
    const size_t rows = 2 + (CAPO::kRowDatagrams - 1) * 3 + CAPO::kLateRowDatagrams * 3;
    EXPECT_EQ(flow->GetPacketRows().GetCount(), rows);
    EXPECT_EQ(rowsAtHalf, rows);
    EXPECT_EQ(flow->GetDroppedRowCount(), 2 + uint64_t{kSegments} * 3 - rows);
    const size_t frame = 14 + 20 + 20 + 4;
    EXPECT_LE(RowBytes(flow->GetPacketRows()), kKept * (frame + 20 + 4 + 4));
    EXPECT_EQ(flow->tcpSegments->storedSegments, 0);
    EXPECT_TRUE(flow->tpktBuffer->received.empty());
}

// SIP over TCP: after a REGISTER, CR LF keep-alives for ever; the SIP text stays empty and the
// next message still arrives with its rows in the flow.
TEST_F(FlowRowBoundsTest, SipCrLfKeepAlivesKeepABoundedFlow) {
    Connection connection(flows, 5060);
    ASSERT_EQ(connection.Open(), 1);
    const std::string registration = "REGISTER sip:example.com SIP/2.0\r\nVia: SIP/2.0/TCP "
                                     "10.0.0.1:40000\r\nCSeq: 1 REGISTER\r\nContent-Length: "
                                     "0\r\n\r\n";
    ASSERT_EQ(connection.Send(ToBytes(registration)), 1);
    const auto flow = connection.Flow();
    ASSERT_NE(flow, nullptr);
    ASSERT_EQ(flow->GetType(), FLOW_SIP);
    ASSERT_EQ(g_messages, 1);
    size_t rowsAtHalf = 0;
    for (int i = 1; i <= kSegments; ++i) {
        ASSERT_EQ(connection.Send(ToBytes("\r\n\r\n")), 1);
        ASSERT_EQ(SipStreamBufferedLength(*flow), 0u) << "keep-alive " << i;
        if (i == kSegments / 2)
            rowsAtHalf = flow->GetPacketRows().GetCount();
    }
    // SYN: IP and TCP control rows; REGISTER and keep-alives: IP and TCP data rows.
    const size_t rows = 2 + (CAPO::kRowDatagrams - 1) * 2 + CAPO::kLateRowDatagrams * 2;
    EXPECT_EQ(flow->GetPacketRows().GetCount(), rows);
    EXPECT_EQ(rowsAtHalf, rows);
    EXPECT_EQ(flow->tcpSegments->storedSegments, 0);

    // A message cut over two segments: both segments' frames are still in the flow when the
    // message is complete, for the call that takes them.
    const std::string second = "REGISTER sip:example.com SIP/2.0\r\nVia: SIP/2.0/TCP "
                               "10.0.0.1:40000\r\nCSeq: 2 REGISTER\r\nContent-Length: 0\r\n\r\n";
    ASSERT_EQ(connection.Send(ToBytes(second.substr(0, 30))), 1);
    EXPECT_EQ(SipStreamBufferedLength(*flow), 30u);
    ASSERT_EQ(connection.Send(ToBytes(second.substr(30))), 1);
    EXPECT_EQ(g_lastSip, second);
    EXPECT_EQ(SipStreamBufferedLength(*flow), 0u);
    CPacketRows& held = flow->GetPacketRows();
    const size_t count = held.GetCount();
    ASSERT_GE(count, 4u);
    EXPECT_EQ(held.At(count - 4)->packetType, LAYER_IP_DATA);
    EXPECT_EQ(held.At(count - 4)->GetLength(), static_cast<int>(14 + 20 + 20 + 30));
    EXPECT_EQ(held.At(count - 2)->packetType, LAYER_IP_DATA);
    EXPECT_EQ(held.At(count - 1)->packetType, LAYER_TCP_DATA);
}

// Segments that each open a TPKT message claiming 65,535 bytes, a length no message may have:
// every one is refused as corrupt before it is taken in, and nothing of them piles up.
TEST_F(FlowRowBoundsTest, TpktHeadersClaimingTheLongestLengthKeepABoundedFlow) {
    Connection connection(flows, 1720);
    ASSERT_EQ(connection.Open(), 1);
    const auto flow = connection.Flow();
    ASSERT_NE(flow, nullptr);
    Bytes segment = Payload(1460, 0x5A);
    segment[0] = 3;
    segment[1] = 0;
    segment[2] = 0xFF;
    segment[3] = 0xFF;
    size_t rowsAtHalf = 0;
    for (int i = 1; i <= kSegments; ++i) {
        connection.Send(segment);
        ASSERT_LE(flow->tpktBuffer->received.size(), static_cast<size_t>(kTpktMaxMessage));
        if (i == kSegments / 2)
            rowsAtHalf = flow->GetPacketRows().GetCount();
    }
    EXPECT_EQ(g_messages, 0);
    EXPECT_TRUE(flow->tpktBuffer->received.empty());
    EXPECT_EQ(flow->tpktBuffer->expectedLength, 0u);
    EXPECT_EQ(flow->tcpSegments->storedSegments, 0);
    // Segments that open no message leave no TPKT row, and the rows of the flow stop growing
    // long before the bound of a flow that takes its segments in.
    const size_t rows = flow->GetPacketRows().GetCount();
    EXPECT_LE(rows, 2 + (CAPO::kRowDatagrams - 1) * 3 + CAPO::kLateRowDatagrams * 3);
    EXPECT_EQ(rowsAtHalf, rows);
    const size_t frame = 14 + 20 + 20 + segment.size();
    EXPECT_LE(RowBytes(flow->GetPacketRows()), kKept * (frame + 20 + segment.size() * 2));
}

} // namespace
