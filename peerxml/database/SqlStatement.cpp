#include "peerxml/database/SqlStatement.h"

#include "platform/TextEscaping.h"

#include <cctype>
#include <cmath>

namespace {

std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

bool AreDigits(std::string_view text, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

} // namespace

std::string FitColumnText(std::string_view text, size_t width) {
    const std::string utf8 = IsUtf8Text(text) ? std::string(text) : Latin1ToUtf8(text);
    return std::string(Utf8Prefix(utf8, width));
}

void CSqlStatement::Reset(const char* text) {
    m_text = text;
    m_values.clear();
}

void CSqlStatement::AddReal(double value, int decimals) {
    if (!std::isfinite(value)) {
        AddNull();
        return;
    }
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    m_values.emplace_back(std::isfinite(rounded) ? rounded : value);
}

void CSqlStatement::AddText(std::string_view value, size_t width) {
    m_values.emplace_back(FitColumnText(value, width));
}

void CSqlStatement::AddTimestamp(std::string_view value) {
    const bool shaped = value.size() == 19 && AreDigits(value, 0, 4) && value[4] == '-' &&
                        AreDigits(value, 5, 2) && value[7] == '-' && AreDigits(value, 8, 2) &&
                        value[10] == ' ' && AreDigits(value, 11, 2) && value[13] == ':' &&
                        AreDigits(value, 14, 2) && value[16] == ':' && AreDigits(value, 17, 2);
    if (!shaped || value.substr(0, 10) == "0000-00-00" || value.substr(5, 2) == "00" ||
        value.substr(8, 2) == "00") {
        AddNull();
        return;
    }
    m_values.emplace_back(std::string(value));
}
