#include "capture/Packet.h"

#include <algorithm>

void CPacket::SetData(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr)
        length = 0;
    std::shared_ptr<uint8_t[]> copy;
    if (length > 0) {
        copy = std::make_shared_for_overwrite<uint8_t[]>(length);
        std::copy(bytes, bytes + length, copy.get());
    }
    m_data = copy.get();
    m_size = length;
    m_buffer = std::move(copy);
    if (m_offset > m_size)
        m_offset = m_size;
}

void CPacket::ShareData(std::shared_ptr<const uint8_t[]> buffer, size_t begin, size_t length) {
    m_data = buffer ? buffer.get() + begin : nullptr;
    m_size = buffer ? length : 0;
    m_buffer = std::move(buffer);
    m_offset = 0;
}

RowBytes CPacket::RowBytesOf(int length) const {
    const size_t count = length > 0 ? std::min(static_cast<size_t>(length), m_size - m_offset) : 0;
    return RowBytes(m_buffer, m_data + m_offset, count);
}
