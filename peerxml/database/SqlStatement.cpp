#include "peerxml/database/SqlStatement.h"

#include <cctype>
#include <cmath>

namespace {

// Length of the UTF-8 sequence at `at`, or 0 when the bytes there are not one.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
    const unsigned char second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

bool IsUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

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
    std::string utf8 = IsUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
    size_t characters = 0;
    for (size_t at = 0; at < utf8.size(); at += Utf8SequenceLength(utf8, at)) {
        if (characters == width) {
            utf8.resize(at);
            break;
        }
        ++characters;
    }
    return utf8;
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
