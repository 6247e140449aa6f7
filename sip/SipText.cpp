#include "sip/SipText.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace siptext {

std::size_t FindLineBreak(std::string_view text) {
    // One pass for both characters, sixteen at a time: most lines are a few dozen characters,
    // for which two library searches (one for each) cost more in calls than in reading. The
    // work stays in proportion to the distance to the break, whatever follows it.
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; size - at >= 16; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (found != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
    }
#endif
    for (; at < size; ++at) {
        if (data[at] == '\r' || data[at] == '\n')
            return at;
    }
    return std::string_view::npos;
}

std::string ToLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = AsciiLower(c);
    return lower;
}

bool IsValidIPAddress(std::string_view text) {
    if (text.empty() || text == "0.0.0.0" || text == "255.255.255.255" || text == "127.0.0.1")
        return false;
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        int32_t value = 0;
        if (part.size() > 3 || !ReadAllDigits(part, value) || value > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts == 4;
}

bool ReadAllDigits(std::string_view text, int32_t& value) {
    if (!IsAllDigits(text))
        return false;
    int64_t total = 0;
    for (char c : text) {
        total = total * 10 + (c - '0');
        if (total > std::numeric_limits<int32_t>::max())
            return false;
    }
    value = static_cast<int32_t>(total);
    return true;
}

int32_t ReadLeadingNumber(std::string_view text) {
    int64_t total = 0;
    for (char c : text) {
        if (!IsDigit(c))
            break;
        total = total * 10 + (c - '0');
        if (total > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(total);
}

bool HasLeadingNumber(std::string_view text) {
    if (text.empty() || !IsDigit(text.front()))
        return false;
    std::size_t end = 0;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    int32_t value = 0;
    return ReadAllDigits(text.substr(0, end), value);
}

} // namespace siptext

namespace siptext {

bool TakeSimpleComment(std::string_view& value, std::string& comment) {
    comment.clear();
    if (value.empty() || value.front() != '(')
        return false;
    value.remove_prefix(1);
    const std::size_t close = value.find(')');
    if (close == std::string_view::npos) {
        comment.assign(value);
        value = {};
        return false;
    }
    comment.assign(value.substr(0, close));
    value.remove_prefix(close + 1);
    return true;
}

namespace {

// Where the header lines of `text` end (the blank line after them), searched from `from`.
std::size_t FindHeaderEnd(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find('\n', from); at != std::string_view::npos;
         at = text.find('\n', at + 1)) {
        const std::string_view after = text.substr(at + 1);
        if (after.starts_with("\n") || after.starts_with("\r\n"))
            return at;
    }
    return std::string_view::npos;
}

} // namespace

std::string_view SipPayloadText(std::string_view payload) {
    const std::size_t nul = payload.find('\0');
    if (nul == std::string_view::npos)
        return payload;
    const std::string_view before = payload.substr(0, nul);
    const std::size_t rest = payload.find_first_not_of('\0', nul);
    if (rest == std::string_view::npos || before.find('\n') == std::string_view::npos ||
        FindHeaderEnd(before, 0) != std::string_view::npos)
        return before;
    const std::size_t headerEnd = FindHeaderEnd(payload, nul);
    if (headerEnd == std::string_view::npos)
        return payload.substr(0, payload.find_last_not_of('\0') + 1);
    return payload.substr(0, payload.find('\0', headerEnd));
}

} // namespace siptext
