#pragma once

#include <string>
#include <vector>

// The event packages of the peer fabric: what a peer subscribes to and is notified of.
inline constexpr const char* kStatusPackage = "brightwell.peer.status";
inline constexpr const char* kCallSummaryPackage = "brightwell.peer.call.summary";
inline constexpr const char* kWatchSummaryPackage = "brightwell.peer.watch.summary";
inline constexpr const char* kErrorSummaryPackage = "brightwell.peer.error.summary";
inline constexpr const char* kAlertAlarmPackage = "brightwell.peer.alert.alarm";
inline constexpr const char* kEventAlertPackage = "brightwell.peer.event.alert";
inline constexpr const char* kEventAlarmPackage = "brightwell.peer.event.alarm";
inline constexpr const char* kRemoteTestPackage = "brightwell.peer.remote.test";
inline constexpr const char* kRemoteUpdatesPackage = "brightwell.peer.remote.updates";
inline constexpr const char* kHeartbeatPackage = "brightwell.peer.heartbeat";

// Every package above, in that order.
const std::vector<std::string>& AllEventPackages();

// The packages that a new subscription list makes entries for, and whose subscribers its texts
// list, in order. Empty until the peer fabric's install call fills it with AllEventPackages;
// a copy is returned, so a reader never sees the list change under it.
std::vector<std::string> EventPackageList();
void SetEventPackageList(std::vector<std::string> packages);
