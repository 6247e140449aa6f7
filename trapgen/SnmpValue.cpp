#include "trapgen/SnmpValue.h"

#include "trapgen/Ber.h"

#include <cstring>

size_t CSnmpValue::EncodedSize() const {
    return BerElementSize(m_content.size());
}

void CSnmpValue::Encode(uint8_t*& cursor) const {
    *cursor++ = m_tag;
    EncodeBerLength(cursor, m_content.size());
    if (!m_content.empty())
        std::memcpy(cursor, m_content.data(), m_content.size());
    cursor += m_content.size();
}

std::vector<uint8_t> CSnmpValue::GetBytes() const {
    std::vector<uint8_t> bytes(EncodedSize());
    uint8_t* cursor = bytes.data();
    Encode(cursor);
    return bytes;
}

const std::string& CSnmpValue::GetText() const {
    if (!m_textMade) {
        m_text = MakeText();
        m_textMade = true;
    }
    return m_text;
}
