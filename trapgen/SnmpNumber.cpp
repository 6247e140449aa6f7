#include "trapgen/SnmpNumber.h"

void CSnmpNumber::SetValue(int32_t value) {
    m_value = value;
    uint32_t bits = static_cast<uint32_t>(value);
    int bytes = 4;
    // Drop leading bytes while the nine top bits of what is left are all 0 or all 1.
    while (bytes > 1) {
        uint32_t top9 = (bits >> (8 * bytes - 9)) & 0x1FF;
        if (top9 != 0 && top9 != 0x1FF)
            break;
        --bytes;
    }
    m_content.clear();
    for (int i = bytes; i-- > 0;)
        m_content.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    ForgetText();
}

std::string CSnmpNumber::MakeText() const {
    return std::to_string(m_value);
}
