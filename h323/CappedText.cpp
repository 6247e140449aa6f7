#include "h323/CappedText.h"

namespace {

constexpr size_t kMostCharacters = kH323DetailTextLength - 1;

} // namespace

bool CappedText::Full() const {
    return m_out.size() >= kCutLine.size() &&
           std::string_view(m_out).substr(m_out.size() - kCutLine.size()) == kCutLine;
}

bool CappedText::Append(std::string_view piece) {
    if (Full())
        return false;
    // Room stays for the cut line after any piece that is taken.
    if (m_out.size() + piece.size() + kCutLine.size() <= kMostCharacters) {
        m_out += piece;
        return true;
    }
    if (m_out.size() + kCutLine.size() <= kMostCharacters)
        m_out += kCutLine;
    return false;
}

bool CappedText::AppendLines(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        if (!Append(text.substr(0, length)))
            return false;
        text.remove_prefix(length);
    }
    return true;
}
