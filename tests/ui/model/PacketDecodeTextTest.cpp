// The texts a click on a packet of a protocol view shows: by the packet's layer, with its hex
// dump, and as the decode panes take them.
#include "ui/model/PacketDecodeText.h"
#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"
#include "capture/PacketText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CPacketRow RowOf(int code, const std::vector<uint8_t>& data) {
    RowBytes bytes;
    bytes.assign(data.data(), data.data() + data.size());
    return CPacketRow(1, code, std::move(bytes), RowDescription("row"),
                      RowAddresses::Make("10.0.0.1", "10.0.0.2"), 5004, 5006, CClock_Time(),
                      CPacketRow::kImportAdapter);
}

std::vector<uint8_t> Text(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An RTP header: version 2, PCMU, sequence 1, timestamp 160, SSRC 0x11223344, and 4 bytes.
const std::vector<uint8_t> kRtp{0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA0,
                                0x11, 0x22, 0x33, 0x44, 0xFF, 0xFF, 0xFF, 0xFF};
// A UDP header for 5060 to 5060 with four data bytes.
const std::vector<uint8_t> kUdp{0x13, 0xC4, 0x13, 0xC4, 0x00, 0x0C, 0x00, 0x00, 'O', 'P', 'T', 'S'};

struct DecodeCase {
    const char* name;
    int code;
    std::vector<uint8_t> bytes;
    DecodeTextKind kind;
    const char* textStart;
};

class PacketDecodeTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(PacketDecodeTextTest, DecodesByLayerWithTheHexDump) {
    const DecodeCase& test = GetParam();
    const PacketDecode decode = DecodePacketRow(nullptr, RowOf(test.code, test.bytes), "Test");
    EXPECT_EQ(decode.kind, test.kind);
    EXPECT_EQ(decode.text.rfind(test.textStart, 0), 0u) << decode.text;
    std::string hex;
    HexDump(test.bytes.data(), hex, static_cast<int>(test.bytes.size()));
    EXPECT_EQ(decode.hexDump, hex);
    EXPECT_EQ(decode.hexDump.rfind("Length = " + std::to_string(test.bytes.size()), 0), 0u);
}

const DecodeCase kDecodeCases[] = {
    {"SipAsItsText", LAYER_SIP, Text("OPTIONS sip:a@example.test SIP/2.0\r\n\r\n"), kMessageText,
     "OPTIONS sip:a@example.test SIP/2.0\r\n"},
    {"UdpInValueNotation", LAYER_UDP_DATA, kUdp, kDecodedText, "value User Datagram Protocol"},
    {"RtpInValueNotation", LAYER_RTP, kRtp, kDecodedText, "value "},
    // Layers the views have no decoder for, and packets a decoder makes nothing of, say so.
    {"LayerWithoutDecoder", LAYER_HTTP, Text("GET / HTTP/1.1\r\n"), kMessageText, kNoDecoderText},
    {"ShortSkinnyMessage", LAYER_SKINNY, {0x01, 0x02}, kMessageText, kNoDecoderText},
};

INSTANTIATE_TEST_SUITE_P(Cases, PacketDecodeTextTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PacketDecodeTextTest, AFrameTooShortForItsLinkHeaderShowsNoDecoder) {
    const std::vector<uint8_t> bytes(10, 0xAB);
    const PacketDecode decode = DecodePacketRow(nullptr, RowOf(LAYER_IP_DATA, bytes), "Test");
    EXPECT_EQ(decode.text, kNoDecoderText);
    EXPECT_EQ(decode.hexDump.rfind("Length = 10", 0), 0u);
}

TEST(PacketDecodeTextTest, ASipTextEndsAtItsFirstNul) {
    std::vector<uint8_t> bytes = Text("BYE sip:a@b SIP/2.0\r\n");
    bytes.push_back(0);
    bytes.push_back('x');
    EXPECT_EQ(DecodePacketRow(nullptr, RowOf(LAYER_SIP, bytes), "Test").text,
              "BYE sip:a@b SIP/2.0\r\n");
}

struct PaneCase {
    DecodeTextKind kind;
    const char* text;
    const char* shown;
};

TEST(PacketDecodeTextTest, PanesShowDecodedTextsWithoutTheirValueWord) {
    const PaneCase cases[] = {
        {kDecodedText, "value RTP ::= {\n}", "RTP ::= {\n}"},
        {kDecodedText, "value ", "value "},
        {kDecodedText, "abcdefg", "g"},
        {kDecodedText, "", ""},
        {kHexDumpText, "Length = 2\n01 02", "Length = 2\n01 02"},
        {kMessageText, "value INVITE", "value INVITE"},
    };
    for (const PaneCase& test : cases)
        EXPECT_EQ(DecodePaneText(test.kind, test.text), test.shown) << test.text;
}

} // namespace
