#include "core/SmartMsg.h"

#include <gtest/gtest.h>

namespace {

TEST(DictionaryTest, LookupGivesTheMissingTextFirst) {
    CDictionary named("peer", "(none)");
    EXPECT_EQ(named.GetName(), "peer");
    std::string value = "old";
    EXPECT_FALSE(named.Lookup("NAME", value));
    EXPECT_EQ(value, "(none)");
    named.SetAt("NAME", "World");
    named.SetAt("NAME", "Earth");
    EXPECT_TRUE(named.Lookup("NAME", value));
    EXPECT_EQ(value, "Earth");
    EXPECT_FALSE(named.Lookup("name", value)) << "keys are case-sensitive";
    EXPECT_TRUE(named.RemoveKey("NAME"));
    EXPECT_FALSE(named.RemoveKey("NAME"));

    CDictionary plain;
    EXPECT_EQ(plain.GetName(), "");
    EXPECT_EQ(plain.GetMissingValue(), "** Missing Value **");
}

TEST(DictionaryTest, ListHoldsEachDictionaryOnce) {
    CDictionary a;
    CDictionary b(nullptr, "missing in b");
    CDictionaries list;
    std::string value = "unchanged";
    EXPECT_FALSE(list.Lookup("K", value));
    EXPECT_EQ(value, "unchanged");

    EXPECT_TRUE(list.Add(&a));
    EXPECT_FALSE(list.Add(&a));
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_TRUE(list.Add(&b));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_FALSE(list.Lookup("K", value));
    EXPECT_EQ(value, "missing in b") << "the last dictionary asked gives the missing text";
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_FALSE(list.Remove(&a));
}

struct ExpandCase {
    const char* name;
    const char* templateText;
    const char* expected;
};

TEST(SmartMsgTest, ExpandsPlaceholders) {
    CDictionary first;
    first.SetAt("NAME", "World");
    first.SetAt("OPEN", "{.NAME.}");
    first.SetAt(" PAD", "padded key");
    CDictionary second;
    second.SetAt("NAME", "Second");
    second.SetAt("ONLY2", "from second");

    const ExpandCase cases[] = {
        {"plain", "Hello {.NAME.}!", "Hello World!"},
        {"missing", "Hello {.WHO.}!", "Hello ** Missing Value **!"},
        {"first dictionary wins", "{.NAME.}", "World"},
        {"later dictionary fills gaps", "{.ONLY2.}", "from second"},
        {"leading blanks ignored", "{.  NAME.}", "World"},
        {"trailing blanks are part of the key", "{.NAME .}", "** Missing Value **"},
        {"inserted text is not expanded", "x{.OPEN.}y", "x{.NAME.}y"},
        {"no placeholder", "just text", "just text"},
        {"adjacent", "{.NAME.}{.NAME.}", "WorldWorld"},
        {"unterminated", "a {.NAME.} b {.NAME", ""},
        {"lone closer", "a .} b", "a .} b"},
    };
    for (const ExpandCase& c : cases) {
        CSmartMsg message;
        message.Add(&first);
        message.Add(&second);
        message.SetTemplate(c.templateText);
        EXPECT_EQ(message.GetText(), c.expected) << c.name;
    }
}

TEST(SmartMsgTest, WithoutDictionariesPlaceholdersVanish) {
    CSmartMsg message;
    message.SetTemplate("a{.X.}b");
    EXPECT_EQ(message.GetText(), "ab");
    CSmartMsg empty;
    EXPECT_EQ(empty.GetText(), "");
}

TEST(SmartMsgTest, TextIsKeptUntilTemplateChangesOrIsCleared) {
    CDictionary values;
    values.SetAt("N", "1");
    CSmartMsg message;
    message.Add(&values);
    message.SetTemplate("n={.N.}");
    EXPECT_EQ(message.GetText(), "n=1");

    values.SetAt("N", "2");
    EXPECT_EQ(message.GetText(), "n=1");
    message.SetTemplate("n={.N.}");
    EXPECT_EQ(message.GetText(), "n=1") << "the same template keeps the text";
    message.ClearText();
    EXPECT_EQ(message.GetText(), "n=2");
    message.SetTemplate("N={.N.}");
    EXPECT_EQ(message.GetText(), "N=2");
}

TEST(SmartMsgTest, UnterminatedTemplateTriesAgainEveryTime) {
    CDictionary values;
    values.SetAt("N", "1");
    CSmartMsg message;
    message.Add(&values);
    message.SetTemplate("{.N.} {.N");
    EXPECT_EQ(message.GetText(), "");
    EXPECT_EQ(message.GetText(), "");
}

TEST(SmartMsgTest, HeaderValuesCannotAddHeaderLines) {
    CDictionary values;
    values.SetAt("DISPLAY", "Probe\r\nX-Injected: yes");
    values.SetAt("CALL-ID", "abc\n");
    values.SetAt("PAYLOAD", "<peerxml>\r\n  <status/>\r\n</peerxml>\r\n");
    CSmartMsg message;
    message.Add(&values);
    message.SetTemplate("OPTIONS sip:x SIP/2.0\r\n"
                        "From: \"{.DISPLAY.}\" <sip:x>\r\n"
                        "Call-ID: {.CALL-ID.}\r\n"
                        "\r\n"
                        "{.PAYLOAD.}");
    EXPECT_EQ(message.GetText(), "OPTIONS sip:x SIP/2.0\r\n"
                                 "From: \"Probe  X-Injected: yes\" <sip:x>\r\n"
                                 "Call-ID: abc \r\n"
                                 "\r\n"
                                 "<peerxml>\r\n  <status/>\r\n</peerxml>\r\n");
}

TEST(SmartMsgTest, TemplateWithoutBodyTreatsEveryValueAsHeader) {
    CDictionary values;
    values.SetAt("V", "a\nb");
    CSmartMsg message;
    message.Add(&values);
    message.SetTemplate("line {.V.}\n");
    EXPECT_EQ(message.GetText(), "line a b\n");
    message.SetTemplate("head\n\nbody {.V.}");
    EXPECT_EQ(message.GetText(), "head\n\nbody a\nb");
}

} // namespace
