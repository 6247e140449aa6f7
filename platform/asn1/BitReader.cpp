#include "platform/asn1/BitReader.h"

#include <cstring>

namespace asn1 {

uint64_t BitReader::ReadBits(unsigned count) {
    if (count == 0)
        return 0;
    if (count > 64 || count > BitsLeft()) {
        m_failed = true;
        m_position = m_bits;
        return 0;
    }
    uint64_t value = 0;
    while (count > 0) {
        size_t octet = m_position >> 3;
        unsigned offset = static_cast<unsigned>(m_position & 7);
        unsigned available = 8 - offset;
        unsigned take = count < available ? count : available;
        unsigned shift = available - take;
        unsigned bits = (m_data[octet] >> shift) & ((1u << take) - 1u);
        value = (value << take) | bits;
        m_position += take;
        count -= take;
    }
    return value;
}

void BitReader::Align() {
    size_t aligned = (m_position + 7) & ~static_cast<size_t>(7);
    if (aligned > m_bits) {
        m_failed = true;
        m_position = m_bits;
        return;
    }
    m_position = aligned;
}

bool BitReader::ReadOctets(uint8_t* out, size_t count) {
    if (count > BitsLeft() / 8) {
        m_failed = true;
        m_position = m_bits;
        return false;
    }
    if (IsAligned()) {
        if (count)
            std::memcpy(out, m_data + m_position / 8, count);
        m_position += count * 8;
        return true;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(ReadBits(8));
    return !m_failed;
}

bool BitReader::Skip(size_t bits) {
    if (bits > BitsLeft()) {
        m_failed = true;
        m_position = m_bits;
        return false;
    }
    m_position += bits;
    return true;
}

bool BitReader::TakeWindow(size_t count, BitReader& window) {
    if (!IsAligned() || count > BitsLeft() / 8) {
        m_failed = true;
        m_position = m_bits;
        return false;
    }
    window = BitReader(m_data + m_position / 8, count);
    m_position += count * 8;
    return true;
}

} // namespace asn1
