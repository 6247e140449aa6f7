#pragma once

// What the operator asks of the database from the settings sheet: the connection made when
// the database is switched on, and the reset that empties the analysis tables.

// Connects the program's database to "peer" with the account of the options; the first success
// clears g_DatabaseConnectPending. False, with the reason logged, when it cannot connect.
bool ConnectDatabaseWithOptions();

// Connects the program's database with the account of the options when "Database Enabled" is
// set and no connection has succeeded since the program started. False when that connection
// failed: the operator is told, and "Database Enabled" is switched off again.
bool ConnectEnabledDatabase();

// Asks the operator, then empties the analysis tables in one transaction. Nothing is asked,
// and nothing deleted, while "Database Enabled" is off or no connection is open; the outcome
// is logged.
void ResetDatabase();
