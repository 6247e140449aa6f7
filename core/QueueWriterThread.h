#pragma once

#include "core/ActionItem.h"

class Thread;
struct ThreadControl;

// How often a peer item is tried before it is dropped.
inline constexpr int kMaxPeerItemAttempts = 5;

// The Queue Writer thread's procedure: serves `queue` until the control record's stop event is
// set. A failed peer item goes back to the tail with a growing pause, at most
// kMaxPeerItemAttempts times in all; every other failed item is dropped. Returns 0, or 1 when
// started without a control record.
int QueueWriterThread(ThreadControl* control, CActionQueue& queue);

// Starts the Queue Writer thread on `thread` ("PeerThreadProc", below normal priority) and waits
// for its start event; false when it does not come in time.
bool StartQueueWriterThread(Thread& thread, CActionQueue& queue);
