#include "capture/CaptureInstall.h"

#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/NetworkStatistics.h"
#include "capture/RecordingWriter.h"
#include "capture/WatchLists.h"
#include "core/Statistics.h"

void InstallCaptureAnalysis() {
    InstallCaptureStatisticsSources();
    // The tunnelled frames are counted again with the other figures of the layers at every
    // start of the analysis.
    AddLayerStatisticsResetHook(&ResetTunnelledFrames);
    SetStatisticsFigureSource(StatisticsFigure::DumpQueueSize,
                              [] { return static_cast<int64_t>(PacketDumpQueue.GetCount()); });
    SetStatisticsFigureSource(StatisticsFigure::Watches, [] {
        std::lock_guard<std::mutex> lock(WatchListsMutex());
        return static_cast<int64_t>(g_Watches.size());
    });
    SetStatisticsFigureSource(StatisticsFigure::CallFilters, [] {
        std::lock_guard<std::mutex> lock(WatchListsMutex());
        return static_cast<int64_t>(g_CallFilters.GetCount());
    });
}
