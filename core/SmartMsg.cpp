#include "core/SmartMsg.h"

#include "core/Log.h"

#include <string_view>

namespace {

constexpr std::string_view kOpen = "{.";
constexpr std::string_view kClose = ".}";

// Where the header part of a template ends: its first empty line (CR LF or LF line ends).
size_t HeaderEnd(std::string_view text) {
    size_t end = std::string_view::npos;
    for (std::string_view blankLine : {"\r\n\r\n", "\n\n"}) {
        size_t found = text.find(blankLine);
        if (found != std::string_view::npos && (end == std::string_view::npos || found < end))
            end = found;
    }
    return end;
}

bool IsTemplateBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Appends a value that lands among header lines, with its line breaks made blanks.
void AppendHeaderValue(std::string& out, const std::string& key, std::string_view value) {
    if (value.find_first_of("\r\n") == std::string_view::npos) {
        out.append(value);
        return;
    }
    LogWarning("CSmartMsg::Expand: line breaks in the value of '%s' replaced by blanks.",
               key.c_str());
    for (char c : value)
        out.push_back(c == '\r' || c == '\n' ? ' ' : c);
}

} // namespace

void CSmartMsg::SetTemplate(const std::string& text) {
    if (text == m_template)
        return;
    m_template = text;
    m_text.clear();
}

const std::string& CSmartMsg::GetText() {
    if (m_text.empty())
        Expand();
    return m_text;
}

void CSmartMsg::Expand() {
    if (m_template.empty())
        return;
    const std::string_view text = m_template;
    const size_t headerEnd = HeaderEnd(text);
    size_t position = 0;
    for (size_t open = text.find(kOpen); open != std::string_view::npos;
         open = text.find(kOpen, position)) {
        m_text.append(text.substr(position, open - position));
        size_t keyStart = open + kOpen.size();
        while (keyStart < text.size() && IsTemplateBlank(text[keyStart]))
            ++keyStart;
        const size_t close = text.find(kClose, keyStart);
        if (close == std::string_view::npos) {
            m_text.clear();
            return;
        }
        const std::string key(text.substr(keyStart, close - keyStart));
        std::string value;
        Lookup(key, value);
        if (open < headerEnd)
            AppendHeaderValue(m_text, key, value);
        else
            m_text.append(value);
        position = close + kClose.size();
    }
    m_text.append(text.substr(position));
}
