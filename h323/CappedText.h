#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The size every caller of the H.323 detail texts gives them room for (the text and its
// terminator in the original buffers): a text never grows past it.
inline constexpr size_t kH323DetailTextLength = 65536;

// Appends the pieces of a detail text to the caller's string, whole or not at all. The first
// piece that does not fit ends the text with kCutLine, so a long decode is cut between two
// elements (or two lines of value notation), never inside one, and the reader sees that it
// was cut. The string stays within kH323DetailTextLength - 1 characters.
class CappedText {
public:
    static constexpr std::string_view kCutLine =
        "** The Rest Of This Decode Is Not Shown: The Text Reached 65535 Characters **\n";

    explicit CappedText(std::string& out) : m_out(out) {}

    // False once the text is full (this piece and every later one left out).
    bool Append(std::string_view piece);
    // Appends `text` line by line (a last piece without line end counts as a line).
    bool AppendLines(std::string_view text);
    bool Full() const;
    const std::string& Text() const { return m_out; }

private:
    std::string& m_out;
};
