#include "ui/model/ListColumns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Captions(int listId) {
    std::vector<std::string> captions;
    for (const ListColumn& column : FindListSpec(listId)->columns)
        captions.emplace_back(column.caption);
    return captions;
}

TEST(ListColumnsTest, ActiveCallsShowsItsFourteenHeadersInOrder) {
    const std::vector<std::string> expected{"Status",
                                            "Protocol",
                                            "Started",
                                            "Duration",
                                            "Terminator",
                                            "Source Address",
                                            "Source ID/E.164",
                                            "Source Name/H.323 ID",
                                            "Destination Address",
                                            "Destination ID/E.164",
                                            "Destination Name/H.323 ID",
                                            "Call ID",
                                            "Registered With",
                                            "Conference ID"};
    EXPECT_EQ(Captions(kActiveCallList), expected);
    EXPECT_EQ(Captions(kRecentCallList), expected);
}

struct ListShape {
    int listId;
    size_t columns;
    ListClass listClass;
    ListIcons icons;
    const char* lastCaption;
};

TEST(ListColumnsTest, EveryListHasItsClassIconsAndColumns) {
    const ListShape shapes[] = {
        {kActiveCallList, 14, ListClass::Call, ListIcons::Status, "Conference ID"},
        {kRecentCallList, 14, ListClass::RecentCalls, ListIcons::Status, "Conference ID"},
        {kRegistrationList, 9, ListClass::Registration, ListIcons::Status, "Remaining"},
        {kErrorList, 15, ListClass::Error, ListIcons::Status, "Conference ID"},
        {kWatchList, 16, ListClass::Watch, ListIcons::Status, "Conference ID"},
        {kAlertList, 9, ListClass::Tab, ListIcons::None, "Call/Conference ID"},
        {kAlarmList, 9, ListClass::Tab, ListIcons::None, "Call/Conference ID"},
        {kEndpointList, 13, ListClass::Tab, ListIcons::Endpoint, "Bandwidth Used (KB)"},
        {kOtherAudioList, 11, ListClass::Rogue, ListIcons::None, "Capturing"},
        {kOtherVideoList, 11, ListClass::Rogue, ListIcons::None, "Capturing"},
        {kRemoteCallList, 13, ListClass::Tab, ListIcons::Status, "Destination Name/H.323 ID"},
        {kRemoteErrorList, 15, ListClass::Tab, ListIcons::Status, "Destination Name/H.323 ID"},
        {kRemoteWatchList, 13, ListClass::Tab, ListIcons::Status, "Destination Name/H.323 ID"},
        {kRemoteAlertList, 9, ListClass::Tab, ListIcons::None, "Call/Conference ID"},
        {kRemoteAlarmList, 9, ListClass::Tab, ListIcons::None, "Call/Conference ID"},
    };
    for (const ListShape& shape : shapes) {
        SCOPED_TRACE(shape.listId);
        const ListSpec* spec = FindListSpec(shape.listId);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->columns.size(), shape.columns);
        EXPECT_EQ(spec->listClass, shape.listClass);
        EXPECT_EQ(spec->icons, shape.icons);
        EXPECT_EQ(spec->columns.back().caption, shape.lastCaption);
    }
}

TEST(ListColumnsTest, ListsComeInTheOrderOfCreation) {
    std::vector<int> ids;
    for (const ListSpec& spec : MainListSpecs())
        ids.push_back(spec.id);
    EXPECT_EQ(ids, (std::vector<int>{1101, 1301, 1201, 1302, 1401, 1411, 1501, 1601, 1701, 1801,
                                     1901, 1903, 1902, 1904, 1906}));
    EXPECT_EQ(FindListSpec(1900), nullptr);
}

TEST(ListColumnsTest, OtherAudioHasTwoDistinctPortColumns) {
    const ListSpec& spec = *FindListSpec(kOtherAudioList);
    EXPECT_EQ(spec.columns[1].caption, "Port");
    EXPECT_EQ(spec.columns[3].caption, "Port");
    EXPECT_EQ(spec.columns[1].align, ColumnAlign::Right);
    EXPECT_EQ(spec.columns[2].caption, "Dest. Address");
    EXPECT_EQ(FindColumn(spec, "Port"), 1);
}

TEST(ListColumnsTest, WidthsAndAlignmentsFollowTheTables) {
    const ListSpec& calls = *FindListSpec(kActiveCallList);
    EXPECT_EQ(calls.columns[2].width, 165);
    EXPECT_EQ(calls.columns[11].width, 250);
    const ListSpec& registrations = *FindListSpec(kRegistrationList);
    EXPECT_EQ(registrations.columns[4].align, ColumnAlign::Left);
    EXPECT_EQ(registrations.columns[5].align, ColumnAlign::Right);
    const ListSpec& alerts = *FindListSpec(kAlertList);
    EXPECT_EQ(alerts.columns[0].align, ColumnAlign::Right);
    EXPECT_EQ(alerts.columns[1].width, 345);
}

TEST(ListColumnsTest, ColumnsAreFoundByCaptionWhereverTheyStand) {
    EXPECT_EQ(FindColumn(*FindListSpec(kActiveCallList), "Call ID"), 11);
    EXPECT_EQ(FindColumn(*FindListSpec(kWatchList), "Call ID"), 13);
    EXPECT_EQ(FindColumn(*FindListSpec(kErrorList), "Terminator"), -1);
}

} // namespace
