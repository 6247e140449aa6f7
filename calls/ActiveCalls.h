#pragma once

#include <cstdint>

// SIP dialogs followed plus H.323 calls started and not yet complete.
int64_t ActiveCallCount();
// Raises the peak of concurrent calls to the active count when below it.
void RaisePeakCalls();
// The SIP, H.323 and Skinny calls still up when the run stops leave their database and report
// rows as they stand (CVoIPCall::ReportAtStop); the number of calls reported.
int ReportCallsStillUp();
