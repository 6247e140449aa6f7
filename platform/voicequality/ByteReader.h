#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vqmon {

// Big-endian reads from wire bytes that never pass the end: a read beyond it returns 0 and
// sets a sticky failure flag.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    uint8_t U8() {
        if (!Need(1)) {
            return 0;
        }
        return m_bytes[m_offset++];
    }

    uint16_t U16() {
        if (!Need(2)) {
            return 0;
        }
        const auto value = static_cast<uint16_t>((m_bytes[m_offset] << 8) | m_bytes[m_offset + 1]);
        m_offset += 2;
        return value;
    }

    bool Failed() const { return m_failed; }
    size_t Remaining() const { return m_bytes.size() - m_offset; }

private:
    bool Need(size_t count) {
        if (m_failed || m_bytes.size() - m_offset < count) {
            m_failed = true;
            return false;
        }
        return true;
    }

    std::span<const uint8_t> m_bytes;
    size_t m_offset = 0;
    bool m_failed = false;
};

} // namespace vqmon
