#include "trapgen/SnmpVarbind.h"

#include "trapgen/Ber.h"

#include <cassert>

CSnmpVarbind::CSnmpVarbind(std::unique_ptr<CSnmpOid> name, std::unique_ptr<CSnmpValue> value)
    : m_name(std::move(name)), m_value(std::move(value)) {
    assert(m_name);
}

size_t CSnmpVarbind::ContentSize() const {
    return m_name->EncodedSize() + (m_value ? m_value->EncodedSize() : 2);
}

size_t CSnmpVarbind::EncodedSize() const {
    return BerElementSize(ContentSize());
}

void CSnmpVarbind::Encode(uint8_t*& cursor) const {
    *cursor++ = kBerSequence;
    EncodeBerLength(cursor, ContentSize());
    m_name->Encode(cursor);
    if (m_value) {
        m_value->Encode(cursor);
    } else {
        *cursor++ = kBerNull;
        *cursor++ = 0x00;
    }
}
