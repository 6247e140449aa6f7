#pragma once

#include <cstdint>

class CDataConnection;
class CTabList;

// The status icon of a call or registration by its state; -1 (none) for Ringing, for states
// without an icon and for no object.
int GetStatusImage(const CDataConnection* object);

// The row writers: each turns the object of one row into the row's texts and icon. A row that
// does not exist or has no object is left alone.

// The four call lists (Active Calls, Recent Calls, User Watches, Recent Errors): the columns
// are found by caption, so the same steps fill each list's layout.
void UpdateCallRow(CTabList& list, int row);
// Registrations; `now` is the wall clock for "Remaining", which a replay leaves unwritten.
void UpdateRegistrationRow(CTabList& list, int row, int64_t now, bool replaying);
// Endpoints.
void UpdateEndpointRow(CTabList& list, int row);
