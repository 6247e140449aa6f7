#include "shell/AppGlobals.h"

std::string g_StartDirectory;
std::atomic<int> g_InstanceNumber{1};
std::atomic<bool> g_StartupBegun{false};
std::atomic<bool> g_QuietMode{false};
std::string g_DaemonHost;
std::atomic<int> g_DaemonPort{0};
std::atomic<int> g_DaemonInstance{0};
std::string g_ProductName;
double g_PerformanceFrequency[3] = {0, 0, 0};
std::atomic<bool> g_DatabaseConnectPending{true};
CStringList g_LocalIPAddresses;
