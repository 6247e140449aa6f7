#include "media/RTCPPacketText.h"

#include "capture/PacketText.h"
#include "core/Clock_Time.h"
#include "media/RTCPTypes.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <algorithm>

namespace {

constexpr size_t kBlockSize = 24;
constexpr size_t kVoIPMetricsBlockSize = 36;
constexpr size_t kReferenceTimeBlockSize = 12;
const char* const kSourceCountLine = "    Source Count                 %d\n";

size_t AlignUp(size_t offset) {
    return (offset + 3) & ~size_t{3};
}

// One RTCP packet of the compound: the payload and where the packet starts in it.
struct RtcpPacket {
    const ByteReader& payload;
    size_t start;
    uint8_t first;
    int type;
    unsigned lengthField;

    unsigned Version() const { return first >> 6; }
    unsigned Padding() const { return (first >> 5) & 1; }
    unsigned Count() const { return first & 0x1F; }
    size_t FullSize() const { return (size_t{lengthField} + 1) * 4; }
    bool Holds(size_t count) const { return payload.Size() - start >= count; }
    uint8_t U8(size_t at) const { return payload.PeekU8(start + at); }
    uint16_t U16(size_t at) const { return payload.PeekU16(start + at); }
    uint32_t U32(size_t at) const { return payload.PeekU32(start + at); }
};

void AppendBytes(std::string& out, const RtcpPacket& p, size_t at) {
    StrAppendFormat(out, "%02X%02X%02X%02X", p.U8(at), p.U8(at + 1), p.U8(at + 2), p.U8(at + 3));
}

void PrintVersionPadding(std::string& out, const RtcpPacket& p) {
    StrAppendFormat(out, "    Version                      %d\n", p.Version());
    StrAppendFormat(out, "    Padding                      %d\n", p.Padding());
}

void PrintTypeLine(std::string& out, const RtcpPacket& p, const char* name) {
    StrAppendFormat(out, "    Packet Type                  %3d        (%s)\n", p.type, name);
}

void PrintLengthLine(std::string& out, const RtcpPacket& p) {
    StrAppendFormat(out, "    Length                       %2d         (%d Bytes)\n", p.lengthField,
                    static_cast<int>(p.FullSize()));
}

// The title, the opening brace and the common fields: version, padding, the 5-bit field under
// its own label (none for the XR packet), the packet type and the length.
void PrintHead(std::string& out, const RtcpPacket& p, const char* title, const char* countLine,
               const char* name) {
    out += title;
    out += "{\n";
    PrintVersionPadding(out, p);
    if (countLine != nullptr)
        StrAppendFormat(out, countLine, p.Count());
    PrintTypeLine(out, p, name);
    PrintLengthLine(out, p);
}

void PrintSenderSsrc(std::string& out, const RtcpPacket& p, size_t at) {
    out += "    SSRC of Sender               ";
    AppendBytes(out, p, at);
    out += "\n";
}

void PrintClose(std::string& out) {
    out += "}\n\n\n";
}

// Full intra-frame request and negative acknowledgement share their first lines.
bool PrintFeedback(std::string& out, const RtcpPacket& p) {
    const bool nack = p.type == RTCP_NACK;
    if (!p.Holds(nack ? 12 : 8))
        return false;
    PrintHead(out, p,
              nack ? "value RTCP ::= Negative Acknowledgement :\n"
                   : "value RTCP ::= Full IntraFrame Request :\n",
              "    MBZ                          %d\n",
              nack ? "Negative Acknowledgement" : "Full IntraFrame Request");
    out += "    SSRC                         ";
    AppendBytes(out, p, 4);
    out += "\n";
    if (nack) {
        StrAppendFormat(out, "    First Sequence Number        %02X%02X\n", p.U8(8), p.U8(9));
        StrAppendFormat(out, "    Bitmask Of Lost PAckets      %02X%02X\n", p.U8(10), p.U8(11));
    }
    PrintClose(out);
    return true;
}

// The report blocks from `at`; returns the bytes they take.
size_t PrintReportBlocks(std::string& out, const RtcpPacket& p, size_t at) {
    const size_t room = p.payload.Size() - p.start - at;
    const size_t blocks = std::min<size_t>(p.Count(), room / kBlockSize);
    for (size_t n = 1; n <= blocks; ++n, at += kBlockSize) {
        StrAppendFormat(out, "    Reception Report Block # %d\n", static_cast<int>(n));
        StrAppendFormat(out, "      SSRC Of Source %d           ", static_cast<int>(n));
        AppendBytes(out, p, at);
        out += "\n";
        const uint8_t fraction = p.U8(at + 4);
        StrAppendFormat(out, "      Fraction Lost              %d         (%5.2f %%)\n", fraction,
                        fraction * 100.0 / 256);
        int32_t cumulative = (p.U8(at + 5) << 16) | (p.U8(at + 6) << 8) | p.U8(at + 7);
        if (cumulative & 0x800000)
            cumulative -= 0x1000000;
        StrAppendFormat(out, "      Cumulative Packets Lost    %d\n", cumulative);
        StrAppendFormat(out, "      Highest Sequence Number    %d\n",
                        static_cast<int>(p.U32(at + 8)));
        out += "      Interarrival Jitter        ";
        AppendBytes(out, p, at + 12);
        StrAppendFormat(out, "   (%6.2f Milliseconds)\n", p.U32(at + 12) / 1000.0);
        out += "      Last SR                    ";
        AppendBytes(out, p, at + 16);
        StrAppendFormat(out, "   (%6.5f Seconds) \n", p.U16(at + 16) + p.U16(at + 18) / 65536.0);
        out += "      Delay Since Last SR        ";
        AppendBytes(out, p, at + 20);
        StrAppendFormat(out, "   (%6.2f Seconds)\n", p.U32(at + 20) / 65536.0);
    }
    return blocks * kBlockSize;
}

// Sender and receiver reports: the same head, the sender information of a sender report, then
// the report blocks.
size_t PrintReport(std::string& out, const RtcpPacket& p) {
    const bool sender = p.type == RTCP_SR;
    const size_t fixed = sender ? 28 : 8;
    if (!p.Holds(fixed))
        return 0;
    PrintHead(
        out, p, sender ? "value RTCP ::= Sender Report :\n" : "value RTCP ::= Receiver Report :\n",
        "    Recption Report Count        %d\n", sender ? "Sender Report" : "Receiver Report");
    PrintSenderSsrc(out, p, 4);
    if (sender) {
        out += "    NTP TimeStamp (MSW)          ";
        AppendBytes(out, p, 8);
        StrAppendFormat(out, "   (%u Seconds)\n", p.U32(8));
        out += "    NTP TimeStamp (LSW)          ";
        AppendBytes(out, p, 12);
        StrAppendFormat(out, "   (%6.5f Seconds)\n", p.U16(12) / 65536.0);
        out += "    RTP TimeStamp                ";
        AppendBytes(out, p, 16);
        out += "\n";
        StrAppendFormat(out, "    Sender's Packet Count        %d\n", static_cast<int>(p.U32(20)));
        StrAppendFormat(out, "    Sender's Octet Count         %d\n", static_cast<int>(p.U32(24)));
    }
    const size_t blocks = PrintReportBlocks(out, p, fixed);
    PrintClose(out);
    return fixed + blocks;
}

// The item text up to its length, the payload's end or a NUL, whichever comes first.
std::string ItemText(const RtcpPacket& p, size_t at, size_t length) {
    std::string text;
    for (size_t i = 0; i < length && p.Holds(at + i + 1); ++i) {
        const uint8_t c = p.U8(at + i);
        if (c == 0)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

size_t PrintSourceDescription(std::string& out, const RtcpPacket& p) {
    static const char* const kItemNames[] = {"      CNAME\n", "      NAME\n", "      EMAIL\n",
                                             "      PHONE\n", "      LOC\n",  "      TOOL\n",
                                             "      NOTE\n",  "      PRIV\n"};
    PrintHead(out, p, "value RTCP ::= Source Description Packet :\n", kSourceCountLine,
              "Source Description Packet");
    size_t at = 4;
    for (unsigned chunk = 1; chunk <= p.Count() && p.Holds(at + 4); ++chunk) {
        StrAppendFormat(out, "      SSRC/CSRC %d                ", chunk);
        AppendBytes(out, p, at);
        out += "\n";
        at += 4;
        // Items up to the null item (or one of no known type); the chunk then ends at the next
        // 32-bit boundary.
        while (p.Holds(at + 1)) {
            const uint8_t type = p.U8(at);
            if (type < 1 || type > 8 || !p.Holds(at + 2))
                break;
            const size_t length = p.U8(at + 1);
            out += kItemNames[type - 1];
            StrAppendFormat(out, "        Length                   %d\n", static_cast<int>(length));
            StrAppendFormat(out, "        Data                     %s\n",
                            ItemText(p, at + 2, length).c_str());
            at += 2 + length;
        }
        at = AlignUp(at + 1);
    }
    PrintClose(out);
    return std::min(at, p.payload.Size() - p.start);
}

size_t PrintBye(std::string& out, const RtcpPacket& p) {
    PrintHead(out, p, "value RTCP ::= Bye :\n", kSourceCountLine, "Bye");
    size_t at = 4;
    for (unsigned n = 0; n < p.Count() && p.Holds(at + 4); ++n, at += 4)
        PrintSenderSsrc(out, p, at);
    if (p.Holds(at + 3) && p.U8(at) != 0) {
        const size_t length = p.U8(at);
        StrAppendFormat(out, "    Length                       %2d         \n",
                        static_cast<int>(length));
        StrAppendFormat(out, "    Reason For Leaving           %s\n",
                        ItemText(p, at + 1, length).c_str());
        at = AlignUp(at + 1 + length);
    }
    PrintClose(out);
    return std::min(at, p.payload.Size() - p.start);
}

// Signal and noise levels are signed dB, 127 unavailable.
void PrintLevel(std::string& out, const char* name, uint8_t value) {
    if (value < 127)
        StrAppendFormat(out, "      %-27s%3d db                 \n", name, value);
    else if (value == 127)
        StrAppendFormat(out, "      %-27s%3d   (Unavailable)    \n", name, value);
    else
        StrAppendFormat(out, "      %-26s-%3d db                 \n", name, 256 - value);
}

void PrintScore(std::string& out, const char* name, uint8_t value) {
    if (value == 127)
        StrAppendFormat(out, "      %-27s%3d   (Unavailable)    \n", name, value);
    else
        StrAppendFormat(out, "      %-27s%3d                    \n", name, value);
}

void PrintMos(std::string& out, const char* name, uint8_t value) {
    if (value == 127)
        StrAppendFormat(out, "      %-27s%3d   (Unavailable)    \n", name, value);
    else
        StrAppendFormat(out, "      %-27s%3d   (%3.1f)          \n", name, value, value / 10.0);
}

void PrintVoIPMetrics(std::string& out, const RtcpPacket& p, size_t at) {
    out += "      SSRC of Source             ";
    AppendBytes(out, p, at + 4);
    out += "      \n";
    const char* const rates[] = {"Loss Rate", "Discard Rate", "Burst Density", "Gap Density"};
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t value = p.U8(at + 8 + i);
        StrAppendFormat(out, "      %-27s%2d   (%5.2f %%)      \n", rates[i], value,
                        value * 100.0 / 256);
    }
    const char* const delays[] = {"Burst Duration", "Gap Duration", "Round Trip Delay",
                                  "End System Delay"};
    for (size_t i = 0; i < 4; ++i)
        StrAppendFormat(out, "      %-27s%4d ms                \n", delays[i],
                        p.U16(at + 12 + 2 * i));
    PrintLevel(out, "Signal Level", p.U8(at + 20));
    PrintLevel(out, "Noise Level", p.U8(at + 21));
    const uint8_t echo = p.U8(at + 22);
    if (echo < 127)
        StrAppendFormat(out, "      Residual Echo Return Loss  %3d db                 \n", echo);
    else if (echo == 127)
        StrAppendFormat(out, "      Residual Echo Return Loss  %3d   (Unavailable)    \n", echo);
    else
        StrAppendFormat(out, "      Residual Echo Return Loss -%3d db                 \n",
                        echo & 0x7F);
    StrAppendFormat(out, "      Gap Threshold              %d                    \n",
                    p.U8(at + 23));
    PrintScore(out, "R Factor", p.U8(at + 24));
    PrintScore(out, "Extended R Factor", p.U8(at + 25));
    PrintMos(out, "MOS LQ", p.U8(at + 26));
    PrintMos(out, "MOS CQ", p.U8(at + 27));
    const uint8_t config = p.U8(at + 28);
    StrAppendFormat(out, "      RX Config                  %02X                     \n", config);
    if (config != 0) {
        static const char* const kConcealment[] = {
            "        Packet Loss Concealment  %d   (Unspecified)    \n",
            "        Packet Loss Concealment  %d   (Disabled)       \n",
            "        Packet Loss Concealment  %d   (Enhanced)       \n",
            "        Packet Loss Concealment  %d   (Standard)       \n"};
        static const char* const kAdaptive[] = {
            "        Jitter Buffer Adaptive   %d   (Unknown)    \n",
            "        Jitter Buffer Adaptive   %d   (Reserved)       \n",
            "        Jitter Buffer Adaptive   %d   (Non Adaptive)       \n",
            "        Jitter Buffer Adaptive   %d   (Adaptive)       \n"};
        StrAppendFormat(out, kConcealment[config >> 6], config >> 6);
        StrAppendFormat(out, kAdaptive[(config >> 4) & 3], (config >> 4) & 3);
        StrAppendFormat(out, "        Jitter Buffer Rate       %d                  \n",
                        config & 15);
    }
    StrAppendFormat(out, "      Jitter Buffer Nominal      %4d ms                \n",
                    p.U16(at + 30));
    StrAppendFormat(out, "      Jitter Buffer Maximum      %4d ms                \n",
                    p.U16(at + 32));
    StrAppendFormat(out, "      Jitter Buffer Abs Maximum  %4d ms                \n",
                    p.U16(at + 34));
}

void PrintXrBlock(std::string& out, const RtcpPacket& p, size_t at, size_t size) {
    static const char* const kTypeLines[] = {
        "      Block Type                 Loss RLE Report Block (1)\n",
        "      Block Type                 Duplicate RLE Report Block (2)\n",
        "      Block Type                 Packet Receipt Times Report Block (3)\n",
        "      Block Type                 Receiver Reference Time Report Block (4)\n",
        "      Block Type                 DLRR Report Block (5)\n",
        "      Block Type                 Statistics Summary Report Block (6)\n",
        "      Block Type                 VoIP Metrics Report Block (7)\n"};
    const uint8_t type = p.U8(at);
    if (type >= 1 && type <= 7)
        out += kTypeLines[type - 1];
    StrAppendFormat(out, "      Block Length               %d                    \n",
                    static_cast<int>(size));
    switch (type) {
    case 4:
        if (size < kReferenceTimeBlockSize)
            break;
        out += "      NTP TimeStamp (MSW)        ";
        AppendBytes(out, p, at + 4);
        StrAppendFormat(out, "   (%u Seconds)\n", p.U32(at + 4));
        out += "      NTP TimeStamp (LSW)        ";
        AppendBytes(out, p, at + 8);
        StrAppendFormat(out, "   (%6.5f Seconds)\n", p.U16(at + 8) / 65536.0);
        break;
    case 7:
        if (size >= kVoIPMetricsBlockSize)
            PrintVoIPMetrics(out, p, at);
        break;
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
        out += "      TBD                                              \n";
        break;
    default:
        break;
    }
}

size_t PrintExtendedReport(std::string& out, const RtcpPacket& p) {
    if (!p.Holds(8))
        return 0;
    PrintHead(out, p, "value RTCP ::= Extended Report :\n", nullptr, "Extended Report");
    PrintSenderSsrc(out, p, 4);
    // The blocks lie within the packet's own length and within the payload.
    const size_t end = std::min(p.FullSize(), p.payload.Size() - p.start);
    size_t at = 8;
    for (int n = 1; end >= at + 4; ++n) {
        const size_t size = (size_t{p.U16(at + 2)} + 1) * 4;
        if (size > end - at)
            break;
        StrAppendFormat(out, "      Block                      %d                    \n", n);
        PrintXrBlock(out, p, at, size);
        at += size;
    }
    PrintClose(out);
    return p.FullSize();
}

// The text of one packet; the bytes to move on by, 0 to end the walk.
size_t PrintOne(std::string& out, const RtcpPacket& p) {
    switch (p.type) {
    case RTCP_FIR:
    case RTCP_NACK:
        return PrintFeedback(out, p) ? p.FullSize() : 0;
    case RTCP_SR:
    case RTCP_RR:
        return PrintReport(out, p);
    case RTCP_SDES:
        return PrintSourceDescription(out, p);
    case RTCP_BYE:
        return PrintBye(out, p);
    case RTCP_APP:
        out += "value RTCP ::= App :\n";
        out += "{\n";
        PrintTypeLine(out, p, "App");
        PrintClose(out);
        return p.FullSize();
    case RTCP_XR:
        return PrintExtendedReport(out, p);
    default:
        return 0;
    }
}

} // namespace

void PrintRTCPPacket(const PacketDetailCall* call, int header, const uint8_t* bytes, int length,
                     const CClock_Time& captureTime, const std::string& sourceAddress,
                     const std::string& destAddress, int sourcePort, int destPort,
                     std::string& out) {
    out.clear();
    if (header == 1)
        FormatPacketDetail(call, out, captureTime, sourceAddress, destAddress, sourcePort,
                           destPort);
    const ByteReader payload(bytes, length > 0 ? static_cast<size_t>(length) : 0);
    size_t at = 0;
    while (payload.Size() - at >= 4) {
        const RtcpPacket packet{payload, at, payload.PeekU8(at), payload.PeekU8(at + 1),
                                payload.PeekU16(at + 2)};
        const size_t advance = PrintOne(out, packet);
        if (advance == 0 || advance > payload.Size() - at)
            break;
        at += advance;
    }
}
