#include "peerxml/XmlText.h"

#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"

namespace XmlText {

void Text(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += EscapeXmlAttribute(value);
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
