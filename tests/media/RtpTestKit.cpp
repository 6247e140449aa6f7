#include "tests/media/RtpTestKit.h"

#include "calls/AddressList.h"
#include "core/Configuration.h"
#include "core/TrafficLog.h"
#include "media/AlarmThresholds.h"
#include "media/AudioQOS.h"
#include "media/MediaRollupSink.h"
#include "media/RTPAnalyzer.h"

void ResetRtpAnalysis() {
    Configuration.SetDefaults();
    g_AlarmThresholds.SetDefaults();
    InstallMediaSupport();
    StartVoiceQuality();
    RtpCounters().Reset();
    TrafficLogBudget().Reset();
    RTPAddressList().ClearUnlocked();
}
