#include "platform/markup/NumberText.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace NumberText {

int64_t ReadInt64(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const int digit = text[at] - '0';
        if (value > (INT64_MAX - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// The same, held within 32 bits. (The 64-bit fields are read as 64-bit numbers: byte and
// packet counts pass 2^31 on long calls.)
int ReadInt(const std::string& text) {
    const int64_t value = ReadInt64(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// An unsigned 32-bit value (SSRCs): its text may pass INT_MAX, so it is read wide and kept in
// its low 32 bits.
uint32_t ReadUInt32(const std::string& text) {
    return static_cast<uint32_t>(ReadInt64(text));
}

// The leading number the way atof reads it; what is not a finite number is 0.
double ReadReal(const std::string& text) {
    const double value = std::atof(text.c_str());
    return std::isfinite(value) ? value : 0.0;
}

} // namespace NumberText
