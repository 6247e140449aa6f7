#include "ui/model/CallPanes.h"

#include "ui/model/ListIds.h"

#include <array>

namespace {

constexpr std::array<CallPaneSet, 5> kCallPaneSets{{
    {kActiveCallList, 2101, 1102, 1111, {5120, 5125}, {1024, 1025}},
    {kRegistrationList, 2201, 1202, 1211, {6144, 6150}, {2048, 2050}},
    {kErrorList, 2301, 1302, 1311, {7168, 7175}, {3072, 3075}},
    {kRecentCallList, 2302, 1303, 1501, {9216, 9225}, {8192, 8200}},
    {kWatchList, 2401, 1421, 1422, {8192, 8200}, {4096, 4100}},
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

DetailChildColours DetailChildColoursOf(int id) {
    // The signed remainder, as the ids are tested: 0 counts as divisible by 1024.
    if (id % 1024 == 0)
        return DetailChildColours::BlueOnWhite;
    if (id % 1025 == 0)
        return DetailChildColours::RedOnWhite;
    return DetailChildColours::Default;
}
