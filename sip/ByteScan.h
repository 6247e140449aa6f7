#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace siptext {

// The first place of `byte` in `text` at which `accept(index)` holds, or npos. The places are
// found sixteen bytes at a time, so that a search that passes a dozen places in a few hundred
// bytes (the colons of a message before its CSeq line) costs no library call for each of them.
template <class Accept>
std::size_t FindByteWhere(std::string_view text, char byte, Accept accept) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    for (; size - at >= 16; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
        while (found != 0) {
            const std::size_t index = at + static_cast<std::size_t>(__builtin_ctz(found));
            if (accept(index))
                return index;
            found &= found - 1;
        }
    }
#endif
    for (; at < size; ++at) {
        if (data[at] == byte && accept(at))
            return at;
    }
    return std::string_view::npos;
}

} // namespace siptext
