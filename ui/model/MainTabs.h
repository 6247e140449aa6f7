#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// One tab of the main tab control: its caption, the list it shows (0: the Network Monitor
// panel instead of a list) and the detail sub-tab control shown under it.
struct MainTab {
    std::string_view caption;
    int listId;
    int detailTabs;
};

// Index of the Network Monitor tab, whose panel replaces a list.
constexpr int kNetworkMonitorTab = 0;

// The captions in tab order, built by the insertion steps of the tab control's creation: the
// tabs go in at fixed indexes, and an index beyond the end appends.
std::vector<std::string> InsertMainTabCaptions();

// The main tabs by index, in the order InsertMainTabCaptions gives.
std::span<const MainTab> MainTabs();

// The tab at this index, or null for an index outside the tab control (no selection): the
// tab switch then hides everything and shows nothing.
const MainTab* MainTabAt(int index);

// The detail sub-tab controls the main tabs switch between, remote-probe sets included (those
// have no main tab, so they always stay hidden).
std::span<const int> DetailTabControls();
