#include "core/IniDocument.h"

#include "core/SettingsFile.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <algorithm>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsTrimmed(std::string_view text) {
    return TrimBlanks(text).size() == text.size();
}

} // namespace

CIniDocument::Line CIniDocument::ParseLine(std::string text) {
    Line line;
    std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty() || trimmed.front() == ';') {
        line.text = std::move(text);
        return line;
    }
    if (trimmed.front() == '[') {
        size_t close = trimmed.find(']');
        if (close == std::string_view::npos) {
            line.kind = LineKind::BrokenSection;
        } else {
            line.kind = LineKind::Section;
            line.name = std::string(TrimBlanks(trimmed.substr(1, close - 1)));
        }
        line.text = std::move(text);
        return line;
    }
    size_t equals = trimmed.find('=');
    if (equals != std::string_view::npos) {
        std::string_view key = TrimBlanks(trimmed.substr(0, equals));
        if (!key.empty()) {
            line.kind = LineKind::Entry;
            line.name = std::string(key);
            line.value = std::string(TrimBlanks(trimmed.substr(equals + 1)));
        }
    }
    line.text = std::move(text);
    return line;
}

void CIniDocument::Parse(std::string_view text) {
    m_lines.clear();
    m_changed = false;
    m_byteOrderMark = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (m_byteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    size_t firstBreak = text.find('\n');
    m_crlf = firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r';
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view piece = text.substr(0, end);
        // Stray carriage returns at a line's end are line-end debris, whatever the file's style.
        while (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        m_lines.push_back(ParseLine(std::string(piece)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

std::string CIniDocument::Text() const {
    const char* lineEnd = m_crlf ? "\r\n" : "\n";
    std::string text(m_byteOrderMark ? kByteOrderMark : std::string_view());
    for (const Line& line : m_lines) {
        text += line.text;
        text += lineEnd;
    }
    return text;
}

std::optional<size_t> CIniDocument::FindSection(std::string_view section) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Section && EqualsNoCase(m_lines[i].name, section))
            return i;
    }
    return std::nullopt;
}

size_t CIniDocument::SectionEnd(size_t header) const {
    for (size_t i = header + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Section || m_lines[i].kind == LineKind::BrokenSection)
            return i;
    }
    return m_lines.size();
}

std::optional<std::string> CIniDocument::Find(std::string_view section,
                                              std::string_view key) const {
    std::optional<size_t> header = FindSection(section);
    if (!header)
        return std::nullopt;
    size_t end = SectionEnd(*header);
    for (size_t i = *header + 1; i < end; ++i) {
        if (m_lines[i].kind == LineKind::Entry && EqualsNoCase(m_lines[i].name, key))
            return m_lines[i].value;
    }
    return std::nullopt;
}

bool CIniDocument::IsValidSectionName(std::string_view name) {
    return !name.empty() && IsTrimmed(name) && !HasLineBreakOrNul(name) &&
           name.find(']') == std::string_view::npos;
}

bool CIniDocument::IsValidKeyName(std::string_view key) {
    return !key.empty() && IsTrimmed(key) && !HasLineBreakOrNul(key) &&
           key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';';
}

bool CIniDocument::IsValidValue(std::string_view value) {
    return !HasLineBreakOrNul(value);
}

bool CIniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsValidSectionName(section) || !IsValidKeyName(key) || !IsValidValue(value))
        return false;

    std::optional<size_t> header = FindSection(section);
    if (!header) {
        if (!m_lines.empty() && !TrimBlanks(m_lines.back().text).empty())
            m_lines.push_back(ParseLine(""));
        m_lines.push_back(ParseLine("[" + std::string(section) + "]"));
        m_lines.push_back(ParseLine(std::string(key) + "=" + std::string(value)));
        m_changed = true;
        return true;
    }

    size_t end = SectionEnd(*header);
    size_t insertAt = *header + 1;
    for (size_t i = *header + 1; i < end; ++i) {
        Line& line = m_lines[i];
        if (line.kind == LineKind::Entry && EqualsNoCase(line.name, key)) {
            if (line.value != value) {
                // The line keeps its own spelling up to the value: indentation, the key's
                // letter case and the blanks around "=".
                size_t valueAt = line.text.find('=') + 1;
                while (valueAt < line.text.size() && IsBlankChar(line.text[valueAt]))
                    ++valueAt;
                line = ParseLine(line.text.substr(0, valueAt) + std::string(value));
                m_changed = true;
            }
            return true;
        }
        if (!TrimBlanks(line.text).empty())
            insertAt = i + 1;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                   ParseLine(std::string(key) + "=" + std::string(value)));
    m_changed = true;
    return true;
}

std::vector<std::string> CIniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines) {
        if (line.kind == LineKind::Section)
            names.push_back(line.name);
    }
    return names;
}

bool CIniDocument::IsDamaged(const Line& line) {
    if (line.kind == LineKind::BrokenSection)
        return true;
    std::string_view trimmed = TrimBlanks(line.text);
    return line.kind == LineKind::Other && !trimmed.empty() && trimmed.front() != ';' &&
           trimmed.front() != '#';
}

void CIniDocument::CommentOutDamage() {
    bool underBrokenHeader = false;
    for (Line& line : m_lines) {
        if (line.kind == LineKind::Section)
            underBrokenHeader = false;
        if (line.kind == LineKind::BrokenSection)
            underBrokenHeader = true;
        if (IsDamaged(line) || (underBrokenHeader && line.kind == LineKind::Entry)) {
            line = ParseLine("; " + line.text);
            m_changed = true;
        }
    }
}

std::vector<std::string> CIniDocument::DescribeDamage() const {
    std::vector<std::string> damage;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        std::string_view trimmed = TrimBlanks(line.text);
        if (line.kind == LineKind::BrokenSection) {
            damage.push_back(StrFormat("line %zu opens a section without closing it: %s", i + 1,
                                       QuotedLine(trimmed).c_str()));
        } else if (IsDamaged(line)) {
            damage.push_back(StrFormat("line %zu is neither a [section], a key=value entry nor "
                                       "a comment: %s",
                                       i + 1, QuotedLine(trimmed).c_str()));
        }
    }
    return damage;
}
