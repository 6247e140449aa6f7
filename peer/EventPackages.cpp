#include "peer/EventPackages.h"

#include <mutex>

namespace {

std::mutex& PackageListLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& PackageList() {
    static std::vector<std::string> list; // guarded by PackageListLock()
    return list;
}

} // namespace

const std::vector<std::string>& AllEventPackages() {
    static const std::vector<std::string> packages = {
        kStatusPackage,        kCallSummaryPackage, kWatchSummaryPackage, kErrorSummaryPackage,
        kAlertAlarmPackage,    kEventAlertPackage,  kEventAlarmPackage,   kRemoteTestPackage,
        kRemoteUpdatesPackage, kHeartbeatPackage};
    return packages;
}

std::vector<std::string> EventPackageList() {
    std::lock_guard lock(PackageListLock());
    return PackageList();
}

void SetEventPackageList(std::vector<std::string> packages) {
    std::lock_guard lock(PackageListLock());
    PackageList() = std::move(packages);
}
