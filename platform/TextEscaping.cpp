#include "platform/TextEscaping.h"

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

void AppendHexEscape(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

// The line-text escapers' common walk: UTF-8 characters stand, a byte that `blanks` names
// becomes a blank, a TAB that it does not name stands, another control byte becomes "\xNN", and
// a byte that is not part of a character goes to `notUtf8`.
template <class NotUtf8>
std::string EscapeLineText(std::string_view text, std::string_view blanks, NotUtf8 notUtf8) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (blanks.find(static_cast<char>(byte)) != std::string_view::npos) {
            out.push_back(' ');
            ++at;
        } else if (byte == '\t') {
            out.push_back('\t');
            ++at;
        } else if (IsControl(byte)) {
            AppendHexEscape(out, byte);
            ++at;
        } else if (const size_t length = Utf8SequenceLength(text, at); length != 0) {
            out.append(text.substr(at, length));
            at += length;
        } else {
            notUtf8(out, byte);
            ++at;
        }
    }
    return out;
}

} // namespace

std::string EscapeHtmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\r':
        case '\n':
            out.push_back(' ');
            break;
        case '\t':
            out.push_back(c);
            break;
        default:
            if (IsControl(static_cast<unsigned char>(c)))
                out += "&#65533;";
            else
                out.push_back(c);
        }
    }
    return out;
}

std::string EscapeXmlAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20)
                out.push_back(c);
        }
    }
    return out;
}

std::string EscapeTsvCell(std::string_view text) {
    return EscapeLineText(text, "\t\r\n",
                          [](std::string& out, unsigned char) { out += kReplacementCharacter; });
}

std::string EscapeLogText(std::string_view text) {
    return EscapeLineText(text, "\r\n", AppendHexEscape);
}

std::string EscapeLogLines(std::string_view text) {
    std::string out;
    size_t from = 0;
    for (size_t at = text.find('\n'); from <= text.size(); at = text.find('\n', from)) {
        std::string_view line = text.substr(from, at == std::string_view::npos ? at : at - from);
        const bool crlf = at != std::string_view::npos && line.ends_with('\r');
        if (crlf)
            line.remove_suffix(1);
        out += EscapeLineText(line, "", AppendHexEscape);
        if (at == std::string_view::npos)
            break;
        out += crlf ? "\r\n" : "\n";
        from = at + 1;
    }
    return out;
}

size_t Utf8SequenceLength(std::string_view text, size_t at) {
    if (at >= text.size())
        return 0;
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

bool IsUtf8Text(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string_view Utf8Prefix(std::string_view text, size_t characters) {
    size_t at = 0;
    for (size_t taken = 0; taken < characters && at < text.size(); ++taken) {
        const size_t length = Utf8SequenceLength(text, at);
        at += length == 0 ? 1 : length;
    }
    return text.substr(0, at);
}

size_t Utf8CharacterCount(std::string_view text) {
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++characters) {
        const size_t length = Utf8SequenceLength(text, at);
        at += length == 0 ? 1 : length;
    }
    return characters;
}
