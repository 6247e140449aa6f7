#pragma once

// The reports' part of the program's wiring: the roll-up's report sink and the writers of the
// rogue stream and endpoint rows.
void InstallReports();
