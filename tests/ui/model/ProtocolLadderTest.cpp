// The ladder's layout from a call's packet rows: columns, slots, arrows, the protocol filter,
// the visible band, the hit test and scrolling, and what stays when the call goes.
#include "ui/model/ProtocolLadder.h"
#include "calls/SipCall.h"
#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDefaultFilters = 1496;

struct Packet {
    int code;
    const char* source;
    const char* dest;
    const char* description;
};

void AddRow(CVoIPCall& call, const Packet& packet, uint32_t second = 0) {
    static const uint8_t kBytes[] = "INVITE sip:b@example.test SIP/2.0\r\n\r\n";
    RowBytes bytes;
    bytes.assign(kBytes, kBytes + sizeof kBytes - 1);
    CPacketRows& rows = call.GetPacketRows();
    rows.Emplace(static_cast<int32_t>(rows.GetCount() + 1), packet.code, std::move(bytes),
                 RowDescription(packet.description), RowAddresses::Make(packet.source, packet.dest),
                 5060, 5060, CClock_Time(second, 0), CPacketRow::kImportAdapter);
}

std::shared_ptr<CSipCall> CallOf(const std::vector<Packet>& packets) {
    auto call = std::make_shared<CSipCall>();
    for (const Packet& packet : packets)
        AddRow(*call, packet);
    return call;
}

LadderViewport Viewport(int width, int height, int scroll = 0) {
    LadderViewport viewport;
    viewport.width = width;
    viewport.height = height;
    viewport.scroll = scroll;
    viewport.scrollBarWidth = 16;
    return viewport;
}

const Packet kInvite{LAYER_SIP, "10.0.0.1", "10.0.0.2", "INVITE sip:b@example.test"};
const Packet kTrying{LAYER_SIP, "10.0.0.2", "10.0.0.1", "100 Trying"};
const Packet kOk{LAYER_SIP, "10.0.0.2", "10.0.0.1", "200 OK"};

TEST(ProtocolLadderTest, OneFlowGivesTwoColumnsAndArrowsOnTheirSlots) {
    CProtocolLadder ladder;
    ladder.SetCall(CallOf({kInvite, kTrying, kOk}));
    ASSERT_EQ(ladder.Columns(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    // 600 wide: the area is 600 - 4 - 16 = 580 wide, the pitch 580 / 3.
    const int w = 580 / 3;
    const LadderPicture picture = ladder.Layout(Viewport(600, 400));
    ASSERT_EQ(picture.captions.size(), 2u);
    EXPECT_EQ(picture.captions[0].rect, (LadderRect{w, 5, 2 * w, 25}));
    EXPECT_EQ(picture.captions[1].rect, (LadderRect{2 * w, 5, 3 * w, 25}));
    ASSERT_EQ(picture.bars.size(), 2u);
    EXPECT_EQ(picture.bars[0], (LadderRect{w + w / 2 - 5, 30, w + w / 2 + 5, 110 - 2}));
    ASSERT_EQ(picture.arrows.size(), 3u);
    EXPECT_EQ(picture.arrows[0].startY, 40);
    EXPECT_EQ(picture.arrows[1].startY, 61);
    EXPECT_EQ(picture.arrows[2].startY, 81);
    EXPECT_EQ(picture.arrows[0].startX, w + w / 2);
    EXPECT_EQ(picture.arrows[0].endX, 2 * w + w / 2);
    EXPECT_EQ(picture.arrows[1].startX, 2 * w + w / 2);
    EXPECT_EQ(picture.arrows[1].endX, w + w / 2);
    EXPECT_EQ(picture.arrows[0].label, "INVITE sip:b@example.test");
    EXPECT_EQ(picture.arrows[1].label, "100 Trying");
    EXPECT_EQ(picture.arrows[0].rect, (LadderRect{5, 30, 600 - 2 - 16 - 16, 50}));
    EXPECT_EQ(picture.arrows[1].rect, (LadderRect{5, 52, 600 - 2 - 16 - 16, 70}));
    EXPECT_EQ(picture.arrows[0].labelRect,
              (LadderRect{w + w / 2 + 25, 30, 2 * w + w / 2 - 25, 50}));
    // The rows bottom is that of the next free slot.
    EXPECT_EQ(ladder.GetRowsBottom(), 110);
}

struct FilterCase {
    const char* name;
    uint32_t filters;
    std::vector<int> codes;
    size_t arrows;
    int rowsBottom;
};

class ProtocolLadderFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(ProtocolLadderFilterTest, FilteredPacketsTakeNoSlot) {
    const FilterCase& test = GetParam();
    std::vector<Packet> packets;
    for (const int code : test.codes)
        packets.push_back(Packet{code, "10.0.0.1", "10.0.0.2", "row"});
    CProtocolLadder ladder;
    ladder.SetPacketFilters(test.filters);
    ladder.SetCall(CallOf(packets));
    EXPECT_EQ(ladder.Rows().size(), test.arrows);
    EXPECT_EQ(ladder.GetRowsBottom(), test.rowsBottom);
    EXPECT_EQ(ladder.GetConsumedCount(), test.codes.size());
    const LadderPicture picture = ladder.Layout(Viewport(600, 400));
    // Captions are drawn whatever is shown; bars only under rows.
    EXPECT_EQ(picture.captions.size(), 2u);
    EXPECT_EQ(picture.bars.size(), test.arrows > 0 ? 2u : 0u);
    if (test.arrows == 0) {
        EXPECT_EQ(ladder.ScrollMax(Viewport(600, 400)), 0);
    }
}

const FilterCase kFilterCases[] = {
    // The default hides the frame, TCP, UDP, TPKT and ICMP rows.
    {"DefaultHidesLowerLayers",
     kDefaultFilters,
     {LAYER_IP_DATA, LAYER_UDP_DATA, LAYER_SIP, LAYER_TCP_DATA, LAYER_TPKT_DATA, LAYER_ICMP,
      LAYER_RTP, LAYER_RTCP, LAYER_RAS, LAYER_H225, LAYER_H245},
     6,
     CProtocolLadder::SlotBottom(6)},
    // Skinny has no protocol bit: shown whatever the mask.
    {"SkinnyAlwaysShown",
     0,
     {LAYER_SKINNY, LAYER_SIP, LAYER_SKINNY + 1},
     2,
     CProtocolLadder::SlotBottom(2)},
    {"NothingLeftOfASipCall", 0, {LAYER_RTP, LAYER_RTCP, LAYER_SIP}, 0, 0},
    {"SipOnly",
     1024,
     {LAYER_RTP, LAYER_SIP, LAYER_RTCP, LAYER_SIP},
     2,
     CProtocolLadder::SlotBottom(2)},
    {"EveryBit",
     2047,
     {LAYER_IP_DATA, LAYER_UDP_DATA, LAYER_SIP},
     3,
     CProtocolLadder::SlotBottom(3)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProtocolLadderFilterTest, testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProtocolLadderTest, APacketWithoutTwoColumnsLeavesAnEmptyBand) {
    // A packet to its own address has no receiver.
    CProtocolLadder ladder;
    ladder.SetCall(CallOf({kInvite, Packet{LAYER_SIP, "10.0.0.1", "10.0.0.1", "loop"}, kOk}));
    ASSERT_EQ(ladder.Rows().size(), 2u);
    EXPECT_EQ(ladder.Rows()[0].slot, 0);
    EXPECT_EQ(ladder.Rows()[1].slot, 2);
    EXPECT_EQ(ladder.GetRowsBottom(), CProtocolLadder::SlotBottom(3));
}

TEST(ProtocolLadderTest, LabelsOverFortyCharactersAreCut) {
    const std::string forty(40, 'x');
    EXPECT_EQ(CProtocolLadder::CutLabel(forty), forty);
    EXPECT_EQ(CProtocolLadder::CutLabel(std::string(41, 'y')), std::string(37, 'y') + "...");
    EXPECT_EQ(CProtocolLadder::CutLabel(""), "");
}

struct HitCase {
    const char* name;
    int x;
    int y;
    int scroll;
    int row;
};

class ProtocolLadderHitTest : public testing::TestWithParam<HitCase> {};

TEST_P(ProtocolLadderHitTest, FindsTheRowUnderThePoint) {
    const HitCase& test = GetParam();
    std::vector<Packet> packets(40, kInvite);
    CProtocolLadder ladder;
    ladder.SetCall(CallOf(packets));
    EXPECT_EQ(ladder.HitTest(Viewport(600, 200, test.scroll), test.x, test.y), test.row);
}

const HitCase kHitCases[] = {
    {"FirstSlotTop", 100, 30, 0, 0},
    {"FirstSlotCentre", 100, 40, 0, 0},
    {"GapBetweenSlots", 100, 50, 0, -1},
    {"GapSecondPixel", 100, 51, 0, -1},
    {"SecondSlotTop", 100, 52, 0, 1},
    {"CaptionBand", 100, 10, 0, -1},
    {"LeftOfTheSlots", 4, 40, 0, -1},
    {"RightOfTheRows", 570, 40, 0, -1},
    // Scrolled, the hit test works in document coordinates: the caption band finds a row
    // that is not drawn.
    {"CaptionBandWhenScrolled", 100, 15, 25, 0},
    {"ScrolledCentre", 100, 61, 20, 2},
    {"PastTheLastRow", 100, 190, 800, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProtocolLadderHitTest, testing::ValuesIn(kHitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScrollCase {
    const char* name;
    CProtocolLadder::ScrollCode code;
    int from;
    int to; // -1: the maximum
};

class ProtocolLadderScrollTest : public testing::TestWithParam<ScrollCase> {};

TEST_P(ProtocolLadderScrollTest, MovesAsTheScrollBarAsks) {
    const ScrollCase& test = GetParam();
    std::vector<Packet> packets(100, kInvite);
    CProtocolLadder ladder;
    ladder.SetCall(CallOf(packets));
    // 100 rows: bottom 52 + 20 * 99 + 18 = 2050; area 196 high; max 2050 - 196 + 30.
    const int max = ladder.ScrollMax(Viewport(600, 200));
    ASSERT_EQ(max, 2050 - 196 + 30);
    const int from = test.from < 0 ? max : test.from;
    const int to = test.to < 0 ? max : test.to;
    EXPECT_EQ(ladder.Scroll(test.code, Viewport(600, 200, from)), to);
}

using Code = CProtocolLadder::ScrollCode;
const ScrollCase kScrollCases[] = {
    {"LineUpAtTop", Code::LineUp, 0, 0},
    {"LineUp", Code::LineUp, 100, 75},
    {"LineUpNotBelowZero", Code::LineUp, 10, 0},
    {"LineDown", Code::LineDown, 0, 25},
    {"LineDownAtBottom", Code::LineDown, -1, -1},
    {"PageUp", Code::PageUp, 500, 300},
    {"PageUpNotBelowZero", Code::PageUp, 150, 0},
    {"PageDown", Code::PageDown, 0, 200},
    {"PageDownNotPastMax", Code::PageDown, 1800, -1},
    {"Top", Code::Top, 900, 0},
    {"Bottom", Code::Bottom, 0, -1},
    {"TrackUnchanged", Code::Track, 321, 321},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProtocolLadderScrollTest, testing::ValuesIn(kScrollCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProtocolLadderTest, LayoutHoldsOnlyTheVisibleBand) {
    std::vector<Packet> packets;
    for (int i = 0; i < 5000; ++i)
        packets.push_back(i % 2 == 0 ? kInvite : kOk);
    CProtocolLadder ladder;
    ladder.SetCall(CallOf(packets));
    ASSERT_EQ(ladder.Rows().size(), 5000u);
    const LadderViewport viewport = Viewport(600, 404, 50000);
    const LadderPicture picture = ladder.Layout(viewport);
    // The area is 400 high: slots from the caption band's edge to the area's bottom.
    ASSERT_FALSE(picture.arrows.empty());
    EXPECT_LE(picture.arrows.size(), 19u);
    for (const LadderArrow& arrow : picture.arrows) {
        EXPECT_GE(arrow.rect.top, CProtocolLadder::kRowsTop);
        EXPECT_LE(arrow.rect.bottom, 402);
    }
    // The first one drawn is the first slot whose top has left the caption band.
    const LadderArrow& first = picture.arrows.front();
    EXPECT_EQ(CProtocolLadder::SlotTop(static_cast<int>(first.row)) - 50000, first.rect.top);
    EXPECT_LT(CProtocolLadder::SlotTop(static_cast<int>(first.row) - 1) - 50000,
              CProtocolLadder::kRowsTop);
    // The last slot is reachable at the scroll range's end.
    const LadderPicture bottom =
        ladder.Layout(Viewport(600, 404, ladder.ScrollMax(Viewport(600, 404))));
    ASSERT_FALSE(bottom.arrows.empty());
    EXPECT_EQ(bottom.arrows.back().row, 4999u);
}

TEST(ProtocolLadderTest, SameCallAgainLosesTheSelectionAndAppendsOnlyNewPackets) {
    auto call = CallOf({kInvite, kTrying});
    CProtocolLadder ladder;
    ladder.SetCall(call);
    ladder.Select(1);
    ladder.SetCall(call);
    EXPECT_EQ(ladder.GetSelected(), -1);
    ASSERT_EQ(ladder.Rows().size(), 2u);
    EXPECT_FALSE(ladder.AddNewRows());
    AddRow(*call, kOk);
    AddRow(*call, Packet{LAYER_SIP, "10.0.0.1", "10.0.0.2", "ACK"});
    EXPECT_TRUE(ladder.AddNewRows());
    ASSERT_EQ(ladder.Rows().size(), 4u);
    EXPECT_EQ(ladder.Rows()[2].packet.description.str(), "200 OK");
    EXPECT_EQ(ladder.Rows()[3].slot, 3);
    EXPECT_EQ(ladder.GetConsumedCount(), 4u);
    EXPECT_FALSE(ladder.AddNewRows());
}

TEST(ProtocolLadderTest, AnotherCallStartsAfresh) {
    CProtocolLadder ladder;
    ladder.SetCall(CallOf({kInvite}));
    ladder.SetCall(CallOf({Packet{LAYER_SIP, "10.0.0.7", "10.0.0.8", "BYE"}}));
    EXPECT_EQ(ladder.Columns(), (std::vector<std::string>{"10.0.0.7", "10.0.0.8"}));
    ASSERT_EQ(ladder.Rows().size(), 1u);
    ladder.SetCall(nullptr);
    EXPECT_FALSE(ladder.HasCall());
    EXPECT_TRUE(ladder.Rows().empty());
    EXPECT_TRUE(ladder.Layout(Viewport(600, 400)).captions.empty());
    EXPECT_FALSE(ladder.AddNewRows());
}

TEST(ProtocolLadderTest, ACallThatGoesWhileShownLeavesItsLastPicture) {
    auto call = CallOf({kInvite, kTrying, kOk});
    CProtocolLadder ladder;
    ladder.SetCall(call);
    ladder.Select(2);
    call.reset();
    EXPECT_EQ(ladder.GetCall(), nullptr);
    EXPECT_FALSE(ladder.AddNewRows());
    ASSERT_EQ(ladder.Rows().size(), 3u);
    // The rows are the ladder's own: their bytes and texts are still there to show.
    EXPECT_EQ(ladder.Rows()[2].packet.description.str(), "200 OK");
    EXPECT_FALSE(ladder.Rows()[2].packet.bytes.empty());
    EXPECT_EQ(ladder.Layout(Viewport(600, 400)).arrows.size(), 3u);
}

TEST(ProtocolLadderTest, ColumnsComeInOrderOfFirstAppearance) {
    CProtocolLadder ladder;
    ladder.SetCall(CallOf({Packet{LAYER_SIP, "10.0.0.3", "10.0.0.1", "INVITE"},
                           Packet{LAYER_SIP, "10.0.0.1", "10.0.0.2", "INVITE"},
                           Packet{LAYER_SIP, "10.0.0.2", "10.0.0.3", "180 Ringing"}}));
    EXPECT_EQ(ladder.Columns(), (std::vector<std::string>{"10.0.0.3", "10.0.0.1", "10.0.0.2"}));
    ASSERT_EQ(ladder.Rows().size(), 3u);
    EXPECT_EQ(ladder.Rows()[2].sender, 2);
    EXPECT_EQ(ladder.Rows()[2].receiver, 0);
}

} // namespace
