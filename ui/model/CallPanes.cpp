#include "ui/model/CallPanes.h"

#include "ui/model/ListIds.h"

#include <array>

namespace {

constexpr std::array<CallPaneSet, 5> kCallPaneSets{{
    {kActiveCallList, 2101, 1102, 1111},
    {kRegistrationList, 2201, 1202, 1211},
    {kErrorList, 2301, 1302, 1311},
    {kRecentCallList, 2302, 1303, 1501},
    {kWatchList, 2401, 1421, 1422},
}};

} // namespace

std::span<const CallPaneSet> CallPaneSets() {
    return kCallPaneSets;
}

const CallPaneSet* CallPaneSetOfList(int listId) {
    for (const CallPaneSet& set : kCallPaneSets)
        if (set.listId == listId)
            return &set;
    return nullptr;
}

const CallPaneSet* CallPaneSetOfView(int ctrlId) {
    for (const CallPaneSet& set : kCallPaneSets)
        if (set.ladderId == ctrlId || set.messageListId == ctrlId)
            return &set;
    return nullptr;
}
