#include "sip/SipText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace siptext {

std::size_t FindLineBreak(std::string_view text) {
    // Window by window, so that the work stays in proportion to the distance to the break,
    // whatever follows it (a text of bare CRs would otherwise have its LF search run to the end
    // for every line).
    constexpr std::size_t kWindow = 256;
    for (std::size_t at = 0; at < text.size(); at += kWindow) {
        const std::size_t size = std::min(kWindow, text.size() - at);
        const char* window = text.data() + at;
        const auto* lf = static_cast<const char*>(std::memchr(window, '\n', size));
        const std::size_t lfAt = lf != nullptr ? static_cast<std::size_t>(lf - window) : size;
        // A CR counts only before the LF; most lines end in CR LF, so this search is short.
        const auto* cr = static_cast<const char*>(std::memchr(window, '\r', lfAt));
        if (cr != nullptr)
            return at + static_cast<std::size_t>(cr - window);
        if (lf != nullptr)
            return at + lfAt;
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

} // namespace siptext
