#pragma once

#include "ui/model/ListColumns.h"
#include "ui/model/RowObject.h"

#include <optional>
#include <string_view>
#include <vector>

// Commands of the lists' right-click menus.
enum ListCommand : int {
    kCmdTraceCall = 32815,
    kCmdCaptureCall = 32799,
    kCmdRecordCall = 32811,
    kCmdDeleteCall = 32796,
    kCmdClearList = 32797,
    kCmdStartRogueCapture = 32834,
    kCmdStopRogueCapture = 32835,
};

// One entry of a popup menu; command 0 is a separator.
struct MenuItem {
    int command;
    std::string_view text;
    bool enabled;
};

struct ContextMenu {
    int resource; // 154 for the call lists, 156 for the rogue stream lists
    std::vector<MenuItem> items;
};

// The menu a right click on a list of this class opens, with its items enabled as the list's
// state allows; none for a list without rows or a class without a menu.
std::optional<ContextMenu> BuildContextMenu(ListClass listClass, int rowCount, bool hasSelection);
// Greys the items that the selected row's object cannot carry out now (IsListCommandEnabled).
void GreyRefusedCommands(ContextMenu& menu, const RowObject& selected);
