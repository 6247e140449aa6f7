#pragma once

#include <cstdint>

// SIP dialogs followed plus H.323 calls started and not yet complete.
int64_t ActiveCallCount();
// Raises the peak of concurrent calls to the active count when below it.
void RaisePeakCalls();
