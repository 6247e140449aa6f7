#pragma once

#include "platform/MessageBus.h"

class CDataConnection;
class CVantoraDoc;

// What the station view (the window of quiet mode) does with the analyzer's messages, on the
// user-interface thread: a new or changed call or registration is checked against the watches.
// Returns the window procedure's result (0 or 1).
int HandleStationMessage(CVantoraDoc* document, const ViewMessage& message);

// Marks the connection watched (which starts its recording when "Record Watches" is on) when
// one of its labelled values matches a watch. Does nothing when there are no watches or the
// connection is already watched. True when it was marked now.
bool CheckWatches(CDataConnection& connection);

// A new alert or alarm leaves its row in its report (when selected) and goes on the trap queue,
// whatever window lists it, so that a probe without a window writes its rows and sends its traps
// too. Any thread may call it (the posting thread does).
bool QueueNewAlertAlarm(const ViewMessage& message);
