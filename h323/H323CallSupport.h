#pragma once

#include "calls/ActiveCalls.h"

#include <cstdint>
#include <memory>

class CAPO;
class CH323Call;

// What the H.323 analyzers share about the calls they follow.

// The direction of a message of the call's signalling: 0 from the calling side, 1 from the
// answering side, 2 unknown. With a gatekeeper in the call (admitted) the legs to and from the
// registrar count too.
int SignalDirection(const CH323Call& call, const CAPO& flow);

// The shutdown timer of a call whose end began, started once and never in a replay: every
// timer deleted under the call's timer lock and the shutdown timer created when its option is
// set. `lockError` is logged when the lock is not had in time.
void StartShutdownTimer(const std::shared_ptr<CH323Call>& call, const char* lockError);
