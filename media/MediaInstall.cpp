#include "media/MediaInstall.h"

#include "core/Statistics.h"
#include "media/MediaRollupSink.h"
#include "media/RTCPAnalyzer.h"
#include "media/RTPAnalyzer.h"
#include "media/RTP_Duplicate_Channel_List.h"

void InstallMediaAnalysis() {
    InstallMediaSupport();
    InstallRTPAnalyzer();
    InstallRTCPAnalyzer();
    SetStatisticsFigureSource(StatisticsFigure::ActiveEndpoints, [] {
        return static_cast<int64_t>(DuplicateChannelList().GetCount());
    });
}
