#include "trapgen/SnmpString.h"

#include "platform/StrFormat.h"
#include "trapgen/Ber.h"

std::unique_ptr<CSnmpString> CSnmpString::FromText(std::string_view text, std::string* error) {
    if (text.size() > kMaxValueContent) {
        if (error)
            *error = StrFormat("A text of %zu bytes is longer than the 65535 an SNMP string holds",
                               text.size());
        return nullptr;
    }
    std::unique_ptr<CSnmpString> value(new CSnmpString(false));
    value->m_content.assign(text.begin(), text.end());
    return value;
}

std::unique_ptr<CSnmpString> CSnmpString::FromHexText(std::string_view text, std::string* error) {
    std::unique_ptr<CSnmpString> value(new CSnmpString(true));
    if (!ParseHexText(text, value->m_content, error))
        return nullptr;
    return value;
}

namespace {

bool IsShownAsText(uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n' || byte == '\r';
}

} // namespace

std::string CSnmpString::MakeText() const {
    const std::vector<uint8_t>& bytes = m_content;
    size_t odd = 0;
    while (odd < bytes.size() && IsShownAsText(bytes[odd]))
        ++odd;
    bool trailingZeroOnly = odd + 1 == bytes.size() && bytes[odd] == 0;
    bool asText = trailingZeroOnly || (!m_hex && odd == bytes.size());
    if (asText)
        return std::string(bytes.begin(), bytes.begin() + static_cast<long>(odd));
    std::string text;
    for (uint8_t byte : bytes)
        StrAppendFormat(text, "%02x", byte);
    return text;
}
