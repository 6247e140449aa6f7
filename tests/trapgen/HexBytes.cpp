#include "tests/trapgen/HexBytes.h"

#include "platform/StrFormat.h"

#include <cctype>

namespace testkit {

std::vector<uint8_t> HexBytes(std::string_view hex) {
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string HexText(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t byte : bytes)
        StrAppendFormat(text, text.empty() ? "%02X" : " %02X", byte);
    return text;
}

} // namespace testkit
