#include "ui/model/MainTabs.h"
#include "ui/model/ListIds.h"

#include <gtest/gtest.h>

namespace {

TEST(MainTabsTest, RegistrationsInsertedAtTenLandsLast) {
    const std::vector<std::string> expected{"Network Monitor", "Active Calls", "Recent Calls",
                                            "Recent Errors",   "User Alerts",  "User Alarms",
                                            "User Watches",    "Endpoints",    "Other Audio",
                                            "Other Video",     "Registrations"};
    EXPECT_EQ(InsertMainTabCaptions(), expected);
    ASSERT_EQ(MainTabs().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(MainTabs()[i].caption, expected[i]);
}

TEST(MainTabsTest, EachTabShowsItsListAndDetailSet) {
    struct Case {
        int index;
        int listId;
        int detailTabs;
    };
    const Case cases[] = {
        {0, 0, 2001},
        {1, kActiveCallList, 2101},
        {2, kRecentCallList, 2302},
        {3, kErrorList, 2301},
        {4, kAlertList, 2601},
        {5, kAlarmList, 2701},
        {6, kWatchList, 2401},
        {7, kEndpointList, 2501},
        {8, kOtherAudioList, 2901},
        {9, kOtherVideoList, 3001},
        {10, kRegistrationList, 2201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const MainTab* tab = MainTabAt(c.index);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->listId, c.listId);
        EXPECT_EQ(tab->detailTabs, c.detailTabs);
    }
}

TEST(MainTabsTest, AnIndexOutsideTheControlShowsNothing) {
    EXPECT_EQ(MainTabAt(-1), nullptr);
    EXPECT_EQ(MainTabAt(11), nullptr);
}

} // namespace
