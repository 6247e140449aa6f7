#include "capture/ICMPLayer.h"

#include "capture/APO.h"
#include "capture/LayerCodes.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "capture/PacketText.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

namespace {

constexpr const char* kUnknownTypeText = "An ICMP Datagram Contains An Unknown Type Field";

// Reads a message by position; 0 beyond its end.
class MessageBytes {
public:
    MessageBytes(const uint8_t* bytes, int length)
        : m_reader(bytes, length > 0 ? static_cast<size_t>(length) : 0), m_length(length) {}
    unsigned operator[](size_t index) const { return m_reader.PeekU8(index); }
    int Length() const { return m_length; }

private:
    ByteReader m_reader;
    int m_length;
};

void AppendCodeLine(const MessageBytes& b, std::string& out) {
    if (b[1] == 0)
        out += "    Code                 0 \n";
    else
        StrAppendFormat(out, "    Code                 Undefined Code : %02X, \n", b[1]);
}

void AppendCodeLine(const MessageBytes& b, std::string& out, const char* const* names,
                    unsigned count) {
    if (b[1] < count)
        StrAppendFormat(out, "    Code                 %s \n", names[b[1]]);
    else
        StrAppendFormat(out, "    Code                 Undefined Code : %02X, \n", b[1]);
}

void AppendChecksum(const MessageBytes& b, std::string& out) {
    StrAppendFormat(out, "    CheckSum             %02X%02X,  \n", b[2], b[3]);
}

void AppendIdentifierAndSequence(const MessageBytes& b, std::string& out) {
    StrAppendFormat(out, "    Identifier           %02X%02X,  \n", b[4], b[5]);
    StrAppendFormat(out, "    Sequence Number      %02X%02X,  \n", b[6], b[7]);
}

void AppendOriginalLine(const MessageBytes& b, std::string& out, size_t first) {
    const char* label = first == 8 ? "    Original Datagram    " : "                         ";
    StrAppendFormat(out, "%s%02X%02X%02X%02X\n", label, b[first], b[first + 1], b[first + 2],
                    b[first + 3]);
}

// The five lines of the original datagram's start (bytes 8 to 27).
void AppendOriginalDatagram(const MessageBytes& b, std::string& out) {
    for (size_t first = 8; first <= 24; first += 4)
        AppendOriginalLine(b, out, first);
}

} // namespace

bool IsKnownICMPType(int type) {
    switch (type) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 8:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        return true;
    default:
        return false;
    }
}

short ICMPLayer(CPacket* packet, CAPO* flow) {
    if (!PassesLayerGuards(LAYER_ICMP, packet, flow, 1))
        return 0;
    const int length = packet->GetLength();
    CountNet(NetRow::ICMP, length);
    if (length < 1)
        return 0;
    const int type = packet->GetData()[0];
    // The ICMP layer always reports its unknown types, whatever the record says.
    if (!IsKnownICMPType(type)) {
        const std::string text = StrFormat("%s\nType : %02X (%d)", kUnknownTypeText, type, type);
        ReportConnectionEvent(LAYER_ICMP, flow->GetSourceAddress(), flow->GetSourcePort(),
                              flow->GetDestAddress(), flow->GetDestPort(), packet->GetCaptureTime(),
                              text.c_str());
    }
    return 0;
}

void FormatICMPDatagram(const uint8_t* bytes, int length, std::string& out,
                        const PacketDetailArgs* detail) {
    BeginPacketText(detail, out);
    const MessageBytes b(bytes, length);
    switch (b[0]) {
    case 0:
        out += "    Type                 Echo Reply Message\n";
        AppendCodeLine(b, out);
        AppendChecksum(b, out);
        AppendIdentifierAndSequence(b, out);
        StrAppendFormat(out, "    Data :               %02X%02X%02X%02X%02X%02X...\n", b[8], b[9],
                        b[10], b[11], b[12], b[13]);
        break;
    case 3: {
        static constexpr const char* kCodes[] = {"Net Unreachable",
                                                 "Host Unreachable",
                                                 "Protocol Unreachable",
                                                 "Port Unreachable",
                                                 "Fragmentation Needed And DF Set",
                                                 "Source Route Failed"};
        out += "    Type                 Destination Unreachable Message\n";
        AppendCodeLine(b, out, kCodes, 6);
        AppendChecksum(b, out);
        // As many whole lines of four bytes as the message holds, up to byte 47.
        for (size_t first = 8; first <= 44 && static_cast<int>(first + 3) < b.Length(); first += 4)
            AppendOriginalLine(b, out, first);
        break;
    }
    case 4:
        out += "    Type                 Source Quench Message\n";
        AppendCodeLine(b, out);
        AppendChecksum(b, out);
        AppendOriginalDatagram(b, out);
        break;
    case 5: {
        static constexpr const char* kCodes[] = {
            "Redirect Datagrams For The Network", "Redirect Datagrams For The Host ",
            "Redirect Datagrams For The Type Of Service And Network",
            "Redirect Datagrams For The Type Of Service And Host"};
        out += "    Type                 Redirect Message\n";
        AppendCodeLine(b, out, kCodes, 4);
        AppendChecksum(b, out);
        StrAppendFormat(out, "    Gateway Address      %02X%02X%02X%02X,  \n", b[4], b[5], b[6],
                        b[7]);
        AppendOriginalDatagram(b, out);
        break;
    }
    case 8:
        out += "    Type                 Echo Message\n";
        AppendCodeLine(b, out);
        AppendChecksum(b, out);
        AppendIdentifierAndSequence(b, out);
        StrAppendFormat(out, "    Data                 %02X%02X%02X%02X%02X%02X...\n", b[8], b[9],
                        b[10], b[11], b[12], b[13]);
        break;
    case 11: {
        static constexpr const char* kCodes[] = {"Time To Live Exceeded In Transit",
                                                 "Fragmentation Reassembly Time Exceeded"};
        out += "    Type                 Time Exceeded Message\n";
        AppendCodeLine(b, out, kCodes, 2);
        AppendChecksum(b, out);
        AppendOriginalDatagram(b, out);
        break;
    }
    case 12: {
        static constexpr const char* kCodes[] = {"Pointer Indicates The Error"};
        out += "    Type                 Parameter Problem Message\n";
        AppendCodeLine(b, out, kCodes, 1);
        AppendChecksum(b, out);
        StrAppendFormat(out, "    Pointer              %02X,  \n", b[4]);
        AppendOriginalDatagram(b, out);
        break;
    }
    case 13:
    case 14:
        out += b[0] == 13 ? "    Type                 Timestamp Message\n"
                          : "    Type                 Timestamp Reply Message\n";
        AppendCodeLine(b, out);
        AppendChecksum(b, out);
        AppendIdentifierAndSequence(b, out);
        StrAppendFormat(out, "    Original Timestamp   %02X%02X,  \n", b[8], b[9]);
        StrAppendFormat(out, "    Receive Timestamp    %02X%02X,  \n", b[12], b[13]);
        StrAppendFormat(out, "    Transmit Timestamp   %02X%02X,  \n", b[16], b[17]);
        break;
    case 15:
    case 16:
        out += b[0] == 15 ? "    Type                 Information Request Message\n"
                          : "    Type                 Information Reply Message\n";
        AppendCodeLine(b, out);
        AppendChecksum(b, out);
        AppendIdentifierAndSequence(b, out);
        break;
    default:
        StrAppendFormat(out, "    Type                 Invalid Type : %02X \n", b[0]);
        break;
    }
    out += "}\n";
}
