#include "capture/Packet.h"

#include <algorithm>

CPacket::CPacket(const CPacket& other)
    : InstanceCounted(other), m_captureTime(other.m_captureTime),
      m_adapterIndex(other.m_adapterIndex), m_offset(other.m_offset),
      m_truncated(other.m_truncated), m_ownBuffer(*other.m_buffer), m_data(other.m_data),
      m_size(other.m_size) {}

CPacket& CPacket::operator=(const CPacket& other) {
    if (this == &other)
        return *this;
    m_captureTime = other.m_captureTime;
    m_adapterIndex = other.m_adapterIndex;
    m_offset = other.m_offset;
    m_truncated = other.m_truncated;
    m_ownBuffer = *other.m_buffer;
    m_buffer = &m_ownBuffer;
    m_data = other.m_data;
    m_size = other.m_size;
    return *this;
}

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
    m_ownBuffer = std::move(copy);
    m_buffer = &m_ownBuffer;
    if (m_offset > m_size)
        m_offset = m_size;
}
