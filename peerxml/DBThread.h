#pragma once

#include <chrono>

struct ThreadControl;
class Thread;

// The database thread: takes the items of g_DatabaseQueue and stores their call summaries, each
// call in one transaction. When the server is away the item waits (and the queue behind it)
// while the thread reconnects every retry delay; calls are written once it is back. Asked to
// stop, it first stores what is queued while the server answers (within kDrainTime); whatever
// is left is counted as lost and logged.
int DBThread(ThreadControl& control);

inline constexpr std::chrono::seconds kDatabaseDrainTime{25};

// The wait between two attempts to reach the server (tests shorten it).
void SetDatabaseRetryDelay(std::chrono::milliseconds delay);

// Starts the queue and the thread; false when the thread could not be started.
bool StartDatabaseThread(Thread& thread);
// Stops the thread (waiting up to `timeout`) and then the queue. False on a time-out, the thread
// left to end on its own.
bool StopDatabaseThread(Thread& thread, std::chrono::milliseconds timeout);
