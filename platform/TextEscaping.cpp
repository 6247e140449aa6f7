#include "platform/TextEscaping.h"

namespace {

// `text` with each of `from` made a blank.
std::string Blanked(std::string_view text, std::string_view from) {
    std::string out(text);
    for (char& c : out) {
        if (from.find(c) != std::string_view::npos)
            c = ' ';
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
        default:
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
    return Blanked(text, "\t\r\n");
}

std::string EscapeLogText(std::string_view text) {
    return Blanked(text, "\r\n");
}
