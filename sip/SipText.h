#pragma once

#include "core/TextHelpers.h"

#include <cstdint>
#include <string>
#include <string_view>

// Text routines of the SIP line classes.
namespace siptext {

constexpr bool IsWhiteSpace(char c) {
    // Tab, LF, vertical tab, form feed and CR are the codes 9 to 13: one range check.
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The trims and the name comparison run several times on every line of every message, so
// they are defined here, where the compiler can fold them into their callers.
inline std::string_view TrimLeft(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsWhiteSpace(text[start]))
        ++start;
    return text.substr(start);
}

inline std::string_view TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsWhiteSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

inline std::string_view Trim(std::string_view text) {
    return TrimRight(TrimLeft(text));
}

// The index of the first CR or LF of `text`; npos without one. Every line of every message
// goes through here: the standard find_first_of("\r\n") looks each character up in the set
// with a call of its own, this searches the text for each of the two at full width.
std::size_t FindLineBreak(std::string_view text);

std::string ToLower(std::string_view text);
using ::EqualsNoCase;

// The shared validators, under the names the line classes use.
using ::IsAllDigits;
using ::IsNumber;
using ::IsValidHostName;

// A dotted IPv4 address of four parts of one to three digits, each at most 255; the unusable
// addresses 0.0.0.0, 255.255.255.255 and 127.0.0.1 are refused.
bool IsValidIPAddress(std::string_view text);

// The value of an all-digit text; false when it is not all digits or does not fit 31 bits.
bool ReadAllDigits(std::string_view text, int32_t& value);
// The value of the leading decimal digits (0 without any), held at INT32_MAX when larger.
int32_t ReadLeadingNumber(std::string_view text);
// Whether the text starts with a decimal digit whose run fits 31 bits.
bool HasLeadingNumber(std::string_view text);

} // namespace siptext

namespace siptext {

// A simple comment at the start of `value` (which starts with '('): the text up to the next
// ')', without the parentheses; `value` continues after the ')'. An unclosed comment takes
// the rest of the value and gives false.
bool TakeSimpleComment(std::string_view& value, std::string& comment);

// The SIP text of a datagram's payload. The message is text, so a NUL byte ends it (what
// follows is padding or the rest of a binary framing), except where the NUL lies within the
// header lines, after the start line: a display name that holds one is a fault of that header,
// not the end of the message, so the text then runs on past the header lines' end to the next
// NUL byte (or the last byte that is not one). Only such a text holds a NUL byte.
std::string_view SipPayloadText(std::string_view payload);

} // namespace siptext
