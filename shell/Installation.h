#pragma once

// The program's wiring: every folder that plugs into the layers below it installs its part,
// in one fixed order, once for the process. BuildGlobalObjects runs it; the start-up and the
// replay tool read its result. 0, or the H.323 decoders' failure, which the program cannot run
// with (later calls return the first call's result).
int InstallAnalysis();
