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
    {"Nul", "a\0b"s, "a\0b"s, "ab", "a\0b"s, "a\0b"s},
    {"OtherControls", "\x01\x1b[31m\x7f", "\x01\x1b[31m\x7f", "[31m\x7f", "\x01\x1b[31m\x7f",
     "\x01\x1b[31m\x7f"},
    {"NotUtf8", "\xff\xfe\xc3(\x80", "\xff\xfe\xc3(\x80", "\xff\xfe\xc3(\x80", "\xff\xfe\xc3(\x80",
     "\xff\xfe\xc3(\x80"},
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
    // XML cannot carry a control byte at all, not even as a reference.
    const std::string xml = EscapeXmlAttribute(every);
    for (int byte = 0; byte < 0x20; ++byte)
        EXPECT_EQ(xml.find(static_cast<char>(byte)), std::string::npos) << byte;
}

} // namespace
