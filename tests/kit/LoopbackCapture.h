#pragma once

namespace testkit {

// Whether this process may capture on the loopback adapter ("lo"); tests of live capture skip
// when it may not.
bool CanCaptureLoopback();

} // namespace testkit
