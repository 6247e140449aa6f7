#include "capture/TranslationTable.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(TranslationTableTest, EachTypeTranslatesItsDirectionOnly) {
    CTranslationTable table;
    EXPECT_EQ(table.Translate("10.1.1.5", 1), "10.1.1.5"); // an empty table changes nothing
    table.Set("10.1.1.1", "198.51.100.1", CTranslationTable::TRANSLATE_ALL);
    table.Set("10.1.1.2", "198.51.100.2", CTranslationTable::TRANSLATE_SOURCE);
    table.Set("10.1.1.3", "198.51.100.3", CTranslationTable::TRANSLATE_DESTINATION);
    table.Set("10.1.1.4", "198.51.100.4", 0);
    EXPECT_EQ(table.Set("10.1.1.5", "198.51.100.5", 999), 5);
    const struct {
        const char* address;
        const char* asSource;
        const char* asDestination;
    } cases[] = {
        {"10.1.1.1", "198.51.100.1", "198.51.100.1"}, {"10.1.1.2", "198.51.100.2", "10.1.1.2"},
        {"10.1.1.3", "10.1.1.3", "198.51.100.3"},     {"10.1.1.4", "10.1.1.4", "10.1.1.4"},
        {"10.1.1.5", "10.1.1.5", "10.1.1.5"},         {"10.1.1.9", "10.1.1.9", "10.1.1.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(table.Translate(c.address, 1), c.asSource);
        EXPECT_EQ(table.Translate(c.address, 0), c.asDestination);
    }
    // The same address again keeps one entry, the second.
    EXPECT_EQ(table.Set("10.1.1.1", "198.51.100.11", CTranslationTable::TRANSLATE_ALL), 5);
    EXPECT_EQ(table.Translate("10.1.1.1", 0), "198.51.100.11");

    CTranslationTable copy;
    copy.Set("10.9.9.9", "198.51.100.9", CTranslationTable::TRANSLATE_ALL);
    copy.CopyFrom(table).CopyFrom(copy);
    EXPECT_EQ(copy.Translate("10.1.1.2", 1), "198.51.100.2");
    EXPECT_EQ(copy.Translate("10.9.9.9", 1), "198.51.100.9");
    copy.RemoveAll();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.Translate("10.1.1.2", 1), "10.1.1.2");
}

TEST(TranslationTableTest, TheXmlFormIsTheTranslationsElement) {
    CTranslationTable table;
    EXPECT_EQ(table.ToXml("    "), "");
    table.Set("10.1.1.5", "192.0.2.7", 1);
    EXPECT_EQ(table.ToXml("    "),
              "    <translations>\r\n"
              "        <map from=\"10.1.1.5\" to=\"192.0.2.7\" type=\"1\" />\r\n"
              "    </translations>\r\n");
    // A text that came from a peer stays a value: it never becomes markup.
    table.RemoveAll();
    table.Set("a\"<b", "c&d", 2);
    EXPECT_EQ(table.ToXml(""), "<translations>\r\n"
                               "    <map from=\"a&quot;&lt;b\" to=\"c&amp;d\" type=\"2\" />\r\n"
                               "</translations>\r\n");
}

TEST(TranslationTableTest, AFileLoadsItsMapsOrIsRefusedWhole) {
    testkit::TempDir dir;
    const struct {
        const char* name;
        const char* text; // nullptr: no file
        bool loads;
        const char* translated; // what 10.0.0.1 shows as a source afterwards
    } cases[] = {
        {"no file", nullptr, false, "10.0.0.1"},
        {"two maps over lines",
         "<translations>\r\n  <map from=\"10.0.0.1\" to=\"198.51.100.1\" type=\"2\" />\r\n"
         "  <map from=\"10.0.0.2\" to=\"198.51.100.2\" type=\"x\" />\r\n  <other />\r\n"
         "</translations>\r\n",
         true, "198.51.100.1"},
        {"not well formed", "<translations><map from=\"10.0.0.1\" to=\"1.2.3.4\" type=\"1\">",
         false, "10.0.0.1"},
        {"no entry", "<translations></translations>", false, "10.0.0.1"},
        {"another element", "<configuration/>", false, "10.0.0.1"},
        {"binary", "\x01\x02\xff", false, "10.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "Translations.xml").string();
        std::remove(path.c_str());
        if (c.text != nullptr)
            std::ofstream(path, std::ios::binary) << c.text;
        CTranslationTable table;
        EXPECT_EQ(table.Load(path), c.loads);
        EXPECT_EQ(table.Translate("10.0.0.1", 1), c.translated);
        // A type that is not a number reads 0: its mapping applies nowhere.
        EXPECT_EQ(table.Translate("10.0.0.2", 1), "10.0.0.2");
    }
}

} // namespace
