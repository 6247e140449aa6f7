#include "ui/model/ListRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Item {
    std::string name;
};

RowObject Object(const std::string& name) {
    return RowObject::Of(std::make_shared<Item>(Item{name}));
}

TEST(ListRowsTest, RowsGoOnTopOrAtTheBottomAndAreFoundByTheirObject) {
    CListRows rows(3);
    const RowObject a = Object("a");
    const RowObject b = Object("b");
    const RowObject c = Object("c");
    EXPECT_EQ(rows.AppendRow(a, "a"), 0);
    EXPECT_EQ(rows.AppendRow(b, "b"), 1);
    EXPECT_EQ(rows.InsertRow(0, c, "c"), 0);
    EXPECT_EQ(rows.FindRow(c.Key()), 0);
    EXPECT_EQ(rows.FindRow(a.Key()), 1);
    EXPECT_EQ(rows.FindRow(b.Key()), 2);
    EXPECT_EQ(rows.FindRow(nullptr), -1);
    EXPECT_EQ(rows.GetObject(2).As<Item>()->name, "b");
    EXPECT_EQ(rows.GetObject(7).Key(), nullptr);
}

TEST(ListRowsTest, TwoRowsWithTheSameTextAreStillTwoObjects) {
    CListRows rows(1);
    const RowObject first = Object("x");
    const RowObject second = Object("x");
    rows.AppendRow(first, "Connected");
    rows.AppendRow(second, "Connected");
    EXPECT_EQ(rows.FindRow(second.Key()), 1);
}

TEST(ListRowsTest, CellsChangeOnlyWhenTheirTextDoes) {
    CListRows rows(3);
    rows.AppendRow(Object("a"), "Connecting", 3);
    EXPECT_TRUE(rows.SetText(0, 2, "10.0.0.1"));
    EXPECT_FALSE(rows.SetText(0, 2, "10.0.0.1"));
    EXPECT_FALSE(rows.SetText(0, 3, "no such column"));
    EXPECT_FALSE(rows.SetText(1, 0, "no such row"));
    EXPECT_EQ(rows.GetText(0, 2), "10.0.0.1");
    EXPECT_EQ(rows.GetText(0, 9), "");
    EXPECT_EQ(rows.GetIcon(0), 3);
}

TEST(ListRowsTest, TheSelectionFollowsItsObject) {
    CListRows rows(1);
    const RowObject a = Object("a");
    rows.AppendRow(a, "a");
    EXPECT_TRUE(rows.Select(0));
    EXPECT_FALSE(rows.Select(0)); // already selected: nothing gained
    rows.InsertRow(0, Object("b"), "b");
    EXPECT_EQ(rows.GetSelectedRow(), 1);
    EXPECT_TRUE(rows.IsSelected(1));
    rows.DeleteRow(1);
    EXPECT_EQ(rows.GetSelectedRow(), -1);
}

TEST(ListRowsTest, RowsShareTheObjectAndLetGoOfItWhenRemoved) {
    CListRows rows(1);
    auto item = std::make_shared<Item>(Item{"a"});
    rows.AppendRow(RowObject::Of(item), "a");
    EXPECT_EQ(item.use_count(), 2);
    rows.DeleteAll();
    EXPECT_EQ(item.use_count(), 1);
    EXPECT_EQ(rows.GetCount(), 0);
}

} // namespace
