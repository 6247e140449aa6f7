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

// What becomes of a new alert or alarm (UM_ADD_ALERT, UM_ADD_ALARM) before a window sees it,
// the same with a window and without: it leaves its row in its report (when selected). When no
// view lists it (`viewLists` false: no window, or a window without the main view) it also goes
// on the trap queue here and the window needs it no further: true then. False for any other
// message, and when a view lists the record, which sends its trap. Any thread may call it (the
// posting thread does).
bool TakeNewAlertAlarm(const ViewMessage& message, bool viewLists);
