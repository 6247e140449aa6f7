#pragma once

#include <cstdint>

// Outputs the probe meant to write and could not, for a full disk or a file system that went
// read-only: report rows not written whole (the rest of their file is kept), and trace files
// removed because they could not be written whole. Each failing file is logged once, and the
// losses are counted here: in the statistics, reset with them (ResetStatistics), and for the
// whole process, which a command-line import's exit status reports. Any thread may count.
enum class LostOutput : int { ReportRows, TraceFiles, kCount };

void CountLostOutput(LostOutput what);

// Lost since the last statistics reset.
int64_t LostOutputs(LostOutput what);
// Lost since the process started.
int64_t LostOutputsInProcess(LostOutput what);

// Zeroes the counts since the last reset; the process's counts stay.
void ResetLostOutputs();
