#pragma once

#include "ui/model/RowObject.h"

#include <optional>

class CVoIPCall;

// Runs a right-click command of a list on the object of the selected row: "&Trace Call" asks
// a call still going for its trace at its end and writes a finished call's trace at once,
// "&Capture Call" writes its capture file, "&Record Call" starts its recording file; "&Start
// Rogue Stream Capture" opens a rogue stream's capture file and "Sto&p Rogue Stream Capture"
// closes it. False when the command does nothing for it.
bool RunListCommand(int listId, int command, const RowObject& object);

// Whether a right-click command can act on this object now, for the calls and streams the
// lists show: a call's capture is written once, a recording starts while none is open, a
// stream's capture starts while none is open and stops while one is. No answer for the other
// commands and objects, whose items keep the state their menu gives them.
std::optional<bool> IsListCommandEnabled(int command, const RowObject& object);

// A call's capture file can be written once, from the packets it holds; a recording can start
// while none is open.
bool CanSaveCapture(CVoIPCall& call);
bool CanStartRecording(const CVoIPCall& call);

// The main view's own commands of the frame's menus and toolbar, beside "&Capture Call" and
// "Recor&d Call" (kCmdCaptureCall, kCmdRecordCall).
enum ViewCommand : int {
    kCmdUnlockCall = 32778,
    kCmdWatches = 32789,
    kCmdCallFilters = 32847,
};

// What the view commands' enable rules read: the run and the selection of the list of the
// current main tab.
struct ViewCommandContext {
    bool analyzerRunning = false;
    // A replay or import is being loaded now (one that ended is no longer replaying).
    bool replaying = false;
    int tab = 0;                   // the main tab's index
    CVoIPCall* selected = nullptr; // the selected call or registration of its list
};

// Whether a view command is enabled. The commands act on the list of the Active Calls, Recent
// Calls, Recent Errors, User Watches and Registrations tabs; on the other tabs they are greyed.
// Capture Call waits for the end of an active, watched or registration item; neither it nor
// Record Call runs during a replay. The watch and call filter editors are greyed: their dialogs
// are not part of the program yet.
bool IsViewCommandEnabled(int command, const ViewCommandContext& context);

// Whether the main tab at this index has a list the view commands act on.
bool IsViewCommandTab(int tab);
