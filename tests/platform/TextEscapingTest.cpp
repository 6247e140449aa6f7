#include "platform/TextEscaping.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::string_literals::operator""s;

// One hostile text and what each output makes of it.
struct EscapeCase {
    const char* name;
    std::string text;
    std::string html;
    std::string xml;
    std::string tsv;
    std::string log;
};

const EscapeCase kCases[] = {
    {"Plain", "Alice Smith", "Alice Smith", "Alice Smith", "Alice Smith", "Alice Smith"},
    {"Empty", "", "", "", "", ""},
    {"Markup", "<b a=\"1\" c='2'>&</b>", "&lt;b a=&quot;1&quot; c=&#39;2&#39;&gt;&amp;&lt;/b&gt;",
     "&lt;b a=&quot;1&quot; c='2'>&amp;&lt;/b>", "<b a=\"1\" c='2'>&</b>",
     "<b a=\"1\" c='2'>&</b>"},
    {"AttributeBreakOut", "x\" /><alarm text=\"forged", "x&quot; /&gt;&lt;alarm text=&quot;forged",
     "x&quot; />&lt;alarm text=&quot;forged", "x\" /><alarm text=\"forged",
     "x\" /><alarm text=\"forged"},
    {"LineBreaks", "one\r\ntwo\nthree\rfour", "one  two three four",
     "one&#13;&#10;two&#10;three&#13;four", "one  two three four", "one  two three four"},
    {"Tab", "a\tb", "a\tb", "a&#9;b", "a b", "a\tb"},
    {"Nul", "a\0b"s, "a&#65533;b", "ab", "a\\x00b", "a\\x00b"},
    // A terminal's colour sequence and DEL: shown, never passed on.
    {"OtherControls", "\x01\x1b[31m\x7f", "&#65533;&#65533;[31m&#65533;", "[31m\x7f",
     "\\x01\\x1B[31m\\x7F", "\\x01\\x1B[31m\\x7F"},
    // Bytes of no UTF-8 character: the replacement character in a (UTF-8) report, the byte's
    // value in the log; the windows-1252 page and the ISO-8859-1 document take them as they are.
    {"NotUtf8", "\xff\xfe\xc3(\x80", "\xff\xfe\xc3(\x80", "\xff\xfe\xc3(\x80",
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd(\xef\xbf\xbd", "\\xFF\\xFE\\xC3(\\x80"},
    // A character cut short at the end of the text, and an overlong '/'.
    {"CutCharacter", "ab\xe2\x82", "ab\xe2\x82", "ab\xe2\x82", "ab\xef\xbf\xbd\xef\xbf\xbd",
     "ab\\xE2\\x82"},
    {"Overlong", "\xc0\xaf", "\xc0\xaf", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", "\\xC0\\xAF"},
    // A forged log entry after a line break stays on the line of the text it came with.
    {"ForgedLogLine", "x\r\n12/28/2026 04:00:00:000 [Error  ] --> forged",
     "x  12/28/2026 04:00:00:000 [Error  ] --&gt; forged",
     "x&#13;&#10;12/28/2026 04:00:00:000 [Error  ] --> forged",
     "x  12/28/2026 04:00:00:000 [Error  ] --> forged",
     "x  12/28/2026 04:00:00:000 [Error  ] --> forged"},
    {"Utf8", "J\xc3\xbcrgen \xe2\x82\xac", "J\xc3\xbcrgen \xe2\x82\xac",
     "J\xc3\xbcrgen \xe2\x82\xac", "J\xc3\xbcrgen \xe2\x82\xac", "J\xc3\xbcrgen \xe2\x82\xac"},
    {"EntityAlready", "&amp;&#9;", "&amp;amp;&amp;#9;", "&amp;amp;&amp;#9;", "&amp;&#9;",
     "&amp;&#9;"},
};

class TextEscapingTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TextEscapingTest, EachOutputKeepsItsSyntax) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(EscapeHtmlText(c.text), c.html);
    EXPECT_EQ(EscapeXmlAttribute(c.text), c.xml);
    EXPECT_EQ(EscapeTsvCell(c.text), c.tsv);
    EXPECT_EQ(EscapeLogText(c.text), c.log);
}

INSTANTIATE_TEST_SUITE_P(HostileTexts, TextEscapingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) {
                             return std::string(info.param.name);
                         });

// Whatever the text, what each escaper writes holds none of the bytes that would end the value
// in its output: a quote or an opening bracket in markup, a TAB or a line break in a cell, a
// line break in a log line.
TEST(TextEscaping, NoByteEndsTheValue) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every.push_back(static_cast<char>(byte));
    EXPECT_EQ(EscapeHtmlText(every).find_first_of("<>\"'\r\n"), std::string::npos);
    EXPECT_EQ(EscapeXmlAttribute(every).find_first_of("<\"\t\r\n"), std::string::npos);
    EXPECT_EQ(EscapeTsvCell(every).find_first_of("\t\r\n"), std::string::npos);
    EXPECT_EQ(EscapeLogText(every).find_first_of("\r\n"), std::string::npos);
    // XML cannot carry a control byte at all, not even as a reference; a report and the log
    // carry none but the log's TAB, and a report is UTF-8 whatever the bytes were.
    const std::string xml = EscapeXmlAttribute(every);
    const std::string html = EscapeHtmlText(every);
    const std::string tsv = EscapeTsvCell(every);
    const std::string log = EscapeLogText(every);
    for (int byte = 0; byte < 0x20; ++byte) {
        EXPECT_EQ(xml.find(static_cast<char>(byte)), std::string::npos) << byte;
        EXPECT_EQ(tsv.find(static_cast<char>(byte)), std::string::npos) << byte;
        if (byte != '\t') {
            EXPECT_EQ(html.find(static_cast<char>(byte)), std::string::npos) << byte;
            EXPECT_EQ(log.find(static_cast<char>(byte)), std::string::npos) << byte;
        }
    }
    EXPECT_EQ(tsv.find('\x7f'), std::string::npos);
    EXPECT_EQ(log.find('\x7f'), std::string::npos);
    EXPECT_TRUE(IsUtf8Text(tsv));
    EXPECT_TRUE(IsUtf8Text(log));
    // A second pass changes nothing.
    EXPECT_EQ(EscapeTsvCell(tsv), tsv);
    EXPECT_EQ(EscapeLogText(log), log);
}

// A log text of several lines keeps its line breaks (LF, CR LF); a CR elsewhere and the other
// control bytes are escaped as on one line.
TEST(TextEscaping, LogLinesKeepTheirBreaks) {
    EXPECT_EQ(EscapeLogLines(""), "");
    EXPECT_EQ(EscapeLogLines("a\r\nb\nc\n"), "a\r\nb\nc\n");
    EXPECT_EQ(EscapeLogLines("\n\nx"), "\n\nx");
    EXPECT_EQ(EscapeLogLines("a\rb\x1b\t\xff\n"), "a\\x0Db\\x1B\t\\xFF\n");
}

// Cuts by characters: a cut never splits a UTF-8 character, and a byte of none counts as one.
TEST(TextEscaping, Utf8CutsKeepWholeCharacters) {
    struct Cut {
        std::string text;
        size_t characters;
        std::string prefix;
        size_t count; // of the whole text
    };
    const Cut cuts[] = {
        {"abc", 2, "ab", 3},
        {"", 3, "", 0},
        {"J\xc3\xbcrgen", 2, "J\xc3\xbc", 6},
        {"\xe2\x82\xac\xe2\x82\xac", 1, "\xe2\x82\xac", 2},
        {"\xf0\x9f\x98\x80x", 1, "\xf0\x9f\x98\x80", 2},
        {std::string("\xff") + "ab", 2, std::string("\xff") + "a", 3},
        {"ab\xe2\x82", 3, "ab\xe2", 4},
        {"short", 10, "short", 5},
    };
    for (const Cut& cut : cuts) {
        EXPECT_EQ(Utf8Prefix(cut.text, cut.characters), cut.prefix) << cut.text;
        EXPECT_EQ(Utf8CharacterCount(cut.text), cut.count) << cut.text;
    }
    EXPECT_TRUE(IsUtf8Text("J\xc3\xbcrgen \xe2\x82\xac"));
    EXPECT_FALSE(IsUtf8Text("\xed\xa0\x80"));     // a surrogate
    EXPECT_FALSE(IsUtf8Text("\xf4\x90\x80\x80")); // above U+10FFFF
}

} // namespace
