// The bytes of a datagram's waiting rows: rows that wait past their frame (read at a later
// datagram, or never) keep the frame's bytes alive and unchanged, in their order, whoever held
// the frame and whenever it went; rows cleared or taken with their datagram keep nothing.
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketRows.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"
#include "tests/capture/FrameBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// The flow the analyzer below saw last, and whether it clears the rows.
std::weak_ptr<CAPO> g_flow;
bool g_clear = false;

// An analyzer that leaves the datagram's rows waiting (or clears them), keeping the flow.
short LeaveOrClearRows(CPacket*, CAPO* flow) {
    g_flow = flow->weak_from_this();
    if (g_clear)
        flow->ClearPackets();
    return kKeepFlow;
}

std::vector<CPacketRow> RowsOf(CAPO& flow) {
    std::vector<CPacketRow> rows;
    flow.GetPacketRows().ForEach([&](const CPacketRow& row) { rows.push_back(row); });
    return rows;
}

class WaitingRowBytesTest : public ::testing::Test {
protected:
    CAPOList flows;
    CClock_Time time;

    void SetUp() override {
        ResetLayerStatistics();
        g_flow.reset();
        g_clear = false;
        SetUDPAnalyzer(FLOW_SIP, &LeaveOrClearRows);
    }
    void TearDown() override { ResetUDPAnalyzers(); }

    static Bytes Frame(const std::string& text) {
        return EthernetFrame(Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2},
                                          UdpDatagram(40000, 5060, ToBytes(text))));
    }
    // Analyzes `bytes` from a buffer of its own, which only the layers may keep once the
    // frame is analyzed; it is scribbled over first, so that a row left pointing at it shows.
    std::weak_ptr<const uint8_t[]> SendShared(const Bytes& bytes) {
        auto buffer = std::make_shared_for_overwrite<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), buffer.get());
        std::shared_ptr<const uint8_t[]> frame = std::move(buffer);
        time.SetTime(time.GetTime() + 20000);
        EXPECT_EQ(AnalyzeIPFrame(frame, static_cast<int>(bytes.size()), time, 0, flows), 1);
        const std::weak_ptr<const uint8_t[]> kept = frame;
        if (frame.use_count() == 1)
            std::fill(const_cast<uint8_t*>(frame.get()), const_cast<uint8_t*>(frame.get()) + 8,
                      uint8_t{0xEE});
        frame.reset();
        return kept;
    }
};

const std::string kOptions = "OPTIONS sip:b@10.0.0.2 SIP/2.0\r\nCSeq: 1 OPTIONS\r\n\r\n";
const std::string kNotify = "NOTIFY sip:b@10.0.0.2 SIP/2.0\r\nCSeq: 2 NOTIFY\r\n\r\n";

TEST_F(WaitingRowBytesTest, RowsLeftWaitingKeepTheirFrameAfterItsHolderLetsGo) {
    const Bytes bytes = Frame(kOptions);
    const std::weak_ptr<const uint8_t[]> frame = SendShared(bytes);
    EXPECT_FALSE(frame.expired());
    const std::shared_ptr<CAPO> flow = g_flow.lock();
    ASSERT_NE(flow, nullptr);
    const std::vector<CPacketRow> rows = RowsOf(*flow);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].packetType, LAYER_IP_DATA);
    EXPECT_EQ(rows[0].bytes.Copy(), bytes);
    EXPECT_EQ(rows[1].packetType, LAYER_UDP_DATA);
    EXPECT_EQ(rows[1].bytes.Copy(), Bytes(bytes.begin() + 34, bytes.end()));
    EXPECT_TRUE(rows[1].bytes.SharesBufferWith(rows[0].bytes));
}

TEST_F(WaitingRowBytesTest, RowsWaitingAcrossFramesKeepTheirOrderNumbersAndBytes) {
    const std::vector<Bytes> sent = {Frame(kOptions), Frame(kNotify), Frame(kOptions + "x")};
    std::vector<int64_t> times;
    for (const Bytes& bytes : sent) {
        SendShared(bytes);
        times.push_back(time.GetTime());
    }
    const std::shared_ptr<CAPO> flow = g_flow.lock();
    ASSERT_NE(flow, nullptr);
    const std::vector<CPacketRow> rows = RowsOf(*flow);
    ASSERT_EQ(rows.size(), 2 * sent.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes& bytes = sent[i / 2];
        const bool ip = i % 2 == 0;
        EXPECT_EQ(rows[i].sequenceNumber, static_cast<int32_t>(i));
        EXPECT_EQ(rows[i].packetType, ip ? LAYER_IP_DATA : LAYER_UDP_DATA);
        EXPECT_EQ(rows[i].description.str(), ip ? "IP Data" : "UDP");
        EXPECT_EQ(rows[i].captureTime.GetTime(), times[i / 2]);
        EXPECT_EQ(rows[i].bytes.Copy(), ip ? bytes : Bytes(bytes.begin() + 34, bytes.end()));
    }
}

TEST_F(WaitingRowBytesTest, AFrameWithoutASharedBufferLeavesRowsOnTheCopy) {
    // A frame the caller holds in bytes of its own: the rows lie in the layers' copy, which
    // outlives the caller's bytes.
    const Bytes bytes = Frame(kOptions);
    {
        Bytes own = bytes;
        time.SetTime(time.GetTime() + 20000);
        ASSERT_EQ(AnalyzeIPFrame(own.data(), static_cast<int>(own.size()), time, 0, flows), 1);
        std::fill(own.begin(), own.end(), uint8_t{0xEE});
    }
    const std::shared_ptr<CAPO> flow = g_flow.lock();
    ASSERT_NE(flow, nullptr);
    const std::vector<CPacketRow> rows = RowsOf(*flow);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].bytes.Copy(), bytes);
    EXPECT_EQ(rows[1].bytes.Copy(), Bytes(bytes.begin() + 34, bytes.end()));
}

TEST_F(WaitingRowBytesTest, RowsClearedWithTheirDatagramKeepNoShareOfTheFrame) {
    g_clear = true;
    const std::weak_ptr<const uint8_t[]> frame = SendShared(Frame(kOptions));
    EXPECT_TRUE(frame.expired());
    const std::shared_ptr<CAPO> flow = g_flow.lock();
    ASSERT_NE(flow, nullptr);
    EXPECT_TRUE(flow->GetPacketRows().IsEmpty());
    // Rows left waiting later hold their own frame only, and let it go when cleared.
    g_clear = false;
    const std::weak_ptr<const uint8_t[]> next = SendShared(Frame(kNotify));
    EXPECT_FALSE(next.expired());
    flow->ClearPackets();
    EXPECT_TRUE(next.expired());
    EXPECT_TRUE(flow->GetPacketRows().IsEmpty());
}

TEST_F(WaitingRowBytesTest, AUdpPacketThatGoesLeavesItsRowWhole) {
    // A caller of the UDP layer whose packet goes once the layer returns.
    CAPO flow("10.0.0.1", 40000, "10.0.0.2", 5060, 17, &DefaultPacketParameters);
    flow.SetType(FLOW_SIP);
    const Bytes datagram = UdpDatagram(40000, 5060, ToBytes(kOptions));
    {
        CPacket packet(datagram.data(), datagram.size());
        time.SetTime(4'000'000);
        packet.SetCaptureTime(time);
        packet.SetAdapterIndex(2);
        ++flow.totalDatagrams;
        UDPLayer(&packet, &flow);
    }
    const std::vector<CPacketRow> rows = RowsOf(flow);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].packetType, LAYER_UDP_DATA);
    EXPECT_EQ(rows[0].adapterNumber, 2);
    EXPECT_EQ(rows[0].captureTime.GetTime(), 4'000'000);
    EXPECT_EQ(rows[0].bytes.Copy(), datagram);
}

TEST_F(WaitingRowBytesTest, ClearingEmptiesRowsBuiltOrAddedThroughTheList) {
    const std::weak_ptr<const uint8_t[]> first = SendShared(Frame(kOptions));
    const std::shared_ptr<CAPO> flow = g_flow.lock();
    ASSERT_NE(flow, nullptr);
    // Built into the list by a read, then one more added through it.
    CPacketRows& rows = flow->GetPacketRows();
    ASSERT_EQ(rows.GetCount(), 2u);
    const uint8_t extra[] = {1, 2, 3};
    flow->ClearPackets();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(flow->GetPacketRows().IsEmpty());
    CAPO other("10.0.0.1", 1, "10.0.0.2", 2, 17, nullptr);
    other.AddPacket(extra, 3, LAYER_UDP_DATA, "UDP", "10.0.0.1", 1, "10.0.0.2", 2, time, 0);
    std::optional<CPacketRow> row = other.GetPacketRows().RemoveHead();
    ASSERT_TRUE(row.has_value());
    flow->GetPacketRows().Add(std::move(*row));
    flow->ClearPackets();
    EXPECT_TRUE(flow->GetPacketRows().IsEmpty());
    // Numbering starts again from the first row after a clear.
    SendShared(Frame(kNotify));
    const std::vector<CPacketRow> after = RowsOf(*flow);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].sequenceNumber, 0);
    EXPECT_EQ(after[1].sequenceNumber, 1);
}

} // namespace
