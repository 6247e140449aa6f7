#pragma once

#include <functional>

// SIGINT, SIGTERM and SIGHUP end the program through its close sequence instead of killing it.

// Blocks the three signals in the calling thread; every thread started afterwards inherits the
// mask, so only the watcher below ever takes them. Call first thing in main.
void BlockTerminationSignals();

// Starts a thread that waits for the signals and calls `onSignal` with each signal's number, on
// that thread. The thread ends with the process.
void WatchTerminationSignals(std::function<void(int)> onSignal);
