#pragma once

#include "core/AdapterList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CIPQueue;
struct ThreadControl;

// Live capture: one capture thread (Packet_Analyzer) per selected adapter reads frames through
// libpcap and puts each into the adapter's input queue; in the recording modes it also hands
// each frame to the recording writer.

// A live capture's input queue holds at most this many frames (some 80 MB of them).
inline constexpr size_t kLiveQueueLimit = 256000;

// What the analyzer start hands a capture thread. Shared, so that the run control can keep
// flipping the queue-all flag for as long as it holds the record.
struct CCaptureThreadControl {
    ThreadControl* events = nullptr; // start, stop and complete
    std::string adapterName;         // the libpcap device name
    std::string adapterLabel;        // a second copy of the name (not read by the thread)
    // 1: every frame is queued. 0 while the run control holds the input back: RTP/RTCP and
    // non-IPv4 frames are then dropped and counted in g_DiscardedPackets.
    std::atomic<int> queueAll{1};
    int quiet = 0;                  // 1: no message boxes
    CIPQueue* inputQueue = nullptr; // not owned
    // The most frames the input queue holds while the analysis falls behind: the frames past it
    // are dropped, counted in g_DiscardedPackets and logged (as the kernel counts those it could
    // not hand over in pcap_stats), rather than the queue taking all the memory there is.
    size_t queueLimit = kLiveQueueLimit;
    // Why the thread could not open its adapter, naming it, with libpcap's reason; written by
    // the thread before it signals its end, read by the run control after that.
    std::string openFailure;
};

// Capture modes.
enum : int {
    CAPTURE_MODE_ANALYZE = 1,
    CAPTURE_MODE_ANALYZE_AND_RECORD = 2,
    CAPTURE_MODE_RECORD = 3,
    CAPTURE_MODE_COUNT = 6,
};

// Result codes of Packet_Analyzer.
enum : int {
    CAPTURE_OK = 0,
    CAPTURE_NO_CONTROL = 1,
    CAPTURE_FIND_DEVICES_FAILED = 2,
    CAPTURE_NO_DEVICES = 3,
    CAPTURE_DEVICE_NOT_FOUND = 4,
    CAPTURE_OPEN_FAILED = 5,
    CAPTURE_NOT_ETHERNET = 6,
    CAPTURE_NO_ADDRESSES = 7,
    CAPTURE_FILTER_COMPILE_FAILED = 9,
    CAPTURE_FILTER_SET_FAILED = 10,
    CAPTURE_IN_USE = 11, // also a capture failure in the analyze loop
    CAPTURE_FAILED_ANALYZE = 11,
    CAPTURE_FAILED_ANALYZE_RECORD_NATIVE = 12,
    CAPTURE_FAILED_ANALYZE_RECORD_PCAP = 13,
    CAPTURE_FAILED_RECORD_NATIVE = 14,
    CAPTURE_FAILED_RECORD_PCAP_OR_COUNT = 15,
};

inline constexpr int kMaxCaptureAdapters = 64;
inline constexpr int kCaptureSnapLength = 65536;
inline constexpr int kCaptureBufferBytes = 256000000;
// The kernel buffer each capture thread asks for (kCaptureBufferBytes unless changed; tests that
// capture in several processes at once ask for less).
extern std::atomic<int> g_CaptureBufferBytes;
// While the input is held back, frames beyond this many waiting entries are dropped.
inline constexpr size_t kHeldBackQueueLimit = 256000;
// The capture filter buffer: a longer filter text is refused.
inline constexpr size_t kFilterBufferSize = 16384;

// The capture thread. Returns one of the result codes above.
int Packet_Analyzer(std::shared_ptr<CCaptureThreadControl> control);

// Closes the adapter's capture handle and drops its name from SelectedAdapters.
void CloseAdapter(int adapterIndex, const std::string& adapterName);
// Summed driver statistics of all open adapters: selector 1 received, 5 dropped, else 0.
int64_t GetCaptureStats(int selector);
// 1 when the filter compiles for the adapter's device, else 0. Needs no capture privileges.
int TestPacketFilter(const std::string& filter, int adapterIndex);
// Empties every slot of the handle table (closing what is open), as the analyzer start does.
void ResetAdapterHandles();
// The link type of an open adapter, -1 when its slot is empty.
int GetAdapterLinkType(int adapterIndex);
bool IsAdapterOpenForTest(int adapterIndex);

// Whether frame bytes pass the filter of a held-back input: false for RTP/RTCP over UDP and
// for everything that is not IPv4 (bare, or behind one 802.1Q tag).
bool PassesHeldBackFilter(const uint8_t* frame, size_t length);

// The names of the adapters chosen for the run.
extern CAdapterList SelectedAdapters;
// One of the capture modes; read by each capture thread when it starts reading.
extern std::atomic<int> CaptureMode;

// Frames and bytes captured in the current run (also advanced by the file loaders).
extern std::atomic<int64_t> g_CapturedFrames;
extern std::atomic<int64_t> g_CapturedBytes;
// The IP thread sees no frames in the record-only and count-only modes; the capture threads
// count them here instead, for the IP thread's Processed and IP bytes figures.
extern std::atomic<int64_t> g_CaptureProcessedFrames;
extern std::atomic<int64_t> g_CaptureProcessedBytes;
// Zeroes the four counters above (a statistics reset hook).
void ResetCaptureCounters();
