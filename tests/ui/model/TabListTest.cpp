#include "ui/model/TabList.h"
#include "calls/SipCall.h"
#include "ui/model/ListCommands.h"
#include "ui/model/MainLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Item {
    std::string name;
};

struct Posted {
    int listId;
    const void* object;
};

class TabListTest : public testing::Test {
protected:
    CTabList& List(int listId) {
        m_lists.Create(listId);
        return *m_lists.Find(listId);
    }

    RowObject Add(CTabList& list, const std::vector<std::string>& cells) {
        RowObject object = RowObject::Of(std::make_shared<Item>(Item{cells[0]}));
        const int row = list.Rows().AppendRow(object, cells[0]);
        for (size_t column = 1; column < cells.size(); ++column)
            list.Rows().SetText(row, static_cast<int>(column), cells[column]);
        return object;
    }

    std::vector<Posted> m_posted;
    CMainLists m_lists{[this](int listId, const RowObject& object) {
        m_posted.push_back({listId, object.Key()});
    }};
};

TEST_F(TabListTest, ARowThatGainsTheSelectionPostsOnceAndLosingItPostsNothing) {
    CTabList& list = List(kActiveCallList);
    const RowObject first = Add(list, {"Connected"});
    const RowObject second = Add(list, {"Ringing"});
    list.OnRowSelected(0);
    list.OnRowSelected(0);
    list.OnRowSelected(1);
    list.OnRowSelected(-1);
    ASSERT_EQ(m_posted.size(), 2u);
    EXPECT_EQ(m_posted[0].listId, kActiveCallList);
    EXPECT_EQ(m_posted[0].object, first.Key());
    EXPECT_EQ(m_posted[1].object, second.Key());
}

TEST_F(TabListTest, SearchMatchesTheWholeLabelOrAPartOfAnotherColumn) {
    CTabList& list = List(kActiveCallList);
    Add(list, {"abcd", "", "", "xABCx"});
    Add(list, {"ABC", "", "", "xabcx"});
    struct Case {
        int column;
        const char* text;
        int row;
    };
    const Case cases[] = {
        {0, "abc", 1},  // whole label, case ignored; "abcd" is no match
        {0, "ab", -1},  // a part of a label is no match
        {3, "abc", 1},  // a part of the text, case kept
        {3, "ABC", 0},  //
        {3, "zzz", -1}, //
        {9, "", 0},     // an empty text is part of every cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(list.FindSearchMatch(c.column, c.text), c.row);
    }
}

TEST_F(TabListTest, AFoundRowIsSelectedAndPostedAMissChangesNothing) {
    CTabList& list = List(kErrorList);
    Add(list, {"Error", "SIP", "486"});
    const RowObject second = Add(list, {"Error", "SIP", "503"});
    list.OnRowSelected(0);
    m_posted.clear();

    EXPECT_FALSE(list.Search(2, "404"));
    EXPECT_EQ(list.Rows().GetSelectedRow(), 0);
    EXPECT_TRUE(m_posted.empty());

    EXPECT_TRUE(list.Search(2, "503"));
    EXPECT_EQ(list.Rows().GetSelectedRow(), 1);
    ASSERT_EQ(m_posted.size(), 1u);
    EXPECT_EQ(m_posted[0].object, second.Key());
}

struct MenuCase {
    int listId;
    bool rows;
    bool selected;
    int resource;    // 0: no menu
    bool deleteCall; // enabled
    bool recordCall; // enabled
};

TEST_F(TabListTest, RightClickMenusAndTheirEnableRules) {
    const MenuCase cases[] = {
        {kActiveCallList, false, false, 0, false, false},
        {kActiveCallList, true, false, 154, false, true},
        {kActiveCallList, true, true, 154, true, true},
        {kWatchList, true, true, 154, true, true},
        {kRecentCallList, true, true, 154, true, false},
        {kErrorList, true, false, 154, false, false},
        {kRegistrationList, true, true, 0, false, false},
        {kAlertList, true, true, 0, false, false},
        {kAlarmList, true, true, 0, false, false},
        {kEndpointList, true, true, 0, false, false},
        {kRemoteCallList, true, true, 0, false, false},
        {kOtherAudioList, true, false, 156, false, false},
        {kOtherVideoList, false, false, 0, false, false},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.listId);
        CTabList& list = List(c.listId);
        list.Rows().DeleteAll();
        if (c.rows)
            Add(list, {"row"});
        if (c.selected)
            list.OnRowSelected(0);
        const auto menu = list.GetContextMenu();
        if (c.resource == 0) {
            EXPECT_FALSE(menu.has_value());
            continue;
        }
        ASSERT_TRUE(menu.has_value());
        EXPECT_EQ(menu->resource, c.resource);
        for (const MenuItem& item : menu->items) {
            if (item.command == kCmdDeleteCall)
                EXPECT_EQ(item.enabled, c.deleteCall);
            else if (item.command == kCmdRecordCall)
                EXPECT_EQ(item.enabled, c.recordCall);
            else
                EXPECT_TRUE(item.enabled) << item.text;
        }
    }
}

TEST_F(TabListTest, TheCallMenuHasItsItemsInOrder) {
    CTabList& list = List(kActiveCallList);
    Add(list, {"Connected"});
    const auto menu = list.GetContextMenu();
    ASSERT_TRUE(menu.has_value());
    std::vector<std::string> texts;
    for (const MenuItem& item : menu->items)
        texts.emplace_back(item.command ? item.text : "-");
    EXPECT_EQ(texts, (std::vector<std::string>{"&Trace Call", "&Capture Call", "&Record Call", "-",
                                               "&Delete Call", "-", "&Clear List"}));
}

TEST_F(TabListTest, DeleteAndClearTakeRowsOffButLeaveTheObjectsAlive) {
    CTabList& list = List(kRecentCallList);
    auto kept = std::make_shared<Item>(Item{"kept"});
    list.Rows().AppendRow(RowObject::Of(kept), "Completed");
    Add(list, {"Completed"});
    Add(list, {"Completed"});
    list.OnCommand(kCmdDeleteCall); // nothing selected: nothing removed
    EXPECT_EQ(list.Rows().GetCount(), 3);
    list.OnRowSelected(0);
    list.OnCommand(kCmdDeleteCall);
    EXPECT_EQ(list.Rows().GetCount(), 2);
    EXPECT_EQ(list.Rows().FindRow(kept.get()), -1);
    EXPECT_EQ(kept->name, "kept");
    list.OnCommand(kCmdClearList);
    EXPECT_EQ(list.Rows().GetCount(), 0);
}

TEST_F(TabListTest, ObjectCommandsGoToTheRunnerWithTheSelectedObject) {
    CTabList& list = List(kActiveCallList);
    const RowObject call = Add(list, {"Connected"});
    std::vector<int> commands;
    list.SetCommandRunner([&](int listId, int command, const RowObject& object) {
        EXPECT_EQ(listId, kActiveCallList);
        EXPECT_EQ(object.Key(), call.Key());
        commands.push_back(command);
    });
    list.OnCommand(kCmdCaptureCall); // no selection: nothing runs
    list.OnRowSelected(0);
    list.OnCommand(kCmdCaptureCall);
    list.OnCommand(kCmdTraceCall);
    EXPECT_EQ(commands, (std::vector<int>{kCmdCaptureCall, kCmdTraceCall}));
}

TEST_F(TabListTest, ASecondCreationIsANoOp) {
    EXPECT_TRUE(m_lists.Create(kActiveCallList));
    CTabList* first = m_lists.Find(kActiveCallList);
    Add(*first, {"Connected"});
    EXPECT_FALSE(m_lists.Create(kActiveCallList));
    EXPECT_EQ(m_lists.Find(kActiveCallList), first);
    EXPECT_EQ(first->Rows().GetCount(), 1);
    EXPECT_FALSE(m_lists.Create(1900));
    m_lists.CreateAll();
    EXPECT_EQ(m_lists.All().size(), 15u);
    EXPECT_EQ(m_lists.All().front()->GetId(), kActiveCallList);
}

} // namespace

namespace {

TEST(ListCommandsTest, TraceIsRequestedFromACallStillGoing) {
    auto call = std::make_shared<CSipCall>();
    call->SetState(STATE_CONNECTED);
    EXPECT_TRUE(RunListCommand(kActiveCallList, kCmdTraceCall, RowObject::Of<CVoIPCall>(call)));
    EXPECT_TRUE(call->IsTraceRequested());
    // A capture of a call without frames writes nothing.
    EXPECT_FALSE(RunListCommand(kActiveCallList, kCmdCaptureCall, RowObject::Of<CVoIPCall>(call)));
    // Another kind of object is left alone.
    EXPECT_FALSE(
        RunListCommand(kAlertList, kCmdTraceCall, RowObject::Of(std::make_shared<Item>())));
}

} // namespace
