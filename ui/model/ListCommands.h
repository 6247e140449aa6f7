#pragma once

#include "ui/model/RowObject.h"

// Runs a right-click command of a call list on the object of the selected row: "&Trace Call"
// asks a call still going for its trace at its end and writes a finished call's trace at once,
// "&Capture Call" writes its capture file, "&Record Call" starts its recording file. False when
// the command does nothing for it.
bool RunListCommand(int listId, int command, const RowObject& object);
