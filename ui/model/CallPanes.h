#pragma once

#include <span>

// The call panes of one detail set: the protocol ladder ("Call Flow") of the item selected in
// the set's list, and the ids of its views. A selection in the list shows its call there.
struct CallPaneSet {
    int listId;
    int detailTabs;
    int ladderId;
    int messageListId;
    // The upper and lower text panes beside the ladder and beside the message list.
    int flowPanes[2];
    int tracePanes[2];
};

// How the sub-tab control draws a child's text by the child's id: an id divisible by 1024
// (0 included) blue on white, else one divisible by 1025 red on white, any other as the style
// draws it. The upper text panes of every set have ids of the first kind, the lower ones of
// the second: decoded text reads blue, hex dumps red.
enum class DetailChildColours { Default, BlueOnWhite, RedOnWhite };
DetailChildColours DetailChildColoursOf(int id);

// Active Calls, Registrations, Recent Errors, Recent Calls and User Watches.
std::span<const CallPaneSet> CallPaneSets();
// The set whose list is `listId`, or null.
const CallPaneSet* CallPaneSetOfList(int listId);
// The set one of whose protocol views is `ctrlId`, or null.
const CallPaneSet* CallPaneSetOfView(int ctrlId);
