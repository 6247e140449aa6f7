#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The escapers of the program's text outputs, one for each, named for the output whose syntax
// it keeps: a text from the wire (a display name, a Call-ID, a user agent) goes through the one of
// the output it lands in, so that it shows as written and can neither end its cell, attribute or
// line, add markup nor pass a terminal's control sequence on. Values put into SQL are never
// escaped: they are bound.
//
// Each works byte by byte. Where an escaper writes "\xNN", NN is the byte in two upper-case hex
// digits; what it writes is never changed by a second pass of the same escaper.

// Text in an HTML page (report cells, whose pages declare windows-1252): '&', '<', '>', '"' and
// '\'' become "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;"; CR and LF become blanks, so that a
// value stays on its row's line; the other control bytes but TAB, which a page cannot carry even
// as references, become "&#65533;", the replacement character. Bytes above 0x7F stand.
std::string EscapeHtmlText(std::string_view text);

// The value of a double-quoted XML attribute (peer documents, alert elements): '&', '<' and '"'
// become "&amp;", "&lt;" and "&quot;"; TAB, LF and CR become "&#9;", "&#10;" and "&#13;", which a
// reader's attribute normalisation keeps; the other control bytes below 0x20, which XML cannot
// carry even as references, are left out (the markup reader drops them too, so a value read back
// is the value written). '>', '\'', DEL and bytes above 0x7F (the documents declare ISO-8859-1)
// stand.
std::string EscapeXmlAttribute(std::string_view text);

// A cell of a tab-separated line, and a column of a fixed-width text line, both UTF-8: TAB, CR
// and LF become blanks, so that the value stays within its column and its line; the other
// control bytes and DEL become "\xNN"; each byte that is not part of a UTF-8 character becomes
// U+FFFD, the replacement character. UTF-8 text stands.
std::string EscapeTsvCell(std::string_view text);

// Text in a log line: CR and LF become blanks, so that one entry stays one line; the other
// control bytes but TAB, DEL and each byte that is not part of a UTF-8 character become "\xNN",
// so that the log keeps every byte of what it quotes. UTF-8 text stands.
std::string EscapeLogText(std::string_view text);
// The same for a text of several lines: LF and a CR before LF stand, a CR elsewhere becomes
// "\x0D".
std::string EscapeLogLines(std::string_view text);

// The length of the UTF-8 character that starts at `at` (1 to 4), 0 when the bytes there are not
// one: a stray continuation byte, an overlong form, a surrogate, a code point above U+10FFFF or a
// character cut short. A byte below 0x80 is a character of 1.
size_t Utf8SequenceLength(std::string_view text, size_t at);
// Whether the whole text is UTF-8.
bool IsUtf8Text(std::string_view text);

// The longest start of the UTF-8 text `text` of at most `characters` characters: a cut never
// splits a character (a byte that is not part of one counts as one).
std::string_view Utf8Prefix(std::string_view text, size_t characters);
// The number of characters of a UTF-8 text, counted as Utf8Prefix counts them.
size_t Utf8CharacterCount(std::string_view text);
