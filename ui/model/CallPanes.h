#pragma once

#include <span>

// The call panes of one detail set: the protocol ladder ("Call Flow") of the item selected in
// the set's list, and the ids of its views. A selection in the list shows its call there.
struct CallPaneSet {
    int listId;
    int detailTabs;
    int ladderId;
    int messageListId;
};

// Active Calls, Registrations, Recent Errors, Recent Calls and User Watches.
std::span<const CallPaneSet> CallPaneSets();
// The set whose list is `listId`, or null.
const CallPaneSet* CallPaneSetOfList(int listId);
// The set one of whose protocol views is `ctrlId`, or null.
const CallPaneSet* CallPaneSetOfView(int ctrlId);
