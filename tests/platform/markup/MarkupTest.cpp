#include "platform/markup/Markup.h"

#include <gtest/gtest.h>

#include <string>

TEST(MarkupTest, WalksLevelsInDocumentOrder) {
    CMarkup xml;
    ASSERT_TRUE(xml.SetDoc(
        "<?xml version=\"1.0\" ?>\r\n<root a=\"1\">\r\n  <one x=\"&lt;&amp;&quot;\" />\r\n"
        "  <two><inner/></two>\r\n</root>\r\n"));
    EXPECT_EQ(xml.GetDocLineCount(), 5);
    ASSERT_TRUE(xml.FindElem());
    EXPECT_EQ(xml.GetTagName(), "root");
    EXPECT_EQ(xml.GetLineNumber(), 2);
    EXPECT_EQ(xml.GetAttrib("a"), "1");
    EXPECT_EQ(xml.GetAttrib("missing"), "");
    ASSERT_TRUE(xml.IntoElem());
    ASSERT_TRUE(xml.FindElem());
    EXPECT_EQ(xml.GetTagName(), "one");
    EXPECT_EQ(xml.GetLineNumber(), 3);
    EXPECT_EQ(xml.GetAttrib("x"), "<&\"");
    ASSERT_TRUE(xml.FindElem());
    EXPECT_EQ(xml.GetTagName(), "two");
    ASSERT_TRUE(xml.IntoElem());
    ASSERT_TRUE(xml.FindElem("inner"));
    EXPECT_FALSE(xml.FindElem());
    ASSERT_TRUE(xml.OutOfElem());
    EXPECT_EQ(xml.GetTagName(), "two");
    EXPECT_FALSE(xml.FindElem());
    ASSERT_TRUE(xml.OutOfElem());
    EXPECT_EQ(xml.GetTagName(), "root");
    EXPECT_FALSE(xml.OutOfElem());
}

TEST(MarkupTest, RefusesWhatIsNotWellFormed) {
    const char* cases[] = {"", "no markup", "<a><b></a>", "<a x=\"1>", "<a/><!-- open"};
    for (const char* text : cases) {
        CMarkup xml;
        EXPECT_FALSE(xml.SetDoc(text)) << text;
        EXPECT_FALSE(xml.IsWellFormed());
        EXPECT_FALSE(xml.FindElem());
    }
}

TEST(MarkupTest, LoadsNoExternalEntityAndKeepsUnknownAmpersands) {
    CMarkup xml;
    ASSERT_TRUE(xml.SetDoc("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                           "<r v=\"&x; &unknown a&amp;b\"/>"));
    ASSERT_TRUE(xml.FindElem("r"));
    EXPECT_EQ(xml.GetAttrib("v"), "&x; &unknown a&b");
}

TEST(MarkupTest, KeepsBytesOfAttributesAsWritten) {
    CMarkup xml;
    const std::string latin1 = "<r v=\"caf\xe9 &#10;x\"/>";
    ASSERT_TRUE(xml.SetDoc(latin1));
    ASSERT_TRUE(xml.FindElem());
    EXPECT_EQ(xml.GetAttrib("v"), "caf\xe9 \nx");
}

TEST(MarkupTest, RefusesAnOversizedText) {
    std::string text = "<r>" + std::string(CMarkup::kMaxDocumentSize, ' ') + "</r>";
    CMarkup xml;
    EXPECT_FALSE(xml.SetDoc(text));
}

TEST(MarkupTest, DropsControlCharactersXmlCannotCarry) {
    // A peer writing raw control bytes, or references to them, gives values without them: what
    // is read can be written back and read again to the same value.
    CMarkup xml;
    ASSERT_TRUE(xml.SetDoc("<a id=\"\x0c\x0cp1\x1a\" end=\"&#1;\" keep=\"x&#9;y\" />"));
    ASSERT_TRUE(xml.FindElem());
    EXPECT_EQ(xml.GetAttrib("id"), "p1");
    EXPECT_EQ(xml.GetAttrib("end"), "");
    EXPECT_EQ(xml.GetAttrib("keep"), "x\ty");
}
