#include "ui/model/ListMenus.h"

#include "ui/model/ListCommands.h"

namespace {

bool IsCallList(ListClass listClass) {
    switch (listClass) {
    case ListClass::Call:
    case ListClass::RecentCalls:
    case ListClass::Error:
    case ListClass::Watch:
        return true;
    case ListClass::Tab:
    case ListClass::Registration:
    case ListClass::Rogue:
        return false;
    }
    return false;
}

// Recording starts on a call still going; the finished calls of Recent Calls and Recent
// Errors have nothing left to record.
bool CanRecord(ListClass listClass) {
    return listClass != ListClass::RecentCalls && listClass != ListClass::Error;
}

ContextMenu CallMenu(ListClass listClass, bool hasSelection) {
    return {154,
            {{kCmdTraceCall, "&Trace Call", true},
             {kCmdCaptureCall, "&Capture Call", true},
             {kCmdRecordCall, "&Record Call", CanRecord(listClass)},
             {0, "", true},
             {kCmdDeleteCall, "&Delete Call", hasSelection},
             {0, "", true},
             {kCmdClearList, "&Clear List", true}}};
}

ContextMenu RogueMenu() {
    return {156,
            {{kCmdStartRogueCapture, "&Start Rogue Stream Capture", true},
             {kCmdStopRogueCapture, "Sto&p Rogue Stream Capture", true}}};
}

} // namespace

std::optional<ContextMenu> BuildContextMenu(ListClass listClass, int rowCount, bool hasSelection) {
    if (rowCount <= 0)
        return std::nullopt;
    if (IsCallList(listClass))
        return CallMenu(listClass, hasSelection);
    if (listClass == ListClass::Rogue)
        return RogueMenu();
    return std::nullopt;
}

void GreyRefusedCommands(ContextMenu& menu, const RowObject& selected) {
    if (!selected)
        return;
    for (MenuItem& item : menu.items) {
        if (item.command == 0 || !item.enabled)
            continue;
        if (const std::optional<bool> enabled = IsListCommandEnabled(item.command, selected))
            item.enabled = *enabled;
    }
}
