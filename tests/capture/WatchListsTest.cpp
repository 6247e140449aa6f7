#include "capture/WatchLists.h"

#include "core/Configuration.h"
#include "tests/capture/CaptureTestHelpers.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

namespace {

class WatchListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetWatchesFile((m_dir / "Watches.lst").string());
        Configuration.SetCallFiltersFile((m_dir / "CallFilters.lst").string());
    }
    void TearDown() override { Configuration.SetDefaults(); }

    static CStringList List(std::initializer_list<const char*> texts) {
        CStringList list;
        for (const char* text : texts)
            list.AddTail(text);
        return list;
    }

    testkit::TempDir m_dir;
};

// The file holds the operator's own watches: one a peer placed (it has an owner) is never
// written, so it cannot come back as the operator's.
TEST_F(WatchListsTest, WatchesSaveAndLoadAsASetOfKeys) {
    CWatchMap watches{{"bob", nullptr},
                      {"alice@example.com", nullptr},
                      {"", nullptr},
                      {"from-peer", std::make_shared<int>(1)}};
    ASSERT_EQ(SaveWatches(watches), 1);
    EXPECT_EQ(testkit::ReadFile(m_dir / "Watches.lst"), "\nalice@example.com\nbob\n");
    CWatchMap loaded{{"bob", std::make_shared<int>(2)}};
    ASSERT_EQ(LoadWatches(loaded), 1);
    ASSERT_EQ(loaded.size(), 3u);
    for (const auto& [key, value] : loaded) {
        EXPECT_TRUE(watches.count(key) && !watches.at(key)) << key;
        EXPECT_EQ(value, nullptr) << key; // the file's entry replaces the old value
    }
}

TEST_F(WatchListsTest, CallFiltersKeepOrderAndDuplicatesAndALastLineWithoutBreak) {
    testkit::WriteBytes(m_dir / "CallFilters.lst", "b\na\n\nb\nlast");
    CStringList filters = List({"first"});
    ASSERT_EQ(LoadCallFilters(filters), 1);
    EXPECT_EQ(filters, List({"first", "b", "a", "", "b", "last"}));
    ASSERT_EQ(SaveCallFilters(filters), 1);
    EXPECT_EQ(testkit::ReadFile(m_dir / "CallFilters.lst"), "first\nb\na\n\nb\nlast\n");
}

TEST_F(WatchListsTest, LongLinesArriveInPiecesOf1022) {
    testkit::WriteBytes(m_dir / "CallFilters.lst", std::string(1022 + 5, 'x') + "\n");
    CStringList filters;
    ASSERT_EQ(LoadCallFilters(filters), 1);
    EXPECT_EQ(filters, List({std::string(1022, 'x').c_str(), "xxxxx"}));
}

TEST_F(WatchListsTest, MissingOrUnwritableFilesLeaveTheListsAlone) {
    CStringList filters = List({"keep"});
    CWatchMap watches{{"keep", nullptr}};
    EXPECT_EQ(LoadCallFilters(filters), 0);
    EXPECT_EQ(LoadWatches(watches), 0);
    EXPECT_EQ(filters.GetCount(), 1u);
    EXPECT_EQ(watches.size(), 1u);
    Configuration.SetWatchesFile((m_dir / "missing" / "w.lst").string());
    Configuration.SetCallFiltersFile((m_dir / "missing" / "c.lst").string());
    EXPECT_EQ(SaveWatches(watches), 0);
    EXPECT_EQ(SaveCallFilters(filters), 0);
}

TEST_F(WatchListsTest, MatchingFollowsThePatternAndCaseOptions) {
    struct Case {
        bool pattern;
        bool caseSensitive;
        CStringList filters;
        CStringList names;
        bool matches;
    } cases[] = {
        {false, false, List({"Alice"}), List({"ALICE"}), true},
        {false, false, List({"Alice"}), List({"alice smith"}), false},
        {true, false, List({"Alice"}), List({"alice smith"}), true},
        {true, true, List({"Alice"}), List({"alice smith"}), false},
        {false, true, List({"Alice"}), List({"Alice"}), true},
        {true, false, List({""}), List({"anyone"}), true},
        {true, false, List({""}), List({}), false},
        {false, false, List({""}), List({"anyone"}), false},
        {false, false, List({""}), List({""}), true},
        {true, false, List({}), List({"bob"}), false},
        {true, false, List({"zed", "6001"}), List({"bob", "sip:6001@pbx"}), true},
    };
    int row = 0;
    for (const Case& c : cases) {
        Configuration.SetPatternMatchCallFilters(c.pattern);
        Configuration.SetCaseSensitiveCallFilterSearches(c.caseSensitive);
        EXPECT_EQ(MatchesCallFilter(c.filters, c.names), c.matches) << "row " << row;
        ++row;
    }
}

} // namespace
