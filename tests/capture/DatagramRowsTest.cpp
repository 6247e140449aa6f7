// The IP and UDP rows of a datagram: built when the flow's rows are read, in their order and
// with their facts, and never built for a datagram whose rows the analyzer clears unread (a
// media stream's datagrams past its first hundred).
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketRows.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"
#include "core/InstanceCounters.h"
#include "tests/capture/FrameBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testkit::Bytes;
using testkit::EthernetFrame;
using testkit::Ipv4Datagram;
using testkit::ToBytes;
using testkit::UdpDatagram;

// What the analyzer below saw of each datagram whose rows it read.
struct TakenRow {
    int packetType;
    std::string description;
    int length;
    int sourcePort;
    int destPort;
    int64_t captureTime;
    std::string source;
};
std::vector<TakenRow> g_taken;
uint64_t g_readEvery = 0; // past the first hundred, read every n-th datagram's rows (0: none)
int64_t g_readValues = 0; // row values the reads made

// As the media analyzers do: a call takes the rows of a flow's first hundred datagrams, later
// ones are cleared unread but for the odd one (a DTMF digit's end).
short TakeOrClearRows(CPacket*, CAPO* flow) {
    const bool read = flow->totalDatagrams <= CAPO::kRowDatagrams ||
                      (g_readEvery != 0 && flow->totalDatagrams % g_readEvery == 0);
    if (!read) {
        flow->ClearPackets();
        return 1;
    }
    // Read where they are; the values the walk makes for the reader are no rows built.
    CPacketRows& rows = flow->GetPacketRows();
    const int64_t made = ReadCounter(InstanceCounter::PacketRowCreated);
    rows.ForEach([](const CPacketRow& row) {
        g_taken.push_back({row.packetType, row.description, row.GetLength(), row.sourcePort,
                           row.destPort, row.captureTime.GetTime(), row.SourceAddress()});
    });
    g_readValues += ReadCounter(InstanceCounter::PacketRowCreated) - made;
    flow->ClearPackets();
    return 1;
}

class DatagramRowsTest : public ::testing::Test {
protected:
    CAPOList flows;
    CClock_Time time;

    void SetUp() override {
        ResetLayerStatistics();
        g_taken.clear();
        g_readEvery = 0;
        SetUDPAnalyzer(FLOW_SIP, &TakeOrClearRows);
    }
    void TearDown() override { ResetUDPAnalyzers(); }

    short Send(const std::string& text) {
        const Bytes frame = EthernetFrame(Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2},
                                                       UdpDatagram(40000, 5060, ToBytes(text))));
        time.SetTime(time.GetTime() + 20000);
        return AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), time, 0, flows);
    }
};

const std::string kOptions = "OPTIONS sip:b@10.0.0.2 SIP/2.0\r\nCSeq: 1 OPTIONS\r\n\r\n";

TEST_F(DatagramRowsTest, RowsReadAreTheDatagramsIpAndUdpRowsInOrder) {
    ASSERT_EQ(Send(kOptions), 1);
    ASSERT_EQ(g_taken.size(), 2u);
    const int udpLength = 8 + static_cast<int>(kOptions.size());
    EXPECT_EQ(g_taken[0].packetType, LAYER_IP_DATA);
    EXPECT_EQ(g_taken[0].description, "IP Data");
    EXPECT_EQ(g_taken[0].length, 14 + 20 + udpLength);
    EXPECT_EQ(g_taken[1].packetType, LAYER_UDP_DATA);
    EXPECT_EQ(g_taken[1].description, "UDP");
    EXPECT_EQ(g_taken[1].length, udpLength);
    for (const TakenRow& row : g_taken) {
        EXPECT_EQ(row.sourcePort, 40000);
        EXPECT_EQ(row.destPort, 5060);
        EXPECT_EQ(row.captureTime, time.GetTime());
        EXPECT_EQ(row.source, "10.0.0.1");
    }
}

TEST_F(DatagramRowsTest, DatagramsWhoseRowsAreClearedUnreadBuildNone) {
    for (uint64_t i = 0; i < CAPO::kRowDatagrams; ++i)
        ASSERT_EQ(Send(kOptions), 1);
    EXPECT_EQ(g_taken.size(), 2 * CAPO::kRowDatagrams);
    const int64_t created = ReadCounter(InstanceCounter::PacketRowCreated);
    g_readValues = 0;
    g_readEvery = 50;
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Send(kOptions), 1);
    // Datagrams 150, 200, 250 and 300 were read: their two rows each, and no other row.
    EXPECT_EQ(ReadCounter(InstanceCounter::PacketRowCreated) - g_readValues, created + 8);
    ASSERT_EQ(g_taken.size(), 2 * CAPO::kRowDatagrams + 8);
    EXPECT_EQ(g_taken.back().packetType, LAYER_UDP_DATA);
    EXPECT_EQ(g_taken.back().captureTime, time.GetTime());
}

// A row a layer adds after the datagram's own (a TCP or TPKT row, a test's) follows them.
TEST(DatagramRowsOrderTest, ALaterRowFollowsTheWaitingOnes) {
    CAPO flow("10.0.0.1", 40000, "10.0.0.2", 1720, 6, nullptr);
    auto buffer = std::make_shared_for_overwrite<uint8_t[]>(40);
    std::fill(buffer.get(), buffer.get() + 40, uint8_t{7});
    const std::shared_ptr<const uint8_t[]> shared = std::move(buffer);
    CClock_Time time;
    time.SetTime(5000000);
    ++flow.totalDatagrams;
    flow.AddDatagramRow(RowBytes(shared, shared.get(), 40), LAYER_IP_DATA, "IP Data", 40000, 1720,
                        time, 3);
    const uint8_t tcp[] = {1, 2, 3, 4};
    flow.AddPacket(tcp, 4, LAYER_TCP_DATA, "TCP Data", "10.0.0.1", 40000, "10.0.0.2", 1720, time,
                   3);
    // Empty bytes are refused, as AddPacket refuses them.
    flow.AddDatagramRow(RowBytes(), LAYER_UDP_DATA, "UDP", 40000, 1720, time, 3);
    CPacketRows& rows = flow.GetPacketRows();
    ASSERT_EQ(rows.GetCount(), 2u);
    EXPECT_EQ(rows.At(0)->packetType, LAYER_IP_DATA);
    EXPECT_EQ(rows.At(0)->sequenceNumber, 0);
    EXPECT_EQ(rows.At(0)->adapterNumber, 3);
    EXPECT_TRUE(rows.At(0)->bytes.SharesBufferWith(RowBytes(shared, shared.get(), 1)));
    EXPECT_EQ(rows.At(0)->addresses, rows.At(1)->addresses);
    EXPECT_EQ(rows.At(1)->packetType, LAYER_TCP_DATA);
    EXPECT_EQ(rows.At(1)->sequenceNumber, 1);
}

// A call takes the rows of the datagram in hand as they are built: the same rows, numbers and
// late-window accounting as when they are built into the flow's list and taken from there, with
// and without rows of an earlier datagram still in the list.
TEST(DatagramRowsOrderTest, RowsTakenAsTheyAreBuiltAreThoseTheListWouldHold) {
    CAPO taken("10.0.0.1", 40000, "10.0.0.2", 5060, 17, nullptr);
    CAPO listed("10.0.0.1", 40000, "10.0.0.2", 5060, 17, nullptr);
    auto buffer = std::make_shared_for_overwrite<uint8_t[]>(60);
    std::fill(buffer.get(), buffer.get() + 60, uint8_t{9});
    const std::shared_ptr<const uint8_t[]> shared = std::move(buffer);
    CClock_Time time;
    std::vector<CPacketRow> fromTaken;
    std::vector<CPacketRow> fromList;
    for (int datagram = 1; datagram <= 130; ++datagram) {
        time.SetTime(1000000 + datagram);
        for (CAPO* flow : {&taken, &listed}) {
            ++flow->totalDatagrams;
            flow->AddDatagramRow(RowBytes(shared, shared.get(), 60), LAYER_IP_DATA, "IP Data",
                                 40000, 5060, time, 2);
            flow->AddDatagramRow(RowBytes(shared, shared.get() + 34, 26), LAYER_UDP_DATA, "UDP",
                                 40000, 5060, time, 2);
        }
        // Every third datagram's rows wait for the next one's; every seventh is read first.
        if (datagram % 3 == 0)
            continue;
        if (datagram % 7 == 0) {
            ASSERT_FALSE(taken.GetPacketRows().IsEmpty());
        }
        taken.TakeRows([&](CPacketRow&& row) { fromTaken.push_back(std::move(row)); });
        CPacketRows& rows = listed.GetPacketRows();
        while (std::optional<CPacketRow> row = rows.RemoveHead())
            fromList.push_back(std::move(*row));
        EXPECT_TRUE(taken.GetPacketRows().IsEmpty());
        EXPECT_EQ(taken.GetDroppedRowCount(), listed.GetDroppedRowCount());
    }
    ASSERT_EQ(fromTaken.size(), fromList.size());
    ASSERT_GT(fromTaken.size(), 200u);
    for (size_t i = 0; i < fromTaken.size(); ++i) {
        const CPacketRow& a = fromTaken[i];
        const CPacketRow& b = fromList[i];
        EXPECT_EQ(a.sequenceNumber, b.sequenceNumber) << i;
        EXPECT_EQ(a.packetType, b.packetType) << i;
        EXPECT_EQ(a.description.str(), b.description.str()) << i;
        EXPECT_EQ(a.captureTime.GetTime(), b.captureTime.GetTime()) << i;
        EXPECT_EQ(a.adapterNumber, b.adapterNumber) << i;
        EXPECT_EQ(a.sourcePort, b.sourcePort) << i;
        EXPECT_EQ(a.SourceAddress(), b.SourceAddress()) << i;
        EXPECT_EQ(a.bytes.Copy(), b.bytes.Copy()) << i;
    }
}

} // namespace
