#include "ui/model/ListColumns.h"

#include <algorithm>
#include <array>

namespace {

constexpr ColumnAlign L = ColumnAlign::Left;
constexpr ColumnAlign R = ColumnAlign::Right;

// Active Calls and Recent Calls.
constexpr std::array<ListColumn, 14> kCallColumns{{
    {"Status", 85, L},
    {"Protocol", 60, L},
    {"Started", 165, L},
    {"Duration", 65, L},
    {"Terminator", 70, L},
    {"Source Address", 110, L},
    {"Source ID/E.164", 115, L},
    {"Source Name/H.323 ID", 145, L},
    {"Destination Address", 110, L},
    {"Destination ID/E.164", 115, L},
    {"Destination Name/H.323 ID", 145, L},
    {"Call ID", 250, L},
    {"Registered With", 110, L},
    {"Conference ID", 250, L},
}};

// Recent Errors: the call columns without "Terminator", with the error after "Protocol".
constexpr std::array<ListColumn, 15> kErrorColumns{{
    {"Status", 85, L},
    {"Protocol", 60, L},
    {"Code", 45, L},
    {"Description", 155, L},
    {"Started", 165, L},
    {"Duration", 65, L},
    {"Source Address", 110, L},
    {"Source ID/E.164", 115, L},
    {"Source Name/H.323 ID", 145, L},
    {"Destination Address", 110, L},
    {"Destination ID/E.164", 115, L},
    {"Destination Name/H.323 ID", 145, L},
    {"Call ID", 250, L},
    {"Registered With", 110, L},
    {"Conference ID", 250, L},
}};

// User Watches: the call columns with the watch's field and value after "Protocol".
constexpr std::array<ListColumn, 16> kWatchColumns{{
    {"Status", 85, L},
    {"Protocol", 60, L},
    {"Found In", 85, L},
    {"Watch Trigger", 115, L},
    {"Started", 165, L},
    {"Duration", 65, L},
    {"Terminator", 70, L},
    {"Source Address", 110, L},
    {"Source ID/E.164", 115, L},
    {"Source Name/H.323 ID", 145, L},
    {"Destination Address", 110, L},
    {"Destination ID/E.164", 115, L},
    {"Destination Name/H.323 ID", 145, L},
    {"Call ID", 250, L},
    {"Registered With", 110, L},
    {"Conference ID", 250, L},
}};

constexpr std::array<ListColumn, 9> kRegistrationColumns{{
    {"Status", 85, L},
    {"User ID/E.164", 125, L},
    {"User Name/H.323 ID", 125, L},
    {"Address", 125, L},
    {"Registrar/Gatekeeper", 125, L},
    {"Time", 100, R},
    {"TTL", 100, R},
    {"Expires", 100, R},
    {"Remaining", 100, R},
}};

// Alerts and alarms, local and remote.
constexpr std::array<ListColumn, 9> kAlertColumns{{
    {"Timestamp", 135, R},
    {"Notification", 345, L},
    {"Threshold", 60, R},
    {"Value", 50, R},
    {"Duration", 60, R},
    {"User ID", 150, R},
    {"Source", 135, L},
    {"Destination", 135, L},
    {"Call/Conference ID", 200, L},
}};

constexpr std::array<ListColumn, 13> kEndpointColumns{{
    {"Status", 90, L},
    {"ID", 160, L},
    {"IP Address", 100, L},
    {"MAC Address", 100, L},
    {"Description", 240, L},
    {"Discovered", 70, R},
    {"Online", 85, R},
    {"Placed", 65, R},
    {"Received", 65, R},
    {"Successful", 65, R},
    {"Failed", 65, R},
    {"Registered With", 110, L},
    {"Bandwidth Used (KB)", 120, R},
}};

// Other Audio and Other Video: two columns share the caption "Port".
constexpr std::array<ListColumn, 11> kRogueColumns{{
    {"Source Address", 100, L},
    {"Port", 50, R},
    {"Dest. Address", 100, L},
    {"Port", 50, R},
    {"Media Type", 100, L},
    {"Packets", 80, R},
    {"SSRC", 80, L},
    {"Detected", 80, R},
    {"Duration", 80, R},
    {"Adapter", 55, R},
    {"Capturing", 60, R},
}};

// Calls and watches reported by remote probes.
constexpr std::array<ListColumn, 13> kRemoteCallColumns{{
    {"Status", 85, L},
    {"Reported By", 110, L},
    {"Protocol", 60, L},
    {"Call ID", 250, L},
    {"Source ID/E.164", 115, L},
    {"Source Address", 110, L},
    {"Destination ID/E.164", 115, L},
    {"Destination Address", 110, L},
    {"Started", 165, L},
    {"Duration", 65, L},
    {"Terminator", 70, L},
    {"Source Name/H.323 ID", 145, L},
    {"Destination Name/H.323 ID", 145, L},
}};

constexpr std::array<ListColumn, 15> kRemoteErrorColumns{{
    {"Status", 85, L},
    {"Reported By", 110, L},
    {"Protocol", 60, L},
    {"Code", 45, L},
    {"Description", 155, L},
    {"Call ID", 250, L},
    {"Source ID/E.164", 115, L},
    {"Source Address", 110, L},
    {"Destination ID/E.164", 115, L},
    {"Destination Address", 110, L},
    {"Started", 165, L},
    {"Duration", 65, L},
    {"Terminator", 70, L},
    {"Source Name/H.323 ID", 145, L},
    {"Destination Name/H.323 ID", 145, L},
}};

const std::array<ListSpec, 15> kMainLists{{
    {kActiveCallList, ListClass::Call, ListIcons::Status, kCallColumns},
    {kRecentCallList, ListClass::RecentCalls, ListIcons::Status, kCallColumns},
    {kRegistrationList, ListClass::Registration, ListIcons::Status, kRegistrationColumns},
    {kErrorList, ListClass::Error, ListIcons::Status, kErrorColumns},
    {kWatchList, ListClass::Watch, ListIcons::Status, kWatchColumns},
    {kAlertList, ListClass::Tab, ListIcons::None, kAlertColumns},
    {kAlarmList, ListClass::Tab, ListIcons::None, kAlertColumns},
    {kEndpointList, ListClass::Tab, ListIcons::Endpoint, kEndpointColumns},
    {kOtherAudioList, ListClass::Rogue, ListIcons::None, kRogueColumns},
    {kOtherVideoList, ListClass::Rogue, ListIcons::None, kRogueColumns},
    {kRemoteCallList, ListClass::Tab, ListIcons::Status, kRemoteCallColumns},
    {kRemoteErrorList, ListClass::Tab, ListIcons::Status, kRemoteErrorColumns},
    {kRemoteWatchList, ListClass::Tab, ListIcons::Status, kRemoteCallColumns},
    {kRemoteAlertList, ListClass::Tab, ListIcons::None, kAlertColumns},
    {kRemoteAlarmList, ListClass::Tab, ListIcons::None, kAlertColumns},
}};

} // namespace

std::span<const ListSpec> MainListSpecs() {
    return kMainLists;
}

const ListSpec* FindListSpec(int listId) {
    const auto found = std::find_if(kMainLists.begin(), kMainLists.end(),
                                    [listId](const ListSpec& spec) { return spec.id == listId; });
    return found == kMainLists.end() ? nullptr : &*found;
}

int FindColumn(const ListSpec& spec, std::string_view caption) {
    for (size_t i = 0; i < spec.columns.size(); ++i)
        if (spec.columns[i].caption == caption)
            return static_cast<int>(i);
    return -1;
}
