#include "capture/NetworkStatistics.h"

#include <mutex>
#include <vector>

NetworkStatisticsBlock g_NetworkStatistics;

namespace {

std::mutex& HookLock() {
    static std::mutex lock;
    return lock;
}

std::vector<LayerStatisticsResetHook>& Hooks() {
    static std::vector<LayerStatisticsResetHook> hooks;
    return hooks;
}

} // namespace

void AddLayerStatisticsResetHook(LayerStatisticsResetHook hook) {
    if (hook == nullptr)
        return;
    std::lock_guard lock(HookLock());
    Hooks().push_back(hook);
}

int ResetLayerStatistics() {
    for (size_t i = 0; i < kNetRowCount; ++i) {
        g_NetworkStatistics.packets[i].store(0, std::memory_order_relaxed);
        g_NetworkStatistics.bytes[i].store(0, std::memory_order_relaxed);
    }
    std::vector<LayerStatisticsResetHook> hooks;
    {
        std::lock_guard lock(HookLock());
        hooks = Hooks();
    }
    for (LayerStatisticsResetHook hook : hooks)
        hook();
    return 0;
}
