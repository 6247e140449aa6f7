#include "capture/Packet.h"

void CPacket::SetData(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr)
        length = 0;
    m_data.assign(bytes, bytes + length);
    if (m_offset > m_data.size())
        m_offset = m_data.size();
}

bool CPacket::Advance(int count) {
    if (count < 0) {
        if (static_cast<size_t>(-static_cast<int64_t>(count)) > m_offset)
            return false;
    } else if (static_cast<size_t>(count) > m_data.size() - m_offset) {
        return false;
    }
    m_offset = static_cast<size_t>(static_cast<int64_t>(m_offset) + count);
    return true;
}

bool CPacket::Limit(int length) {
    if (length < 0 || static_cast<size_t>(length) > m_data.size() - m_offset)
        return false;
    m_data.resize(m_offset + static_cast<size_t>(length));
    return true;
}
