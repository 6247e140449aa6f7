#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CClock_Time;

// What the packet detail header prints of the call a packet belongs to. The call classes fill it
// from their own fields; the capture layers know no call.
struct PacketDetailCall {
    enum class Kind { None, H323, Sip };
    Kind kind = Kind::None;
    std::string sourceE164;
    std::string destE164;
    std::string sourceH323Id;
    std::string destH323Id;
    std::string conferenceId; // printed as "Conference ID"
    std::string callId;       // printed as "Call ID" (the SIP Call-ID for a SIP call)
};

// The header block of every decoded text form: packet number and time stamp, then the addresses
// and ports (and the call's aliases and identifiers for an H.323 or SIP call). Replaces `out`.
void FormatPacketDetail(const PacketDetailCall* call, std::string& out,
                        const CClock_Time& captureTime, const std::string& sourceAddress,
                        const std::string& destAddress, int sourcePort, int destPort);

// The arguments of FormatPacketDetail, for the decoded text forms that may start with its block.
struct PacketDetailArgs {
    const PacketDetailCall* call = nullptr;
    const CClock_Time* captureTime = nullptr;
    std::string sourceAddress;
    std::string destAddress;
    int sourcePort = 0;
    int destPort = 0;
};

// Starts a decoded text form: the packet detail block when `detail` is given (it replaces
// `out`), else nothing.
void BeginPacketText(const PacketDetailArgs* detail, std::string& out);

// "%02X%02X%02X%02X%02X%02X" of the six bytes.
std::string FormatMACAddress(const uint8_t* bytes);
// "%d.%d.%d.%d" of a host-order address.
std::string FormatIPAddress(uint32_t address);
// The same into a buffer of at least 16 characters.
void FormatIPAddressToBuffer(uint32_t address, char* buffer, size_t size);
// "%d.%d.%d.%d" of four bytes in network order.
std::string FormatIPAddressBytes(const uint8_t* bytes);
// a x 2^24 + b x 2^16 + c x 2^8 + d of a dotted text (no range check; missing parts count 0,
// non-digits end a part); -1 when the text has no part at all.
int64_t ParseIPAddress(const std::string& text);

// The `width` bits that begin at bit `firstBit` (7 = high bit) of the byte at `position`; the
// 16 and 32-bit forms read the big-endian word there (first bit 15 or 31 = high bit). The
// caller guarantees the word lies inside its buffer.
uint32_t ReadBits8(const uint8_t* bytes, size_t position, int firstBit, int width);
uint32_t ReadBits16(const uint8_t* bytes, size_t position, int firstBit, int width);
uint32_t ReadBits32(const uint8_t* bytes, size_t position, int firstBit, int width);

// "Length = %d\n" and one line per 16 bytes: hex cells and the bytes as characters. Leaves
// `out` alone for missing bytes or a zero length.
void HexDump(const uint8_t* bytes, std::string& out, int length);
// Two upper-case hex digits per byte; returns twice the length plus 1 (the length of the text
// with its terminator).
int HexEncode(const uint8_t* bytes, std::string& out, int length);
// The quoted text of an octet string in value notation ('...'H): the bytes as characters up to
// the first that is not printable.
std::string OctetStringAsText(const std::string& valueNotation);

// The DSCP name of a TOS byte whose two low bits are cleared ("EF (101110)", "Unknown (2E)").
std::string GetDSCPName(int value);
bool IsAudioCodec(int codec);
bool IsVideoCodec(int codec);
// Decimal rounding is RoundToDecimals in core/TextHelpers.h.
