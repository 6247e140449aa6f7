#include "core/StringList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> Entries(const CStringList& list) {
    return {list.begin(), list.end()};
}

TEST(StringListTest, AdapterTextDropsBlanksRepeatsAndNumbers) {
    const struct {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {" a ,b,a,12", {"a", "b"}},
        {"", {}},
        {",,,", {}},
        {"eth0", {"eth0"}},
        {"eth0, 1.5 ,.,wlan0 ,eth0", {"eth0", "wlan0"}},
        {"1.2.3", {"1.2.3"}}, // two dots: not a number
        {"\tenp3s0\t,lo", {"enp3s0", "lo"}},
    };
    for (const auto& c : cases) {
        CStringList list;
        list.AddTail("stale");
        ParseAdapterList(list, c.text);
        EXPECT_EQ(Entries(list), c.expected) << c.text;
    }
}

TEST(StringListTest, JoinStringListAppendsWithCommasBetween) {
    CStringList list;
    ParseAdapterList(list, " a ,b,a,12");
    std::string text = "x:";
    EXPECT_EQ(JoinStringList(list, text), "x:a,b");
    CStringList empty;
    std::string none;
    EXPECT_EQ(JoinStringList(empty, none), "");
}

TEST(StringListTest, SplitCommaListKeepsPiecesAsTheyAre) {
    const struct {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"1.2.3.4,,5.6.7.8,", {"1.2.3.4", "", "5.6.7.8"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {",a", {"", "a"}},
        {" a , b", {" a ", " b"}},
        {"", {}},
        {",", {""}},
    };
    for (const auto& c : cases) {
        CStringList list;
        list.AddTail("stale");
        EXPECT_EQ(SplitCommaList(list, c.text), !c.expected.empty()) << c.text;
        EXPECT_EQ(Entries(list), c.expected) << c.text;
    }
}

TEST(StringListTest, JoinCommaListWritesBackWithoutTheTrailingComma) {
    CStringList list;
    SplitCommaList(list, "1.2.3.4,,5.6.7.8,");
    EXPECT_EQ(JoinCommaList(list), "1.2.3.4,,5.6.7.8");
    SplitCommaList(list, ",a");
    EXPECT_EQ(JoinCommaList(list), "a"); // an empty first entry leaves no leading comma
}

TEST(StringListTest, JoinCommaListLeavesOutEntriesThatDoNotFitWhole) {
    CStringList list;
    list.AddTail("1111");
    list.AddTail("2222");
    list.AddTail("3");
    EXPECT_EQ(JoinCommaList(list, 10), "1111,2222"); // 9 characters and the end mark
    EXPECT_EQ(JoinCommaList(list, 9), "1111");
}

TEST(StringListTest, RemoveFirstTakesOneEntry) {
    CStringList list;
    list.AddTail("a");
    list.AddTail("b");
    list.AddTail("a");
    EXPECT_TRUE(list.RemoveFirst("a"));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(list.RemoveFirst("c"));
}

} // namespace
