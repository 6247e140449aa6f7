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
#include "tests/shell/FuzzAnalysis.h"

#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "core/Clock_Time.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kFrameHeaderLength = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzanalysis::SetUpAnalysis(), true);
    (void)ready;
    fuzzanalysis::StartRun();

    CClock_Time time;
    int64_t now = fuzzanalysis::kFirstFrameTime;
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
