#pragma once

// The numbers of the window messages that the analyzer posts to the main view and the main
// frame through MessageBus. One list, so that no two messages share a number.

// To the main frame: the recording has stopped itself (size limit in quiet mode, a file that
// could not be written, disk writes stopped); the frame runs the recording stop.
constexpr unsigned UM_STOP_RECORDING = 5023;
