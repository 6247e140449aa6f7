#pragma once

#include <string>
#include <string_view>

// The escapers of the program's text outputs, one for each, named for the output whose syntax
// it keeps: a text from the wire (a display name, a Call-ID, a user agent) goes through the one of
// the output it lands in, so that it shows as written and can neither end its cell, attribute or
// line nor add markup. Values put into SQL are never escaped: they are bound.
//
// Each works byte by byte and lets every byte it does not name through as it stands, bytes above
// 0x7F (UTF-8 or not) included.

// Text in an HTML page (report cells): '&', '<', '>', '"' and '\'' become "&amp;", "&lt;", "&gt;",
// "&quot;" and "&#39;"; CR and LF become blanks, so that a value stays on its row's line.
std::string EscapeHtmlText(std::string_view text);

// The value of a double-quoted XML attribute (peer documents, alert elements): '&', '<' and '"'
// become "&amp;", "&lt;" and "&quot;"; TAB, LF and CR become "&#9;", "&#10;" and "&#13;", which a
// reader's attribute normalisation keeps; the other control bytes below 0x20, which XML cannot
// carry even as references, are left out (the markup reader drops them too, so a value read back
// is the value written). '>', '\'' and DEL stand.
std::string EscapeXmlAttribute(std::string_view text);

// A cell of a tab-separated line, and a column of a fixed-width text line: TAB, CR and LF become
// blanks, so that the value stays within its column and its line.
std::string EscapeTsvCell(std::string_view text);

// Text in a log line: CR and LF become blanks, so that one entry stays one line.
std::string EscapeLogText(std::string_view text);
