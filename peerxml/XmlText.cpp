#include "peerxml/XmlText.h"

#include "platform/StrFormat.h"

namespace XmlText {

std::string Escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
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
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20)
                out.push_back(c);
            break;
        }
    }
    return out;
}

void Text(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += Escape(value);
    out += '"';
}

void Int(std::string& out, const char* name, int64_t value) {
    StrAppendFormat(out, " %s=\"%lld\"", name, static_cast<long long>(value));
}

void UInt(std::string& out, const char* name, uint32_t value) {
    StrAppendFormat(out, " %s=\"%u\"", name, value);
}

void Real(std::string& out, const char* name, double value, int decimals) {
    StrAppendFormat(out, " %s=\"%0.*f\"", name, decimals, value);
}

void YesNo(std::string& out, const char* name, bool value) {
    Text(out, name, value ? "y" : "n");
}

void TrueFalse(std::string& out, const char* name, bool value) {
    Text(out, name, value ? "true" : "false");
}

} // namespace XmlText
