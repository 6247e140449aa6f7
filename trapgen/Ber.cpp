#include "trapgen/Ber.h"

#include "platform/HexDigit.h"

#include <algorithm>

namespace {

bool Refuse(std::string* error, std::string why) {
    if (error)
        *error = std::move(why);
    return false;
}

// Reads a whole part as an unsigned decimal number; false when it holds anything else or
// exceeds `limit`.
bool ReadDecimal(std::string_view part, uint64_t limit, uint64_t& value) {
    if (part.empty())
        return false;
    value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit)
            return false;
    }
    return true;
}

std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 64;
    std::string shown(text.substr(0, kShown));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

} // namespace

size_t BerLengthSize(size_t length) {
    if (length <= 126)
        return 1;
    size_t bytes = 0;
    for (size_t rest = length; rest != 0; rest >>= 8)
        ++bytes;
    return 1 + bytes;
}

void EncodeBerLength(uint8_t*& cursor, size_t length) {
    size_t size = BerLengthSize(length);
    if (size == 1) {
        *cursor++ = static_cast<uint8_t>(length);
        return;
    }
    size_t bytes = size - 1;
    *cursor++ = static_cast<uint8_t>(0x80 + bytes);
    for (size_t i = bytes; i-- > 0;)
        *cursor++ = static_cast<uint8_t>(length >> (8 * i));
}

size_t SubidentifierSize(uint64_t value) {
    size_t size = 1;
    while (value >>= 7)
        ++size;
    return size;
}

void EncodeSubidentifier(uint8_t*& cursor, uint64_t value) {
    size_t size = SubidentifierSize(value);
    for (size_t i = size; i-- > 0;) {
        uint8_t group = static_cast<uint8_t>((value >> (7 * i)) & 0x7F);
        *cursor++ = i == 0 ? group : static_cast<uint8_t>(group | 0x80);
    }
}

void AppendSubidentifier(std::vector<uint8_t>& out, uint64_t value) {
    size_t at = out.size();
    out.resize(at + SubidentifierSize(value));
    uint8_t* cursor = out.data() + at;
    EncodeSubidentifier(cursor, value);
}

bool ParseOidText(std::string_view text, std::vector<uint8_t>& content, std::string* error) {
    content.clear();
    std::vector<uint64_t> arcs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos)
            dot = text.size();
        std::string_view part = text.substr(start, dot - start);
        start = dot + 1;
        if (part.empty())
            continue;
        uint64_t arc = 0;
        if (!ReadDecimal(part, 0xFFFFFFFFu, arc))
            return Refuse(error, "The object identifier " + Quoted(text) +
                                     " has an arc that is not a number from 0 to 4294967295");
        if (arcs.size() == kMaxOidArcs)
            return Refuse(error,
                          "The object identifier " + Quoted(text) + " has more than 128 arcs");
        arcs.push_back(arc);
    }
    if (arcs.empty())
        return Refuse(error, "The object identifier is empty");
    if (arcs.size() < 2)
        return Refuse(error, "The object identifier " + Quoted(text) + " has only one arc");
    if (arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39))
        return Refuse(error, "The object identifier " + Quoted(text) +
                                 " does not start with 0.0-39, 1.0-39 or 2.n");
    AppendSubidentifier(content, arcs[0] * 40 + arcs[1]);
    for (size_t i = 2; i < arcs.size(); ++i)
        AppendSubidentifier(content, arcs[i]);
    return true;
}

bool ParseIpAddressText(std::string_view text, uint8_t (&address)[4], std::string* error) {
    for (uint8_t& byte : address)
        byte = 0;
    if (text.empty())
        return true;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        if (start > text.size())
            return Refuse(error, "The IPv4 address " + Quoted(text) + " has fewer than four parts");
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos)
            dot = text.size();
        uint64_t value = 0;
        if (!ReadDecimal(text.substr(start, dot - start), 0xFFFFFFFFu, value))
            return Refuse(error, "The IPv4 address " + Quoted(text) + " is not dotted decimal");
        address[i] = static_cast<uint8_t>(value & 0xFF);
        start = dot + 1;
    }
    return true;
}

namespace {
// A digit that is not hexadecimal counts as 0.
uint8_t HexByte(char high, char low) {
    return static_cast<uint8_t>(std::max(0, HexDigitValue(high)) * 16 +
                                std::max(0, HexDigitValue(low)));
}
} // namespace

bool ParseHexText(std::string_view text, std::vector<uint8_t>& bytes, std::string* error) {
    bytes.clear();
    size_t x = text.find('x');
    if (x == std::string_view::npos)
        return true;
    std::string digits(text.substr(x + 1));
    if (digits.size() % 2 != 0)
        digits.insert(digits.begin(), '0');
    if (digits.size() / 2 > kMaxValueContent)
        return Refuse(error, "The hexadecimal octet string is longer than 65535 bytes");
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(HexByte(digits[i], digits[i + 1]));
    return true;
}
