#include "trapgen/SnmpVarbindList.h"

#include "trapgen/Ber.h"

#include <algorithm>
#include <iterator>

void CSnmpVarbindList::Append(std::unique_ptr<CSnmpVarbind> varbind) {
    m_varbinds.push_back(std::move(varbind));
}

void CSnmpVarbindList::Prepend(std::vector<std::unique_ptr<CSnmpVarbind>> varbinds) {
    m_varbinds.insert(m_varbinds.begin(), std::make_move_iterator(varbinds.begin()),
                      std::make_move_iterator(varbinds.end()));
}

void CSnmpVarbindList::RemoveFront(size_t count) {
    count = std::min(count, m_varbinds.size());
    m_varbinds.erase(m_varbinds.begin(), m_varbinds.begin() + static_cast<long>(count));
}

size_t CSnmpVarbindList::ContentSize() const {
    size_t size = 0;
    for (const auto& varbind : m_varbinds)
        size += varbind->EncodedSize();
    return size;
}

size_t CSnmpVarbindList::EncodedSize() const {
    return BerElementSize(ContentSize());
}

void CSnmpVarbindList::Encode(uint8_t*& cursor) const {
    *cursor++ = kBerSequence;
    EncodeBerLength(cursor, ContentSize());
    for (const auto& varbind : m_varbinds)
        varbind->Encode(cursor);
}
