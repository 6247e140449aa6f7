#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace asn1 {

// The value notation of an encoded OBJECT IDENTIFIER (the contents octets of X.690 8.19):
// "{ ", each arc in decimal followed by one blank, "}", as in "{ 0 0 8 2250 0 4 }". False, with
// `text` empty, when the octets are empty, end inside an arc, or hold an arc beyond 64 bits.
bool ObjectIdToText(const uint8_t* data, size_t size, std::string& text);

} // namespace asn1
