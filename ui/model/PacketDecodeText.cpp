#include "ui/model/PacketDecodeText.h"

#include "calls/SkinnyMessages.h"
#include "calls/VoIPCall.h"
#include "capture/ICMPLayer.h"
#include "capture/IPLayer.h"
#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"
#include "capture/PacketText.h"
#include "capture/TCPLayer.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Log.h"
#include "h323/H323PrintSupport.h"
#include "h323/H323RowText.h"
#include "media/RTCPPacketText.h"
#include "media/RTPPacketText.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

// The link-layer header an IP row's bytes begin with.
constexpr int kLinkHeaderLength = 14;
// The views copy at most this much of a packet into their work buffer.
constexpr int kMostDecodedBytes = 65535;
constexpr std::chrono::milliseconds kReportAccessWait{2000};

// The fixed header a decoder reads whole; a shorter packet has nothing to decode (the
// decoders would print the missing fields as zeros).
int FixedHeaderLength(int layer) {
    switch (layer) {
    case LAYER_IP:
        return kLinkHeaderLength + 20;
    case LAYER_TCP:
        return 20;
    case LAYER_UDP:
    case LAYER_ICMP:
        return 8;
    case LAYER_TPKT:
    case LAYER_RTCP:
        return 4;
    case LAYER_RTP:
        return 12;
    default:
        return 1;
    }
}

const char* H323TypeName(int layer) {
    switch (layer) {
    case LAYER_RAS:
        return "RAS_TYPE";
    case LAYER_H225:
        return "H225_TYPE";
    default:
        return "H245_TYPE";
    }
}

} // namespace

PacketDecode DecodePacketRow(const CVoIPCall* call, const CPacketRow& row, const char* logPrefix) {
    PacketDecode decode;
    std::vector<uint8_t> scratch;
    const std::span<const uint8_t> read = row.bytes.Read(scratch);
    const uint8_t* bytes = read.data();
    int length = std::min(static_cast<int>(read.size()), kMostDecodedBytes);
    const int layer = row.packetType - row.packetType % 1000;
    bool waitFailed = false;
    switch (bytes != nullptr && length >= FixedHeaderLength(layer) ? layer : 0) {
    case LAYER_IP:
        if (length > kLinkHeaderLength) {
            bytes += kLinkHeaderLength;
            length -= kLinkHeaderLength;
            FormatIPDatagram(bytes, length, decode.text);
        }
        break;
    case LAYER_TCP:
        FormatTCPDatagram(bytes, length, row.packetType, decode.text);
        break;
    case LAYER_UDP:
        FormatUDPDatagram(bytes, length, decode.text);
        break;
    case LAYER_TPKT:
        FormatTPKT(bytes, length, row.packetType, decode.text);
        break;
    case LAYER_RAS:
    case LAYER_H225:
    case LAYER_H245: {
        std::unique_lock lock(ReportAccessMutex(), std::defer_lock);
        if (lock.try_lock_for(kReportAccessWait))
            H323RowDetailText(call, row, decode.text, 0);
        else {
            waitFailed = true;
            LogError("%s::%s: Couldn't acquire Report_Access Mutex.", logPrefix,
                     H323TypeName(layer));
        }
        break;
    }
    case LAYER_RTP:
        PrintRTPPacket(nullptr, row.SourceAddress(), row.DestAddress(), row.sourcePort,
                       row.destPort, bytes, decode.text, length, CClock_Time(), 0);
        break;
    case LAYER_RTCP:
        PrintRTCPPacket(nullptr, 0, bytes, length, CClock_Time(), row.SourceAddress(),
                        row.DestAddress(), row.sourcePort, row.destPort, decode.text);
        break;
    case LAYER_ICMP:
        FormatICMPDatagram(bytes, length, decode.text);
        break;
    case LAYER_SIP:
        decode.kind = kMessageText;
        decode.text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        // The text ends at its first NUL, as a message text in a buffer does.
        decode.text.resize(std::min(decode.text.size(), decode.text.find('\0')));
        break;
    case LAYER_SKINNY:
        decode.kind = kMessageText;
        decode.text = FormatSkinnyMessage(bytes, static_cast<size_t>(length));
        break;
    default:
        break;
    }
    // A packet its decoder makes nothing of (short, cut or unknown) says so plainly beside its
    // bytes; only a decoder that could not have its turn leaves the text empty.
    if (decode.text.empty() && !waitFailed) {
        decode.kind = kMessageText;
        decode.text = kNoDecoderText;
    }
    if (bytes != nullptr && length > 0)
        HexDump(bytes, decode.hexDump, length);
    else
        decode.hexDump = "Length = 0\n";
    return decode;
}

std::string DecodePaneText(DecodeTextKind kind, const std::string& text) {
    constexpr size_t kValuePrefix = 6; // "value "
    if (kind == kDecodedText && text.size() > kValuePrefix)
        return text.substr(kValuePrefix);
    return text;
}
