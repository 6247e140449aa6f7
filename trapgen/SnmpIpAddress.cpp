#include "trapgen/SnmpIpAddress.h"

#include "platform/StrFormat.h"
#include "trapgen/Ber.h"

std::unique_ptr<CSnmpIpAddress> CSnmpIpAddress::FromText(std::string_view text,
                                                         std::string* error) {
    uint8_t address[4];
    if (!ParseIpAddressText(text, address, error))
        return nullptr;
    std::unique_ptr<CSnmpIpAddress> value(new CSnmpIpAddress());
    value->m_content.assign(address, address + 4);
    return value;
}

std::string CSnmpIpAddress::MakeText() const {
    return StrFormat("%u.%u.%u.%u", m_content[0], m_content[1], m_content[2], m_content[3]);
}
