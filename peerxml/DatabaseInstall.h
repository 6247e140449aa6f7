#pragma once

// The database's part of the program's wiring: the roll-up's database sink, which queues a
// finished call's rows when the database is enabled.
void InstallDatabase();
