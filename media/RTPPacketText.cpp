#include "media/RTPPacketText.h"

#include "capture/PacketText.h"
#include "core/Clock_Time.h"
#include "media/CodecNames.h"
#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <algorithm>

namespace {

constexpr size_t kFixedHeader = 12;
constexpr int kH261 = 31;
constexpr int kH263 = 34;
constexpr int kComfortNoise = 13;

// The field of `width` bits whose highest bit is `high` (31 = top bit) of a 32-bit word.
unsigned Bits(uint32_t word, int high, int width) {
    return (word >> (high - width + 1)) & ((1u << width) - 1);
}

// A two's complement field of `width` bits.
int Signed(unsigned value, int width) {
    const unsigned half = 1u << (width - 1);
    return value >= half ? static_cast<int>(value) - static_cast<int>(half * 2)
                         : static_cast<int>(value);
}

const char* SourceFormatText(unsigned format) {
    static const char* const kTexts[] = {" (forbidden)\n", " (sub-QCIF)\n",      " (QCIF)\n",
                                         " (CIF)\n",       " (4CIF)\n",          " (16CIF)\n",
                                         " (reserved)\n",  " (extended PTYPE)\n"};
    return kTexts[format & 7];
}

void AppendHex(std::string& out, const ByteReader& packet, size_t at, size_t count) {
    for (size_t i = 0; i < count; ++i)
        StrAppendFormat(out, "%02X", packet.PeekU8(at + i));
}

// RFC 2032: one 32-bit header.
size_t PrintH261Header(const ByteReader& packet, size_t at, std::string& out) {
    if (packet.Size() < at + 4)
        return 0;
    const uint32_t h = packet.PeekU32(at);
    out += "    H.261 Payload Header  \n";
    StrAppendFormat(out, "       Start Bit                     %d\n", Bits(h, 31, 3));
    StrAppendFormat(out, "       End Bit                       %d\n", Bits(h, 28, 3));
    StrAppendFormat(out, "       INTRA-Frame Encoded           %d\n", Bits(h, 25, 1));
    StrAppendFormat(out, "       Motion Vector Flag            %d\n", Bits(h, 24, 1));
    StrAppendFormat(out, "       GOB Number                    %d\n", Bits(h, 23, 4));
    StrAppendFormat(out, "       Macroblock Address Predictor  %d\n", Bits(h, 19, 5));
    StrAppendFormat(out, "       Quantizer                     %d\n", Bits(h, 14, 5));
    StrAppendFormat(out, "       Horizontal Motion Vector Data %d\n", Signed(Bits(h, 9, 5), 5));
    StrAppendFormat(out, "       Vertical Motion Vector Data   %d\n", Signed(Bits(h, 4, 5), 5));
    return 4;
}

void PrintH263Flags(std::string& out, unsigned i, unsigned u, unsigned s, unsigned a) {
    StrAppendFormat(out, "       Picture Coding Type                   %d\n", i);
    StrAppendFormat(out, "       Unrestricted Motion Vector            %d\n", u);
    StrAppendFormat(out, "       Syntax Based Arithmetic Coding Option %d\n", s);
    StrAppendFormat(out, "       Advanced Prediction                   %d\n", a);
}

void PrintH263Tail(std::string& out, unsigned dbq, unsigned trb, unsigned tr) {
    StrAppendFormat(out, "       Differential Quantization             %d\n", dbq);
    StrAppendFormat(out, "       Temporal Reference - B Frame          %d\n", trb);
    StrAppendFormat(out, "       Temporal Reference - P Frame          %d\n", tr);
}

// RFC 2190: mode A (F = 0, 4 bytes), mode B (F = 1, P = 0, 8 bytes), mode C (F = 1, P = 1,
// 12 bytes).
size_t PrintH263Header(const ByteReader& packet, size_t at, std::string& out) {
    if (packet.Size() < at + 4)
        return 0;
    const uint32_t w0 = packet.PeekU32(at);
    const bool f = Bits(w0, 31, 1) != 0;
    const bool p = Bits(w0, 30, 1) != 0;
    const size_t size = !f ? 4 : (!p ? 8 : 12);
    if (packet.Size() < at + size)
        return 0;
    out += "    H.263 Payload Header  \n";
    out += !f ? "       Mode A\n" : (!p ? "       Mode B\n" : "       Mode C\n");
    StrAppendFormat(out, "       Start Bit                             %d\n", Bits(w0, 29, 3));
    StrAppendFormat(out, "       End Bit                               %d\n", Bits(w0, 26, 3));
    StrAppendFormat(out, "       Source Format                         %d", Bits(w0, 23, 3));
    out += SourceFormatText(Bits(w0, 23, 3));
    if (!f) {
        PrintH263Flags(out, Bits(w0, 20, 1), Bits(w0, 19, 1), Bits(w0, 18, 1), Bits(w0, 17, 1));
        PrintH263Tail(out, Bits(w0, 12, 2), Bits(w0, 10, 3), Bits(w0, 7, 8));
        return size;
    }
    const uint32_t w1 = packet.PeekU32(at + 4);
    StrAppendFormat(out, "       Quantization Value                    %d\n", Bits(w0, 20, 5));
    StrAppendFormat(out, "       GOB Number                            %d\n", Bits(w0, 15, 5));
    StrAppendFormat(out, "       MBA                                   %d\n", Bits(w0, 10, 9));
    PrintH263Flags(out, Bits(w1, 31, 1), Bits(w1, 30, 1), Bits(w1, 29, 1), Bits(w1, 28, 1));
    auto vector = [&](int high) { return Signed(Bits(w1, high, 7), 7) / 2.0; };
    StrAppendFormat(out, "       Horizontal Motion Vector 1            %.1f\n", vector(27));
    StrAppendFormat(out, "       Vertical Motion Vector 1              %.1f\n", vector(20));
    StrAppendFormat(out, "       Horizontal Motion Vector 2            %.1f\n", vector(13));
    StrAppendFormat(out, "       Vertical Motion Vector 2              %.1f\n", vector(6));
    if (p) {
        const uint32_t w2 = packet.PeekU32(at + 8);
        PrintH263Tail(out, Bits(w2, 12, 2), Bits(w2, 10, 3), Bits(w2, 7, 8));
    }
    return size;
}

void PrintDtmfEvent(const ByteReader& packet, size_t at, std::string& out) {
    if (packet.Size() < at + 4)
        return;
    const uint8_t power = packet.PeekU8(at + 1);
    StrAppendFormat(out, "    DTMF Event              %02X\n", packet.PeekU8(at));
    StrAppendFormat(out,
                    (power & 0x80) != 0 ? "    DTMF Power              %02X (End Bit Set)\n"
                                        : "    DTMF Power              %02X (End Bit Not Set)\n",
                    power);
    StrAppendFormat(out, "    DTMF Duration           %02X%02X\n", packet.PeekU8(at + 2),
                    packet.PeekU8(at + 3));
}

void PrintComfortNoise(const ByteReader& packet, size_t at, std::string& out) {
    if (packet.Size() <= at)
        return;
    StrAppendFormat(out, "    Noise Level             %d\n", packet.PeekU8(at) & 0x7F);
    // One coefficient per byte after the noise level, as many as the packet holds.
    const size_t claimed = packet.Size() - 13;
    const size_t present = packet.Size() - at - 1;
    for (size_t i = 1; i <= std::min(claimed, present); ++i)
        StrAppendFormat(out, "    Coefficient %2d          %d\n", static_cast<int>(i),
                        packet.PeekU8(at + i));
}

void PrintData(const ByteReader& packet, size_t at, std::string& out) {
    const size_t length = packet.Size();
    const size_t present = length > at ? length - at : 0;
    if (length == kFixedHeader || (length > kFixedHeader && present == 0)) {
        out += "    RTP Data                (None)\n";
        return;
    }
    if (length <= kFixedHeader)
        return;
    out += "    RTP Data                ";
    if (length <= 20) {
        AppendHex(out, packet, at, std::min(length - kFixedHeader, present));
        out += "\n";
        return;
    }
    AppendHex(out, packet, at, std::min<size_t>(8, present));
    out += "...\n";
}

} // namespace

void PrintRTPPacket(const PacketDetailCall* call, const std::string& sourceAddress,
                    const std::string& destAddress, int sourcePort, int destPort,
                    const uint8_t* bytes, std::string& out, int length,
                    const CClock_Time& captureTime, int header) {
    out.clear();
    if (header == 1)
        FormatPacketDetail(call, out, captureTime, sourceAddress, destAddress, sourcePort,
                           destPort);
    const ByteReader packet(bytes, length > 0 ? static_cast<size_t>(length) : 0);
    const size_t size = packet.Size();
    const uint8_t first = packet.PeekU8(0);
    const uint8_t second = packet.PeekU8(1);
    const int csrcCount = first & 0x0F;
    const bool extension = (first & 0x10) != 0;
    const int payloadType = second & 0x7F;
    const bool dtmf = payloadType > 95 && size == 16;

    out += "value RTP ::= Data :\n";
    out += "{\n";
    StrAppendFormat(out, "    Version                 %X\n", first >> 6);
    StrAppendFormat(out, "    Padding                 %02X\n", (first >> 5) & 1);
    StrAppendFormat(out, "    Extension               %02X\n", (first >> 4) & 1);
    StrAppendFormat(out, "    CSRC Count              %02X\n", csrcCount);
    StrAppendFormat(out, "    Marker                  %1X\n", second >> 7);
    if (dtmf) {
        StrAppendFormat(out, "    Payload Type            %02d  (Dynamic Payload Type - DTMF)\n",
                        payloadType);
    } else {
        std::string name;
        StrAppendFormat(out, "    Payload Type            %02d  (%s)\n", payloadType,
                        GetCodecName(payloadType, name).c_str());
    }
    StrAppendFormat(out, "    Sequence Number         %02X%02X\n", packet.PeekU8(2),
                    packet.PeekU8(3));
    if (size > 4) {
        out += "    Time Stamp              ";
        AppendHex(out, packet, 4, 4);
        out += "\n";
    }
    if (size <= 8) {
        out += "}\n";
        return;
    }
    out += "    SSRC Indentifier        ";
    AppendHex(out, packet, 8, 4);
    out += "\n";

    size_t at = kFixedHeader;
    for (int i = 1; i <= csrcCount; ++i, at += 4) {
        if (size < at + 4)
            break;
        StrAppendFormat(out, "    CSRC Indentifier %d     ", i);
        AppendHex(out, packet, at, 4);
        out += "\n";
    }
    at = kFixedHeader + 4 * static_cast<size_t>(csrcCount);
    if (extension && size >= at + 4) {
        const size_t words = packet.PeekU16(at + 2);
        StrAppendFormat(out, "       Header Extension Code     %02X%02X\n", packet.PeekU8(at),
                        packet.PeekU8(at + 1));
        StrAppendFormat(out, "       Header Extension Length   %d\n", static_cast<int>(words));
        for (size_t word = 0; word < words && size >= at + 8 + 4 * word; ++word) {
            out += "       Header Extension Data     ";
            AppendHex(out, packet, at + 4 + 4 * word, 4);
            out += "\n";
        }
        at += 4 + 4 * words;
    } else if (extension) {
        at += 4;
    }

    if (!dtmf && payloadType == kH261)
        at += PrintH261Header(packet, at, out);
    else if (!dtmf && payloadType == kH263)
        at += PrintH263Header(packet, at, out);

    if (dtmf)
        PrintDtmfEvent(packet, at, out);
    else if (payloadType == kComfortNoise)
        PrintComfortNoise(packet, at, out);
    else
        PrintData(packet, at, out);
    out += "}\n";
}
