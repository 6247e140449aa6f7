#include "trapgen/SnmpOid.h"

#include "trapgen/Ber.h"

std::unique_ptr<CSnmpOid> CSnmpOid::FromText(std::string_view text, std::string* error) {
    std::unique_ptr<CSnmpOid> value(new CSnmpOid());
    if (!ParseOidText(text, value->m_content, error))
        return nullptr;
    return value;
}

std::string CSnmpOid::MakeText() const {
    std::string text;
    uint64_t subidentifier = 0;
    bool first = true;
    for (uint8_t byte : m_content) {
        subidentifier = (subidentifier << 7) | (byte & 0x7F);
        if (byte & 0x80)
            continue;
        if (first) {
            uint64_t x = subidentifier < 40 ? 0 : subidentifier < 80 ? 1 : 2;
            text = std::to_string(x) + "." + std::to_string(subidentifier - 40 * x);
            first = false;
        } else {
            text += "." + std::to_string(subidentifier);
        }
        subidentifier = 0;
    }
    return text;
}
