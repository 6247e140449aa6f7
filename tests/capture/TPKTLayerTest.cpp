#include "capture/TPKTLayer.h"

#include "capture/APO.h"
#include "capture/Detectors.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "tests/capture/FrameBuilder.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testkit::Bytes;
using testkit::TpktMessage;

std::vector<Bytes> g_messages; // bodies the analyzer received
short g_answer = 1;

short Record(CPacket* packet, CAPO*) {
    g_messages.emplace_back(packet->GetData(), packet->GetData() + packet->GetLength());
    return g_answer;
}

Bytes Body(size_t count, uint8_t first) {
    Bytes out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(first + i);
    return out;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class TPKTLayerTest : public ::testing::Test {
protected:
    CAPO flow{"10.0.0.1", 40000, "10.0.0.2", 1720, 6, &DefaultPacketParameters};

    void SetUp() override {
        ResetLayerStatistics();
        SetQuietReportingOverride(0);
        DefaultPacketParameters.Set(CPacketParameters::kTCPReports, 1);
        g_messages.clear();
        g_answer = 1;
        SetTPKTAnalyzer(FLOW_H225, &Record);
        SetTPKTAnalyzer(FLOW_H245, &Record);
        flow.SetType(FLOW_H225);
    }
    void TearDown() override {
        SetTPKTAnalyzer(FLOW_H225, nullptr);
        SetTPKTAnalyzer(FLOW_H245, nullptr);
        SetQuietReportingOverride(-1);
        DefaultPacketParameters.Set(CPacketParameters::kTCPReports, 0);
        DefaultPacketParameters.Set(CPacketParameters::kTPKTEmptyReports, 0);
    }

    short Feed(const Bytes& segment) {
        CPacket packet(segment.data(), segment.size());
        return TPKTLayer(&packet, &flow);
    }
    std::vector<int> RowTypes() {
        std::vector<int> out;
        for (size_t i = 0; i < flow.GetPacketRows().GetCount(); ++i)
            out.push_back(flow.GetPacketRows().At(i)->packetType);
        return out;
    }
};

TEST_F(TPKTLayerTest, TwoMessagesInOneSegment) {
    const Bytes a = Body(10, 1), b = Body(20, 100);
    EXPECT_EQ(Feed(Join({TpktMessage(a), TpktMessage(b)})), 1);
    EXPECT_EQ(g_messages, (std::vector<Bytes>{a, b}));
    EXPECT_EQ(RowTypes(), std::vector<int>{LAYER_TPKT_DATA});
    EXPECT_TRUE(flow.tpktBuffer->received.empty());
    EXPECT_EQ(NetPackets(NetRow::TPKT), 1);
    EXPECT_EQ(flow.traffic.tpktBytes, 38u);
}

TEST_F(TPKTLayerTest, MessageSplitAcrossSegments) {
    const Bytes body = Body(30, 7), message = TpktMessage(body);
    Feed(Bytes(message.begin(), message.begin() + 4));
    Feed(Bytes(message.begin() + 4, message.begin() + 20));
    EXPECT_TRUE(g_messages.empty());
    Feed(Bytes(message.begin() + 20, message.end()));
    EXPECT_EQ(g_messages, std::vector<Bytes>{body});
    Feed(TpktMessage(Body(5, 0)));
    EXPECT_EQ(RowTypes(), (std::vector<int>{LAYER_TPKT_HEADER, LAYER_TPKT_DATA, LAYER_TPKT_DATA,
                                            LAYER_TPKT_COMPLETE}));
}

TEST_F(TPKTLayerTest, SegmentEndingInsideTheNextHeaderStaysInStep) {
    const Bytes a = Body(10, 1), b = Body(12, 50);
    const Bytes stream = Join({TpktMessage(a), TpktMessage(b)});
    for (size_t cut : {15u, 16u, 17u}) { // 1, 2 and 3 bytes of the second header
        g_messages.clear();
        flow.tpktBuffer.reset();
        Feed(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
        Feed(Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
        EXPECT_EQ(g_messages, (std::vector<Bytes>{a, b})) << cut;
    }
}

TEST_F(TPKTLayerTest, CorruptHeadersAreReported) {
    testkit::ScopedLogCapture log;
    // A header that claims more than a message holds, behind a sound message of the segment:
    // the buffer is emptied with the header in the report.
    Bytes tooLong = TpktMessage(Body(10, 0));
    testkit::Put16(tooLong, 2, 3000);
    EXPECT_EQ(Feed(Join({TpktMessage(Body(6, 1)), tooLong})), 1);
    EXPECT_EQ(log.Occurrences("A TPKT Packet Has Been Received Whose Header Is Corrupt.\nHeader = "
                              "03000bb8\nThis Packet Will Be Ignored."),
              1);
    EXPECT_TRUE(flow.tpktBuffer->received.empty());
    g_messages.clear();
    // A segment that does not open a message is dropped without a row.
    const size_t rows = flow.GetPacketRows().GetCount();
    EXPECT_EQ(Feed(Body(8, 9)), 0);
    EXPECT_EQ(flow.GetPacketRows().GetCount(), rows);
    EXPECT_EQ(log.Occurrences("A TPKT Packet Has Been Received Whose Header Is Corrupt."), 2);
    // An untyped connection's stray bytes are no fault of TPKT.
    flow.SetType(FLOW_UNTYPED);
    Feed(Body(8, 9));
    EXPECT_EQ(log.Occurrences("A TPKT Packet Has Been Received Whose Header Is Corrupt."), 2);
    // The stream resynchronises on the next segment that opens a message.
    flow.SetType(FLOW_H225);
    Feed(TpktMessage(Body(6, 1)));
    EXPECT_EQ(g_messages.size(), 1u);
}

TEST_F(TPKTLayerTest, FirstSegmentMustClaimAMessageLength) {
    testkit::ScopedLogCapture log;
    // Lengths 0..3 and above 2048 open no message: the segment is dropped without a row, a
    // count or a buffer, and the stream starts again at the next segment that opens one.
    for (uint16_t claimed : {0, 3, 2049, 3000}) {
        Bytes segment = TpktMessage(Body(10, 0));
        testkit::Put16(segment, 2, claimed);
        flow.tpktBuffer.reset();
        EXPECT_EQ(Feed(segment), 0) << claimed;
        EXPECT_TRUE(flow.tpktBuffer->received.empty()) << claimed;
    }
    EXPECT_TRUE(RowTypes().empty());
    EXPECT_EQ(NetPackets(NetRow::TPKT), 0);
    EXPECT_EQ(log.Occurrences("A TPKT Packet Has Been Received Whose Header Is Corrupt."), 4);
    EXPECT_EQ(log.Occurrences("Header = "), 0);
    Feed(TpktMessage(Body(6, 1)));
    EXPECT_EQ(g_messages, std::vector<Bytes>{Body(6, 1)});
}

TEST_F(TPKTLayerTest, LongSegmentOfValidMessagesIsCut) {
    std::vector<Bytes> bodies;
    Bytes stream;
    for (int i = 0; i < 3; ++i) {
        bodies.push_back(Body(1500, static_cast<uint8_t>(i)));
        const Bytes message = TpktMessage(bodies.back());
        stream.insert(stream.end(), message.begin(), message.end());
    }
    ASSERT_GT(stream.size(), 2048u);
    EXPECT_EQ(Feed(stream), 1);
    EXPECT_EQ(g_messages, bodies);
}

TEST_F(TPKTLayerTest, EmptyMessages) {
    testkit::ScopedLogCapture log;
    DefaultPacketParameters.Set(CPacketParameters::kTPKTEmptyReports, 1);
    Feed(TpktMessage({}));
    EXPECT_EQ(log.Occurrences("A TPKT Header Was Sent With No Data."), 1);
    EXPECT_TRUE(g_messages.empty());
    DefaultPacketParameters.Set(CPacketParameters::kTPKTEmptyReports, 0);
    Feed(TpktMessage({}));
    EXPECT_EQ(g_messages, std::vector<Bytes>{Bytes{}});
}

TEST_F(TPKTLayerTest, UntypedMessagesAreDetectedOrCountedAsOther) {
    flow.SetType(FLOW_UNTYPED);
    EXPECT_EQ(Feed(TpktMessage(Body(10, 0x40))), 0);
    EXPECT_EQ(NetPackets(NetRow::Other), 1);
    EXPECT_EQ(NetBytes(NetRow::Other), 14);
    SetH245Decoder([](const unsigned char*, size_t, int& choice) {
        choice = 2;
        return true;
    });
    EXPECT_EQ(Feed(TpktMessage(Body(10, 0x40))), 1);
    SetH245Decoder(nullptr);
    EXPECT_EQ(flow.GetType(), FLOW_H245);
    EXPECT_EQ(g_messages.size(), 1u);
}

TEST_F(TPKTLayerTest, AnalyzerZeroEndsTheSegment) {
    g_answer = 0;
    EXPECT_EQ(Feed(Join({TpktMessage(Body(4, 0)), TpktMessage(Body(4, 9))})), 0);
    EXPECT_EQ(g_messages.size(), 1u);
}

TEST(FormatTPKTTest, RowTexts) {
    const Bytes complete = TpktMessage({0x08, 0x02, 0x00, 0x01, 0x05, 0x04, 0x99});
    std::string text;
    FormatTPKT(complete.data(), static_cast<int>(complete.size()), LAYER_TPKT_COMPLETE, text);
    EXPECT_EQ(text, "value TPKT ::= Header :\n{\n    Version  03\n    Reserved 00\n"
                    "    Length   000B (11)\n    Data     080200010504...\n}\n");
    text.clear();
    FormatTPKT(complete.data(), 3, LAYER_TPKT_DATA, text);
    EXPECT_EQ(text, "value TPKT ::= Data :\n{\n    Data     030000\n}\n");
    text.clear();
    FormatTPKT(complete.data(), 4, LAYER_TPKT_HEADER, text);
    EXPECT_EQ(text, "value TPKT ::= Header :\n{\n    Version  03\n    Reserved 00\n"
                    "    Length   000B (11)\n}\n");
    text.clear();
    FormatTPKT(complete.data(), 4, 4001, text);
    EXPECT_EQ(text, "");
}

} // namespace
