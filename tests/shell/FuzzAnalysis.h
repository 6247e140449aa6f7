#pragma once

// What the fuzz targets of whole frames share: the program's start-up as the IP thread meets it,
// and the analyzer start's resets before each input, so that one input never meets the flows,
// calls, registrations or streams of the one before and a crash replays from its input alone.
// Header-only, since fuzz builds have no kit library.
#include "calls/AddressList.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/PacketParameters.h"
#include "core/Configuration.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "platform/UserPrompt.h"
#include "shell/GlobalObjects.h"
#include "shell/Installation.h"
#include "shell/VantoraDoc.h"

#include <cstdint>
#include <cstdlib>

namespace fuzzanalysis {

// A capture of late 2023: capture times near zero would look like a clock that went back.
constexpr int64_t kFirstFrameTime = int64_t{1700000000} * 1000000;

// What the program's start-up and the analyzer start do before the IP thread takes frames.
inline void SetUpAnalysis() {
    UserPrompt::SetQuiet(true);
    BuildGlobalObjects();
    RegisterViewConnectionLists();
    if (InstallAnalysis() != 0)
        std::abort();
    Configuration.SetDefaults();
    // Rogue streams too: RTP without signalling is the frames' most common reading.
    Configuration.SetAnalyzeRogueAudio(true);
    Configuration.SetAnalyzeRogueVideo(true);
    SetQuietReportingOverride(1);
    DefaultPacketParameters.Set(CPacketParameters::kIPReports, 1);
    DefaultPacketParameters.Set(CPacketParameters::kTCPReports, 1);
}

// The analyzer start's resets, before the IP thread takes the run's first frame.
inline void StartRun() {
    CVantoraDoc::ResetAnalysisLists();
    ResetStatistics();
    if (ResetLayerStatistics() != 0)
        std::abort();
    DataQueue().Flush();
}

} // namespace fuzzanalysis
