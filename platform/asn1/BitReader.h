#pragma once

#include <cstddef>
#include <cstdint>

namespace asn1 {

// The one bounds-checked reader of PER input: a window of octets read bit by bit, most
// significant bit first. A read past the end sets a sticky failure flag and yields zeros; the
// position never moves past the end, so a caller checks Failed() once after a group of reads.
class BitReader {
public:
    BitReader() = default;
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_bits(data ? size * 8 : 0) {}

    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }
    size_t BitPosition() const { return m_position; }
    size_t BitsLeft() const { return m_bits - m_position; }
    // Whole octets touched so far (a partly read octet counts).
    size_t OctetsConsumed() const { return (m_position + 7) / 8; }

    // Reads up to 64 bits as an unsigned number.
    uint64_t ReadBits(unsigned count);
    bool ReadBit() { return ReadBits(1) != 0; }
    // Moves to the next octet boundary (nothing when already on one).
    void Align();
    bool IsAligned() const { return (m_position & 7) == 0; }
    // Copies `count` octets from the current position (aligned or not) into `out`.
    bool ReadOctets(uint8_t* out, size_t count);
    bool Skip(size_t bits);
    // The next `count` octets as a reader of their own, which the caller must be aligned for;
    // this reader moves past them.
    bool TakeWindow(size_t count, BitReader& window);
    // The input from the current octet on, when aligned (nullptr otherwise).
    const uint8_t* Here() const { return IsAligned() ? m_data + m_position / 8 : nullptr; }

private:
    const uint8_t* m_data = nullptr;
    size_t m_bits = 0;
    size_t m_position = 0;
    bool m_failed = false;
};

} // namespace asn1
