#pragma once

#include <string>

class CPacketRow;
class CVoIPCall;

// The kinds of text a protocol view hands to the decode panes of its detail set.
enum DecodeTextKind : int {
    kDecodedText = 1325, // a decoder's text in value notation: upper pane
    kHexDumpText = 1326, // the bytes the decoder saw: lower pane
    kMessageText = 1327, // a SIP or Skinny message as it travelled: upper pane
};

// What a click on a packet of a protocol view shows: the text for the upper pane (of kind
// kDecodedText or kMessageText) and the hex dump for the lower one.
struct PacketDecode {
    DecodeTextKind kind = kDecodedText;
    std::string text;
    std::string hexDump;
};

// The upper pane's text of a packet whose layer has no decoder.
inline constexpr const char* kNoDecoderText = "no decoder for this packet";

// Decodes one packet row of `call` (null for no call) by its layer: the lower layers, RAS,
// H.225.0 and H.245 in value notation, RTP and RTCP, ICMP; SIP as its text and Skinny as its
// message text. The H.323 decoders print through shared worlds: their turn is waited for at
// most two seconds, and without it the text is empty and `logPrefix` names the failure in the
// log ("ProtocolLadderCtrl", ...). A row of a layer without a decoder shows kNoDecoderText.
PacketDecode DecodePacketRow(const CVoIPCall* call, const CPacketRow& row, const char* logPrefix);

// The text a decode pane shows of a view's text of `kind`: a decoded text loses its leading
// "value " (texts of six characters or fewer stay as they are); hex dumps and message texts
// are shown unchanged. Line ends stay "\n": the panes take them as they are.
std::string DecodePaneText(DecodeTextKind kind, const std::string& text);
