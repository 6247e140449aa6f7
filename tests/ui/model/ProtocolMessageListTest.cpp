// The message list of one call: the texts of each column for the rows of SIP and H.323 calls,
// the protocol filter, the appending refresh and the rebuild, the packet texts of the panes, the
// call trace export and the filters dialog's mask.
#include "ui/model/ProtocolMessageList.h"
#include "ui/model/PacketDecodeText.h"

#include "calls/SipCall.h"
#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "core/Configuration.h"
#include "h323/H323Call.h"
#include "tests/kit/TestPaths.h"
#include "ui/model/ProtocolFilterBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kInvite = "INVITE sip:bob@192.0.2.2 SIP/2.0\r\n"
                            "Call-ID: list-1\r\n"
                            "CSeq: 1 INVITE\r\n\r\n";
const std::string kOk = "SIP/2.0 200 OK\r\n"
                        "Call-ID: list-1\r\n"
                        "CSeq: 1 INVITE\r\n\r\n";
const std::string kUnknownMethod = "SIP/2.0 200 OK\r\nCall-ID: list-1\r\nCSeq: 1 FROB\r\n\r\n";
// An RTCP receiver report without report blocks.
const std::vector<uint8_t> kRtcp = {0x80, 0xC9, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78};
const std::vector<uint8_t> kRtp = {0x80, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA0,
                                   0x12, 0x34, 0x56, 0x78, 0xD5, 0xD5, 0xD5, 0xD5};

constexpr int64_t kNoon = 1'355'572'800'000'000; // noon UTC, 15 December 2012

struct Packet {
    int code;
    std::string bytes;
    int adapter;
    int64_t microseconds; // after noon
};

std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

template <class Call>
void Add(Call& call, const Packet& packet) {
    auto flow = std::make_shared<CAPO>("192.0.2.1", 5060, "192.0.2.2", 5062, 17, nullptr);
    CClock_Time time;
    time.SetTime(kNoon + packet.microseconds);
    call.AddPackets(flow, reinterpret_cast<const uint8_t*>(packet.bytes.data()),
                    static_cast<int>(packet.bytes.size()), packet.code, "row", "192.0.2.1", 5060,
                    "192.0.2.2", 5062, time, packet.adapter);
}

template <class Call>
std::shared_ptr<Call> MakeCall(const std::vector<Packet>& packets) {
    auto call = std::make_shared<Call>();
    for (const Packet& packet : packets)
        Add(*call, packet);
    return call;
}

std::vector<std::string> RowTexts(const CProtocolMessageList& list, int row) {
    std::vector<std::string> texts;
    const int columns = static_cast<int>(CProtocolMessageList::Columns(list.GetColumnSet()).size());
    for (int column = 0; column < columns; ++column)
        texts.push_back(list.GetText(row, column));
    return texts;
}

class ProtocolMessageListTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    void SetUp() override { Configuration.Load(std::string(), 1, dir.Path().string()); }
};

TEST_F(ProtocolMessageListTest, SipRowsShowMethodTypeCodeAndTextAndEachAdapter) {
    struct Case {
        Packet packet;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{LAYER_SIP, kInvite, 0, 0},
         {"00:00:00.000000", "192.0.2.1", "5060", "SIP  ", "INVITE", "Request", "", "", "192.0.2.2",
          "5062", "0"}},
        {{LAYER_SIP, kOk, CPacketRow::kReplayAdapter, 1'500'000},
         {"00:00:01.500000", "192.0.2.1", "5060", "SIP  ", "INVITE", "Response", "200", "OK",
          "192.0.2.2", "5062", "Replay"}},
        // The parser knows no method FROB: the row keeps its other columns.
        {{LAYER_SIP, kUnknownMethod, CPacketRow::kImportAdapter, 2'000'000},
         {"00:00:02.000000", "192.0.2.1", "5060", "SIP  ", "", "", "", "", "192.0.2.2", "5062",
          "Import"}},
        {{LAYER_RTCP, Bytes(kRtcp), CPacketRow::kImportAdapter, 61'000'001},
         {"00:01:01.000001", "192.0.2.1", "5060", "RTCP", "", "", "", "", "192.0.2.2", "5062",
          "Import"}},
        {{LAYER_RTP, Bytes(kRtp), 3, 3'600'000'000},
         {"01:00:00.000000", "192.0.2.1", "5060", "RTP", "", "", "", "", "192.0.2.2", "5062", "3"}},
    };
    std::vector<Packet> packets;
    for (const Case& each : cases)
        packets.push_back(each.packet);
    CProtocolMessageList list;
    list.SetCall(MakeCall<CSipCall>(packets));
    EXPECT_EQ(list.GetColumnSet(), CProtocolMessageList::ColumnSet::Sip);
    ASSERT_EQ(list.GetRowCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(RowTexts(list, static_cast<int>(i)), cases[i].texts) << i;
}

TEST_F(ProtocolMessageListTest, ColumnSetsFollowTheCallsKind) {
    const std::vector<std::string> sip = {"Offset",  "Source IP", "Port",   "Protocol",
                                          "Method",  "Type",      "Code",   "Text",
                                          "Dest IP", "Port",      "Adapter"};
    const std::vector<std::string> message = {"Offset",  "Source IP", "Port", "Protocol",
                                              "Message", "Dest IP",   "Port", "Adapter"};
    auto captions = [](CProtocolMessageList::ColumnSet set) {
        std::vector<std::string> out;
        for (const auto& column : CProtocolMessageList::Columns(set))
            out.emplace_back(column.caption);
        return out;
    };
    EXPECT_EQ(captions(CProtocolMessageList::ColumnSet::Sip), sip);
    EXPECT_EQ(captions(CProtocolMessageList::ColumnSet::Message), message);

    CProtocolMessageList list;
    EXPECT_EQ(list.GetColumnSet(), CProtocolMessageList::ColumnSet::Message);
    list.SetCall(MakeCall<CSipCall>({{LAYER_SIP, kInvite, 0, 0}}));
    EXPECT_EQ(list.GetColumnSet(), CProtocolMessageList::ColumnSet::Sip);
    list.SetCall(MakeCall<CH323Call>({{LAYER_RTP, Bytes(kRtp), -1, 0}}));
    EXPECT_EQ(list.GetColumnSet(), CProtocolMessageList::ColumnSet::Message);
    ASSERT_EQ(list.GetRowCount(), 1);
    EXPECT_EQ(RowTexts(list, 0),
              (std::vector<std::string>{"00:00:00.000000", "192.0.2.1", "5060", "RTP", "RTP",
                                        "192.0.2.2", "5062", "Replay"}));
    // Null keeps the set and empties the list.
    list.SetCall(nullptr);
    EXPECT_EQ(list.GetColumnSet(), CProtocolMessageList::ColumnSet::Message);
    EXPECT_EQ(list.GetRowCount(), 0);
}

TEST_F(ProtocolMessageListTest, TheMaskHidesRowsWhoseBitIsClearAndNeverCodesWithoutABit) {
    struct Case {
        int mask;
        int code;
        bool shown;
    };
    const Case cases[] = {
        {1496, LAYER_SIP, true},  {1496, LAYER_RTP, true},        {1496, LAYER_RTCP, true},
        {1496, LAYER_H225, true}, {1496, LAYER_IP_DATA, false},   {1496, LAYER_TCP_DATA, false},
        {1496, LAYER_UDP, false}, {1496, LAYER_TPKT_DATA, false}, {1496, LAYER_ICMP, false},
        {472, LAYER_SIP, false},  {0, LAYER_SKINNY, true},        {0, LAYER_SIP, false},
        {2047, LAYER_ICMP, true},
    };
    for (const Case& each : cases)
        EXPECT_EQ(CProtocolMessageList::IsPacketShown(each.code, each.mask), each.shown)
            << each.mask << " " << each.code;

    auto call = MakeCall<CSipCall>({{LAYER_SIP, kInvite, 0, 0},
                                    {LAYER_UDP, "12345678", 0, 1},
                                    {LAYER_RTP, Bytes(kRtp), 0, 2}});
    CProtocolMessageList list;
    list.SetCall(call);
    EXPECT_EQ(list.GetRowCount(), 2);
    Configuration.SetPacketFilters(1496 - 1024);
    list.Refill();
    ASSERT_EQ(list.GetRowCount(), 1);
    EXPECT_EQ(list.GetText(0, 3), "RTP");
}

TEST_F(ProtocolMessageListTest, FillAppendsOnlyNewPacketsWithTheirTimeOfDay) {
    auto call = MakeCall<CSipCall>({{LAYER_SIP, kInvite, 0, 0}});
    CProtocolMessageList list;
    list.SetCall(call);
    ASSERT_EQ(list.GetRowCount(), 1);
    EXPECT_EQ(list.Fill(), 0);
    Add(*call, {LAYER_UDP, "12345678", 0, 1}); // hidden, still taken into account
    Add(*call, {LAYER_SIP, kOk, 0, 250'000});
    // The same call again: only its new packets.
    list.SetCall(call);
    ASSERT_EQ(list.GetRowCount(), 2);
    CClock_Time time;
    time.SetTime(kNoon + 250'000);
    EXPECT_EQ(list.GetText(1, 0), time.FormatTimeOfDay());
    EXPECT_EQ(list.GetText(1, 6), "200");
    EXPECT_EQ(list.Fill(), 0);
    // A rebuild counts every offset from the first packet again.
    list.Refill();
    ASSERT_EQ(list.GetRowCount(), 2);
    EXPECT_EQ(list.GetText(1, 0), "00:00:00.250000");
    list.OnCallRemoved(call.get());
    EXPECT_EQ(list.GetRowCount(), 0);
    EXPECT_EQ(list.GetCall(), nullptr);
}

TEST_F(ProtocolMessageListTest, ALongCallThatDropsRowsFromItsMiddleStillGetsOnlyItsNewOnes) {
    const size_t bound = CDataConnection::kHeadRows + CDataConnection::kTailRows;
    auto call = std::make_shared<CSipCall>();
    for (size_t i = 0; i < bound + 10; ++i)
        Add(*call, {LAYER_SIP, kInvite, 0, static_cast<int64_t>(i)});
    CProtocolMessageList list;
    list.SetCall(call);
    ASSERT_EQ(list.GetRowCount(), static_cast<int>(bound));
    for (size_t i = bound + 10; i < bound + 60; ++i)
        Add(*call, {LAYER_SIP, kInvite, 0, static_cast<int64_t>(i)});
    EXPECT_EQ(list.Fill(), 50);
    CClock_Time newest;
    newest.SetTime(kNoon + static_cast<int64_t>(bound + 59));
    EXPECT_EQ(list.GetText(list.GetRowCount() - 1, 0), newest.FormatTimeOfDay());
    EXPECT_EQ(list.Fill(), 0);
}

TEST_F(ProtocolMessageListTest, SearchMatchesTheWholeOffsetOrAnyPartOfAnotherColumn) {
    CProtocolMessageList list;
    list.SetCall(MakeCall<CSipCall>({{LAYER_SIP, kInvite, 0, 0}, {LAYER_SIP, kOk, 0, 1'000'000}}));
    EXPECT_EQ(list.Find(0, "00:00:01.000000"), 1);
    EXPECT_EQ(list.Find(0, "00:00:01"), -1);
    EXPECT_EQ(list.Find(5, "espo"), 1);
    EXPECT_EQ(list.Find(5, "espO"), -1);
    EXPECT_EQ(list.Find(4, "INV"), 0);
}

TEST_F(ProtocolMessageListTest, PacketTextsNameTheirMessageAndUndecodablePacketsSaySo) {
    const std::string bad = "\x01\x02";
    auto call = MakeCall<CSipCall>({{LAYER_SIP, kInvite, 0, 0},
                                    {LAYER_RTCP, Bytes(kRtcp), 0, 1},
                                    {LAYER_MGCP, "MGCP", 0, 2},
                                    {LAYER_RTP, bad, 0, 3}});
    Configuration.SetPacketFilters(2047 + 2048);
    CProtocolMessageList list;
    list.SetCall(call);
    ASSERT_EQ(list.GetRowCount(), 4);
    const ProtocolPacketTexts sip = list.PacketTexts(0);
    EXPECT_EQ(sip.messageId, 1327);
    EXPECT_EQ(sip.text, kInvite);
    EXPECT_EQ(sip.hexDump.rfind("Length = ", 0), 0u) << sip.hexDump;
    const ProtocolPacketTexts rtcp = list.PacketTexts(1);
    EXPECT_EQ(rtcp.messageId, 1325);
    EXPECT_NE(rtcp.text.find("value RTCP ::= "), std::string::npos) << rtcp.text;
    for (const int row : {2, 3}) {
        const ProtocolPacketTexts texts = list.PacketTexts(row);
        EXPECT_EQ(texts.text, kNoDecoderText) << row;
        EXPECT_EQ(texts.hexDump.rfind("Length = ", 0), 0u) << texts.hexDump;
    }
    EXPECT_EQ(list.PacketTexts(9).text, "");
}

TEST_F(ProtocolMessageListTest, TheExportWritesSipAndRtcpEntriesAndTheTrailer) {
    const std::string trailer = "======== End Of Call =================================\r\n\r\n";
    ASSERT_EQ(trailer.size(), 58u);
    CProtocolMessageList list;
    list.SetCall(
        MakeCall<CSipCall>({{LAYER_RTP, Bytes(kRtp), 0, 0}, {LAYER_SIP, kInvite, 0, 1'000'000}}));
    const fs::path path = dir / "call.trc";
    ASSERT_TRUE(list.ExportCallTrace(path.string()));
    CClock_Time time;
    time.SetTime(kNoon + 1'000'000);
    const std::string expected = time.FormatDateTime() +
                                 " From: 192.0.2.1:5060 To: 192.0.2.2:5062\r\n"
                                 "+00:00:01.000000\r\n\r\n" +
                                 kInvite + std::string(70, '*') + "\r\n" + trailer;
    EXPECT_EQ(testkit::ReadFile(path), expected);

    // RTP rows only: the trailer alone.
    list.SetCall(MakeCall<CSipCall>({{LAYER_RTP, Bytes(kRtp), 0, 0}}));
    ASSERT_TRUE(list.ExportCallTrace(path.string()));
    EXPECT_EQ(testkit::ReadFile(path), trailer);
    // A folder that is not there: nothing written, and the caller told.
    EXPECT_FALSE(list.ExportCallTrace((dir / "missing" / "call.trc").string()));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(ProtocolMessageListTest, TheFilterBoxesShowTheMaskAndOkStoresAndSavesIt) {
    auto checked = [](int mask) {
        std::vector<std::string> captions;
        const std::vector<bool> checks = ProtocolFilterChecks(mask);
        for (size_t i = 0; i < checks.size(); ++i) {
            if (checks[i])
                captions.emplace_back(ProtocolFilterBoxes()[i].caption);
        }
        return captions;
    };
    EXPECT_EQ(checked(1024 + 256 + 128), (std::vector<std::string>{"SIP", "RTP", "RTCP"}));
    EXPECT_EQ(checked(1496),
              (std::vector<std::string>{"RAS", "H.225", "H.245", "SIP", "RTP", "RTCP"}));
    EXPECT_EQ(ProtocolFilterMask(std::vector<bool>(11, false)), 0);
    EXPECT_EQ(ProtocolFilterMask(std::vector<bool>(11, true)), 2047);
    // MGCP's bit has no box: OK clears it.
    EXPECT_EQ(ProtocolFilterMask(ProtocolFilterChecks(4095)), 2047);

    std::vector<bool> checks = ProtocolFilterChecks(Configuration.GetPacketFilters());
    checks[8] = false; // SIP
    EXPECT_EQ(StoreProtocolFilters(checks), 472);
    EXPECT_EQ(Configuration.GetPacketFilters(), 472);
    const std::string options = testkit::ReadFile(Configuration.GetOptionsFilePath());
    EXPECT_NE(options.find("Packet Filters=472"), std::string::npos) << options;
}

} // namespace
