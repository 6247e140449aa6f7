#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One value bound to a statement's placeholder: NULL, a whole number, a real or a text.
using CSqlValue = std::variant<std::monostate, int64_t, double, std::string>;

// A statement with "?" placeholders and the values that go into them, in order. Values are
// never put into the text: whatever a packet or a peer said stays data.
//
// Texts are made to fit their column as they are added: cut to the column's width in
// characters, and taken as Latin-1 when they are not UTF-8 (the peer documents declare
// ISO-8859-1), so that the server never refuses a row for a text's length or bytes.
class CSqlStatement {
public:
    void Reset(const char* text);
    bool Empty() const { return m_text.empty(); }
    const std::string& GetText() const { return m_text; }
    const std::vector<CSqlValue>& GetValues() const { return m_values; }

    void AddInt(int64_t value) { m_values.emplace_back(value); }
    // Rounded to `decimals` places, as the figures are shown; a value that is not a finite
    // number goes in as NULL.
    void AddReal(double value, int decimals);
    void AddText(std::string_view value, size_t width);
    // A "YYYY-MM-DD HH:MM:SS" time stamp; anything else (empty, a zero date, free text) is NULL.
    void AddTimestamp(std::string_view value);
    void AddNull() { m_values.emplace_back(std::monostate{}); }

private:
    std::string m_text;
    std::vector<CSqlValue> m_values;
};

// The text as UTF-8 (bytes that are not UTF-8 read as Latin-1), cut to `width` characters.
std::string FitColumnText(std::string_view text, size_t width);
