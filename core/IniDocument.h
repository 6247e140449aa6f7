#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of one initialization file, held as its lines so that a change touches one line and
// keeps every other byte (comments, unknown keys, blank lines) as it was.
//
// A line "[name]" opens a section; a line "key=value" holds a value; section and key names match
// without regard to case, and the first section and the first key of a name win. Blanks around
// names and values do not count. Lines that are neither are kept but mean nothing, and keys
// under a header without its closing bracket belong to no section. A byte-order mark at the
// start (editors on other systems write one) is kept but does not hide the first line.
class CIniDocument {
public:
    CIniDocument() = default;
    explicit CIniDocument(std::string_view text) { Parse(text); }

    void Parse(std::string_view text);
    std::string Text() const;

    // The value of the key in the section, or none when either is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // Replaces the value in place, or adds the key at the end of its section, or adds the
    // section at the end of the document. Refuses names and values that would not read back
    // as the same single entry (line breaks, a key holding "=", a section holding "]").
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // The section names in file order, spelled as in the file.
    std::vector<std::string> SectionNames() const;
    // Whether the document holds the section, its name matched without regard to case as the
    // reads and writes match it.
    bool HasSection(std::string_view section) const { return FindSection(section).has_value(); }

    // One text per line that a person or a program damaged: a header without its closing
    // bracket, or a line that is neither blank, a comment (";" or "#"), a header nor an entry.
    // Empty for a sound document.
    std::vector<std::string> DescribeDamage() const;
    // Turns each damaged line into a comment ("; " before it), and with a header that lacks its
    // bracket also the entries under it, which belonged to no section: the text stays for the
    // operator to see, and the document reads as it did but without damage.
    void CommentOutDamage();

    bool IsChanged() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

    static bool IsValidSectionName(std::string_view name);
    static bool IsValidKeyName(std::string_view key);
    static bool IsValidValue(std::string_view value);

private:
    enum class LineKind { Other, Section, BrokenSection, Entry };
    struct Line {
        std::string text;
        LineKind kind = LineKind::Other;
        std::string name; // section or key name, trimmed
        std::string value;
    };

    static Line ParseLine(std::string text);
    static bool IsDamaged(const Line& line);
    // Index of the first header of the section, or none.
    std::optional<size_t> FindSection(std::string_view section) const;
    // Index one past the last line of the section that starts at `header`.
    size_t SectionEnd(size_t header) const;

    std::vector<Line> m_lines;
    bool m_byteOrderMark = false;
    bool m_crlf = false;
    bool m_changed = false;
};
