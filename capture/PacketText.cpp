#include "capture/PacketText.h"

#include "core/Clock_Time.h"
#include "platform/HexDigit.h"
#include "platform/StrFormat.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace {

bool IsPrintable(uint8_t byte) {
    return byte >= 0x20 && byte < 0x7F;
}

struct DscpRow {
    int value;
    const char* name;
};

constexpr std::array kDscpNames{
    DscpRow{0, "Default (000000)"}, DscpRow{32, "CS1 (001000)"},   DscpRow{40, "AF11 (001010)"},
    DscpRow{48, "AF12 (001100)"},   DscpRow{56, "AF13 (001110)"},  DscpRow{64, "CS2 (010000)"},
    DscpRow{72, "AF21 (010010)"},   DscpRow{80, "AF22 (010100)"},  DscpRow{88, "AF23 (010110)"},
    DscpRow{96, "CS3 (011000)"},    DscpRow{104, "AF31 (011010)"}, DscpRow{112, "AF32 (011100)"},
    DscpRow{120, "AF33 (011110)"},  DscpRow{128, "CS4 (100000)"},  DscpRow{136, "AF41 (100010)"},
    DscpRow{144, "AF42 (100100)"},  DscpRow{152, "AF43 (100110)"}, DscpRow{160, "CS5 (101000)"},
    DscpRow{184, "EF (101110)"},    DscpRow{192, "CS6 (110000)"},  DscpRow{224, "CS7 (111000)"},
};

} // namespace

void FormatPacketDetail(const PacketDetailCall* call, std::string& out,
                        const CClock_Time& captureTime, const std::string& sourceAddress,
                        const std::string& destAddress, int sourcePort, int destPort) {
    out = StrFormat("Packet Number           : %s\n", captureTime.FormatMicroseconds().c_str());
    StrAppendFormat(out, "Timestamp               : %s\n\n", captureTime.FormatDateTime().c_str());
    const PacketDetailCall::Kind kind = call != nullptr ? call->kind : PacketDetailCall::Kind::None;
    if (kind == PacketDetailCall::Kind::H323) {
        StrAppendFormat(out, "Source IP Address       : %s\n", sourceAddress.c_str());
        StrAppendFormat(out, "Source Port             : %d\n", sourcePort);
        StrAppendFormat(out, "Source E.164 Alias      : %s\n", call->sourceE164.c_str());
        StrAppendFormat(out, "Source H.323 ID         : %s\n\n", call->sourceH323Id.c_str());
        StrAppendFormat(out, "Destination IP Address  : %s\n", destAddress.c_str());
        StrAppendFormat(out, "Destination Port        : %d\n", destPort);
        StrAppendFormat(out, "Destination E.164 Alias : %s\n", call->destE164.c_str());
        StrAppendFormat(out, "Destination H.323 ID    : %s\n\n", call->destH323Id.c_str());
        StrAppendFormat(out, "Conference ID           : %s\n", call->conferenceId.c_str());
        StrAppendFormat(out, "Call ID                 : %s\n\n\n", call->callId.c_str());
        return;
    }
    StrAppendFormat(out, "Source IP Address       : %s\n", sourceAddress.c_str());
    StrAppendFormat(out, "Source Port             : %d\n\n", sourcePort);
    StrAppendFormat(out, "Destination IP Address  : %s\n", destAddress.c_str());
    StrAppendFormat(out, "Destination Port        : %d\n\n", destPort);
    if (kind == PacketDetailCall::Kind::Sip)
        StrAppendFormat(out, "Call ID                 : %s\n\n\n", call->callId.c_str());
}

void BeginPacketText(const PacketDetailArgs* detail, std::string& out) {
    if (detail == nullptr || detail->captureTime == nullptr)
        return;
    FormatPacketDetail(detail->call, out, *detail->captureTime, detail->sourceAddress,
                       detail->destAddress, detail->sourcePort, detail->destPort);
}

// Every new flow names its two MAC and two IP addresses: these write the digits themselves
// rather than through the printf machinery, some twenty times faster for the same text.
std::string FormatMACAddress(const uint8_t* b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(12, '0');
    for (std::size_t i = 0; i < 6; ++i) {
        text[2 * i] = kDigits[b[i] >> 4];
        text[2 * i + 1] = kDigits[b[i] & 0x0F];
    }
    return text;
}

std::string FormatIPAddress(uint32_t a) {
    const std::array<uint8_t, 4> bytes = {static_cast<uint8_t>(a >> 24),
                                          static_cast<uint8_t>(a >> 16),
                                          static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a)};
    return FormatIPAddressBytes(bytes.data());
}

void FormatIPAddressToBuffer(uint32_t address, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return;
    const std::string text = FormatIPAddress(address);
    const size_t count = text.size() < size - 1 ? text.size() : size - 1;
    text.copy(buffer, count);
    buffer[count] = '\0';
}

std::string FormatIPAddressBytes(const uint8_t* b) {
    std::array<char, 16> text{};
    char* end = text.data();
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0)
            *end++ = '.';
        end = std::to_chars(end, text.data() + text.size(), b[i]).ptr;
    }
    return std::string(text.data(), end);
}

int64_t ParseIPAddress(const std::string& text) {
    const std::string copy = text.substr(0, 1023);
    if (copy.empty())
        return -1;
    std::array<int64_t, 4> parts{};
    size_t part = 0;
    size_t position = 0;
    while (part < parts.size() && position <= copy.size()) {
        const size_t dot = copy.find('.', position);
        const std::string piece =
            copy.substr(position, dot == std::string::npos ? std::string::npos : dot - position);
        parts[part++] = std::strtoll(piece.c_str(), nullptr, 10);
        if (dot == std::string::npos)
            break;
        position = dot + 1;
    }
    // The parts are used as they come, without a range check, as the address lists always did.
    return static_cast<int64_t>(
        static_cast<uint32_t>(parts[0] * 16777216 + parts[1] * 65536 + parts[2] * 256 + parts[3]));
}

uint32_t ReadBits8(const uint8_t* bytes, size_t position, int firstBit, int width) {
    if (width <= 0 || width > 8 || firstBit < 0 || firstBit > 7)
        return 0;
    const uint32_t shifted = (uint32_t{bytes[position]} << (7 - firstBit)) & 0xFFu;
    return shifted >> (8 - width);
}

uint32_t ReadBits16(const uint8_t* bytes, size_t position, int firstBit, int width) {
    if (width <= 0 || width > 16 || firstBit < 0 || firstBit > 15)
        return 0;
    const uint32_t word = (uint32_t{bytes[position]} << 8) | bytes[position + 1];
    const uint32_t shifted = (word << (15 - firstBit)) & 0xFFFFu;
    return shifted >> (16 - width);
}

uint32_t ReadBits32(const uint8_t* bytes, size_t position, int firstBit, int width) {
    if (width <= 0 || width > 32 || firstBit < 0 || firstBit > 31)
        return 0;
    const uint64_t word = (uint64_t{bytes[position]} << 24) |
                          (uint64_t{bytes[position + 1]} << 16) |
                          (uint64_t{bytes[position + 2]} << 8) | bytes[position + 3];
    const uint64_t shifted = (word << (31 - firstBit)) & 0xFFFFFFFFull;
    return static_cast<uint32_t>(shifted >> (32 - width));
}

void HexDump(const uint8_t* bytes, std::string& out, int length) {
    if (bytes == nullptr || length <= 0)
        return;
    out = StrFormat("Length = %d\n", length);
    for (int line = 0; line < length; line += 16) {
        const int count = length - line < 16 ? length - line : 16;
        for (int i = 0; i < 16; ++i) {
            if (i < count)
                StrAppendFormat(out, "%02X ", bytes[line + i]);
            else
                out += "   ";
        }
        for (int i = 0; i < 16; ++i) {
            if (i < count) {
                const uint8_t byte = bytes[line + i];
                out += IsPrintable(byte) ? static_cast<char>(byte) : '.';
            } else {
                out += ' ';
            }
        }
        out += '\n';
    }
}

int HexEncode(const uint8_t* bytes, std::string& out, int length) {
    out.clear();
    if (bytes == nullptr || length <= 0)
        return 1;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.reserve(static_cast<size_t>(length) * 2);
    for (int i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return length * 2 + 1;
}

std::string OctetStringAsText(const std::string& valueNotation) {
    std::string text = "\"";
    size_t position = valueNotation.find('\'');
    position = position == std::string::npos ? valueNotation.size() : position + 1;
    while (position + 1 < valueNotation.size()) {
        const int high = HexDigitValue(valueNotation[position]);
        const int low = HexDigitValue(valueNotation[position + 1]);
        if (high < 0 || low < 0)
            break;
        const auto byte = static_cast<uint8_t>(high * 16 + low);
        if (!IsPrintable(byte))
            break;
        text += static_cast<char>(byte);
        position += 2;
    }
    text += '"';
    return text;
}

std::string GetDSCPName(int value) {
    for (const DscpRow& row : kDscpNames) {
        if (row.value == value)
            return row.name;
    }
    return StrFormat("Unknown (%0X)", static_cast<unsigned>(value));
}

bool IsAudioCodec(int codec) {
    return (codec >= 0 && codec <= 18) || (codec >= 130 && codec <= 165);
}

bool IsVideoCodec(int codec) {
    switch (codec) {
    case 25:
    case 26:
    case 28:
    case 31:
    case 32:
    case 34:
    case 200:
    case 201:
    case 202:
    case 203:
    case 204:
    case 206:
    case 208:
        return true;
    default:
        return false;
    }
}
