// Arbitrary Ethernet frames through the whole frame path as the IP thread runs it, with every
// analyzer of the program installed: IPv4, ICMP, UDP and TCP, SIP over UDP and TCP with the
// media keys of its SDP, RTP and RTCP (rogue streams too), Skinny, H.225.0, H.245 and RAS.
// No crash, no read outside a frame, nothing left to grow from one input to the next.
//
// An input is a run of frames, each as
//   2 bytes  the frame's length, big-endian
//   1 byte   milliseconds since the previous frame
//   ...      the frame, from its Ethernet header on (cut short at the input's end)
// so that one input carries a whole exchange (an INVITE, its answer, the media). Every input
// starts as an analyzer start does, from empty lists and zeroed figures: flows, calls,
// registrations, streams and ended dialogs of one input never meet the next, and a crash replays
// from its input alone.
#include "calls/AddressList.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/PacketParameters.h"
#include "core/Clock_Time.h"
#include "core/Configuration.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "platform/UserPrompt.h"
#include "shell/GlobalObjects.h"
#include "shell/VantoraDoc.h"

#include "shell/Installation.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A capture of late 2023: capture times near zero would look like a clock that went back.
constexpr int64_t kFirstFrameTime = int64_t{1700000000} * 1000000;
constexpr size_t kFrameHeaderLength = 3;

// What the program's start-up and the analyzer start do before the IP thread takes frames.
void SetUpAnalysis() {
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
void StartRun() {
    CVantoraDoc::ResetAnalysisLists();
    ResetStatistics();
    if (ResetLayerStatistics() != 0)
        std::abort();
    DataQueue().Flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (SetUpAnalysis(), true);
    (void)ready;
    StartRun();

    CClock_Time time;
    int64_t now = kFirstFrameTime;
    size_t offset = 0;
    while (size - offset >= kFrameHeaderLength) {
        const size_t declared = (size_t{data[offset]} << 8) | data[offset + 1];
        now += int64_t{data[offset + 2]} * 1000;
        offset += kFrameHeaderLength;
        const size_t length = declared < size - offset ? declared : size - offset;
        // A copy of exactly the frame, so that any read past it is caught.
        const std::vector<uint8_t> frame(data + offset, data + offset + length);
        offset += length;
        time.SetTime(now);
        // The IP thread reads a frame's 5-tuple one frame ahead, before any check of its own.
        PrefetchIPFrameFlow(frame.data(), static_cast<int>(frame.size()), APOList());
        AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), time, 0, APOList(),
                       static_cast<int>(declared));
    }
    return 0;
}
