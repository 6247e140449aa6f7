#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// "30 3D 02 01" (blanks optional) as bytes.
std::vector<uint8_t> HexBytes(std::string_view hex);
// Bytes as upper-case hexadecimal pairs separated by blanks.
std::string HexText(const std::vector<uint8_t>& bytes);

} // namespace testkit
