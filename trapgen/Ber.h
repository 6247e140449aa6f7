#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// BER (X.690) building blocks of the trap generator: definite lengths, sub-identifiers, and the
// readers of the texts that clients give for object identifiers, IPv4 addresses and hexadecimal
// octet strings. Every reader refuses what it cannot encode faithfully instead of guessing.

// The longest content of one value: its length is kept in 16 bits.
inline constexpr size_t kMaxValueContent = 65535;
// SNMP's limit on the sub-identifiers of an object identifier (RFC 2578, 3.5).
inline constexpr size_t kMaxOidArcs = 128;

// Bytes that EncodeBerLength writes for a length: 1 up to 126, else 1 + its significant bytes.
size_t BerLengthSize(size_t length);
// Writes the length at the cursor and advances it. 127 goes out in the long form (81 7F).
void EncodeBerLength(uint8_t*& cursor, size_t length);
// Identifier, length and content of one element with `content` bytes.
inline size_t BerElementSize(size_t content) {
    return 1 + BerLengthSize(content) + content;
}

// Bytes that EncodeSubidentifier writes for a value: base 128, seven bits a byte.
size_t SubidentifierSize(uint64_t value);
void EncodeSubidentifier(uint8_t*& cursor, uint64_t value);
void AppendSubidentifier(std::vector<uint8_t>& out, uint64_t value);

// The content bytes of the object identifier in dotted decimal ("1.3.6.1.4.1.32473"; a leading
// dot and empty parts are ignored). Refused, with the reason in *error: an empty text, fewer
// than two arcs, parts that are not decimal numbers (so no negative arcs), arcs above 2^32-1, a
// first arc above 2 or a second arc above 39 under the arcs 0 and 1, more than kMaxOidArcs arcs.
bool ParseOidText(std::string_view text, std::vector<uint8_t>& content, std::string* error);

// The four bytes of a dotted IPv4 address. The empty text stands for "no address" and gives
// 0.0.0.0. Refused: fewer than four parts, empty parts, parts that are not decimal numbers.
// Each part keeps its low eight bits, as the trap generator always has (10.1.1.300 gives
// 10.1.1.44); parts beyond the fourth are ignored.
bool ParseIpAddressText(std::string_view text, uint8_t (&address)[4], std::string* error);

// The bytes given in hexadecimal after the first lower-case "x" of the text ("0x0A1B" gives
// 0A 1B, "0xABC" gives 0A BC). No "x" gives no bytes; a character that is not a hexadecimal
// digit counts as 0. Refused only when the result is longer than kMaxValueContent.
bool ParseHexText(std::string_view text, std::vector<uint8_t>& bytes, std::string* error);
