#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The one reader of wire bytes: big-endian reads over a span that never pass its end. A read
// beyond the end returns 0 and sets a sticky failure flag, so a parser checks Failed() once
// after a group of reads. Windows of the next layer are readers of their own.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    ByteReader(const uint8_t* data, size_t size)
        : m_bytes(data != nullptr ? std::span<const uint8_t>(data, size)
                                  : std::span<const uint8_t>()) {}

    uint8_t U8() {
        if (!Need(1))
            return 0;
        return m_bytes[m_offset++];
    }

    uint16_t U16() {
        if (!Need(2))
            return 0;
        const auto value = static_cast<uint16_t>((m_bytes[m_offset] << 8) | m_bytes[m_offset + 1]);
        m_offset += 2;
        return value;
    }

    uint32_t U32() {
        if (!Need(4))
            return 0;
        const uint32_t value = (uint32_t{m_bytes[m_offset]} << 24) |
                               (uint32_t{m_bytes[m_offset + 1]} << 16) |
                               (uint32_t{m_bytes[m_offset + 2]} << 8) | m_bytes[m_offset + 3];
        m_offset += 4;
        return value;
    }

    // Little-endian 32-bit (a few protocols, Skinny among them, send their lengths that way).
    uint32_t U32LE() {
        if (!Need(4))
            return 0;
        const uint32_t value = (uint32_t{m_bytes[m_offset + 3]} << 24) |
                               (uint32_t{m_bytes[m_offset + 2]} << 16) |
                               (uint32_t{m_bytes[m_offset + 1]} << 8) | m_bytes[m_offset];
        m_offset += 4;
        return value;
    }

    bool Skip(size_t count) {
        if (!Need(count))
            return false;
        m_offset += count;
        return true;
    }

    // The next `count` bytes as a reader of their own; this reader moves past them. On a short
    // input the window is empty and both fail.
    ByteReader Take(size_t count) {
        if (!Need(count)) {
            ByteReader failed;
            failed.m_failed = true;
            return failed;
        }
        ByteReader window(m_bytes.subspan(m_offset, count));
        m_offset += count;
        return window;
    }

    // A window of the whole input from `offset` on, `count` bytes long, without moving; empty
    // and failed when it does not fit.
    ByteReader Window(size_t offset, size_t count) const {
        if (offset > m_bytes.size() || m_bytes.size() - offset < count) {
            ByteReader failed;
            failed.m_failed = true;
            return failed;
        }
        return ByteReader(m_bytes.subspan(offset, count));
    }

    // Reads at a fixed position without moving; 0 beyond the end (and no failure: a peek is a
    // question, not a parse).
    uint8_t PeekU8(size_t offset) const { return offset < m_bytes.size() ? m_bytes[offset] : 0; }
    uint16_t PeekU16(size_t offset) const {
        return Fits(offset, 2) ? static_cast<uint16_t>((m_bytes[offset] << 8) | m_bytes[offset + 1])
                               : 0;
    }
    uint32_t PeekU32(size_t offset) const {
        return Fits(offset, 4)
                   ? (uint32_t{m_bytes[offset]} << 24) | (uint32_t{m_bytes[offset + 1]} << 16) |
                         (uint32_t{m_bytes[offset + 2]} << 8) | m_bytes[offset + 3]
                   : 0;
    }

    bool Failed() const { return m_failed; }
    size_t Offset() const { return m_offset; }
    size_t Size() const { return m_bytes.size(); }
    size_t Remaining() const { return m_bytes.size() - m_offset; }
    // The unread bytes.
    std::span<const uint8_t> Rest() const { return m_bytes.subspan(m_offset); }
    std::span<const uint8_t> Bytes() const { return m_bytes; }

private:
    bool Fits(size_t offset, size_t count) const {
        return offset <= m_bytes.size() && m_bytes.size() - offset >= count;
    }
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

// Big-endian fields of a fixed header whose length the caller checked once: a span of that
// length holds them, so they are read without a check each.
template <size_t N>
uint16_t BigEndian16(std::span<const uint8_t, N> bytes, size_t at) {
    static_assert(N != std::dynamic_extent, "for fixed headers of a checked length");
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

template <size_t N>
uint32_t BigEndian32(std::span<const uint8_t, N> bytes, size_t at) {
    return static_cast<uint32_t>(BigEndian16(bytes, at)) << 16 | BigEndian16(bytes, at + 2);
}
