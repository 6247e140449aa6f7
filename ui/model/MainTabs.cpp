#include "ui/model/MainTabs.h"

#include "ui/model/ListIds.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The insertion steps of the tab control: "Registrations" goes in at 10 while only eight tabs
// exist, so it lands at the end and "Other Audio" and "Other Video" come before it.
constexpr std::array<std::pair<int, std::string_view>, 11> kInsertions{{
    {0, "Network Monitor"},
    {1, "Active Calls"},
    {2, "Recent Calls"},
    {3, "Recent Errors"},
    {4, "User Alerts"},
    {5, "User Alarms"},
    {6, "User Watches"},
    {7, "Endpoints"},
    {10, "Registrations"},
    {8, "Other Audio"},
    {9, "Other Video"},
}};

constexpr std::array<MainTab, 11> kMainTabs{{
    {"Network Monitor", 0, 2001},
    {"Active Calls", kActiveCallList, 2101},
    {"Recent Calls", kRecentCallList, 2302},
    {"Recent Errors", kErrorList, 2301},
    {"User Alerts", kAlertList, 2601},
    {"User Alarms", kAlarmList, 2701},
    {"User Watches", kWatchList, 2401},
    {"Endpoints", kEndpointList, 2501},
    {"Other Audio", kOtherAudioList, 2901},
    {"Other Video", kOtherVideoList, 3001},
    {"Registrations", kRegistrationList, 2201},
}};

constexpr std::array<int, 16> kDetailTabControls{2001, 2101, 2201, 2301, 2302, 2401, 2501, 2601,
                                                 2701, 2801, 2802, 2803, 2804, 2805, 2901, 3001};

} // namespace

std::vector<std::string> InsertMainTabCaptions() {
    std::vector<std::string> captions;
    for (const auto& [index, caption] : kInsertions) {
        const size_t at = std::min(static_cast<size_t>(index), captions.size());
        captions.insert(captions.begin() + static_cast<std::ptrdiff_t>(at), std::string(caption));
    }
    return captions;
}

std::span<const MainTab> MainTabs() {
    return kMainTabs;
}

const MainTab* MainTabAt(int index) {
    if (index < 0 || index >= static_cast<int>(kMainTabs.size()))
        return nullptr;
    return &kMainTabs[static_cast<size_t>(index)];
}

std::span<const int> DetailTabControls() {
    return kDetailTabControls;
}
