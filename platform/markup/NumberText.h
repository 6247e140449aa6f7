#pragma once

#include <cstdint>
#include <string>

// The numbers of attribute texts, read the way atoi and atof read them (leading blanks, a sign,
// the digits up to the first other character; 0 without any) but never past their width: a
// number too large for its field is held at the field's limit, and a real that is not finite
// reads as 0.
namespace NumberText {
int64_t ReadInt64(const std::string& text);
int ReadInt(const std::string& text);
// An unsigned 32-bit value (SSRCs), whose text may pass INT_MAX: read wide, kept in 32 bits.
uint32_t ReadUInt32(const std::string& text);
double ReadReal(const std::string& text);
} // namespace NumberText
