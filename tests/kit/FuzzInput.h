#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testkit {

// A fuzz target's input read as fixed-size fields: each Take copies the next sizeof(T) bytes
// (fewer at the end, the rest zero) and advances. Header-only, since fuzz builds have no kit
// library.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_offset >= m_size; }
    template <typename T>
    T Take() {
        T value{};
        const size_t count = m_size - m_offset < sizeof(T) ? m_size - m_offset : sizeof(T);
        std::memcpy(&value, m_data + m_offset, count);
        m_offset += count;
        return value;
    }
    // What is left, which counts as taken.
    const uint8_t* Rest(size_t& size) {
        size = m_size - m_offset;
        const uint8_t* rest = m_data + m_offset;
        m_offset = m_size;
        return rest;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

} // namespace testkit
