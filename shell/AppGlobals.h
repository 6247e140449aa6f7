#pragma once

#include "core/StringList.h"

#include <atomic>
#include <string>

// Process-wide state that start-up sets and the rest of the program reads.

// The process's current folder at start-up.
extern std::string g_StartDirectory;
// 1 for the first instance running in a working folder, 2 for the next, ...
extern std::atomic<int> g_InstanceNumber;
// Set once the instance count has run: only from then on does shut-down record a clean end.
extern std::atomic<bool> g_StartupBegun;
// "-q" or "-beacon" on the command line: no message boxes, the station view.
extern std::atomic<bool> g_QuietMode;
// The daemon of station mode ("-beacon@host:port n").
extern std::string g_DaemonHost;
extern std::atomic<int> g_DaemonPort;
extern std::atomic<int> g_DaemonInstance;
// "Vantora", once start-up has written its banner.
extern std::string g_ProductName;
// Counts per second, per millisecond and per microsecond of the steady clock.
extern double g_PerformanceFrequency[3];
// Cleared after a successful database connection.
extern std::atomic<bool> g_DatabaseConnectPending;
// The host's IPv4 addresses other than 127.0.0.1, as dotted text.
extern CStringList g_LocalIPAddresses;
