#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CIPQueue;

// Where a loader shows how far it is (the progress dialog in the GUI). Called on the loader's
// thread.
class CLoadProgress {
public:
    virtual ~CLoadProgress() = default;
    // The window's title line ("Loading ... Capture File..."); a progress without one ignores it.
    virtual void SetTitleText(const std::string& /*text*/) {}
    virtual void SetDetailText(const std::string& text) = 0;
    // Percent done; returns true when the user has cancelled.
    virtual bool SetProgress(int percent) = 0;
    virtual void HideProgress() = 0;
};

// Result codes of the loaders.
enum : int {
    LOAD_OK = 0,           // read to the end, or cancelled / stopped
    LOAD_EMPTY = 1,        // nothing to read (only the magic; an empty file; no frame at all)
    LOAD_BAD_MAGIC = 2,    // not a native capture file of this version
    LOAD_CANNOT_OPEN = 3,  // the file cannot be opened
    LOAD_PCAP_REFUSED = 4, // libpcap does not read it
    LOAD_READ_ERROR = 6,   // libpcap reported a read error
    LOAD_NO_IPV4 = 7,      // frames read, but none of them IPv4 (IPv6, PPPoE, ...)
    LOAD_LINK_TYPE = 8,    // a link type the layers do not decode (802.11, USB, ...)
};

// What a libpcap import learnt of its file: every frame of the file, those that went to the
// analysis, and the file's link type (a DLT_ value; -1 before libpcap opened it).
struct LoadFrameCounts {
    int64_t read = 0;
    int64_t imported = 0;
    int linkType = -1;
    // Why a file could not be opened or was refused: the system's reason, or libpcap's own
    // error text.
    std::string openError;
};

// Replays a native capture file into `queue` (frames tagged CQueued_Object::kReplayed).
// `progress` may be null.
int LoadCaptureFileToQueue(const std::string& path, CIPQueue& queue, CLoadProgress* progress);
// Imports the IPv4 frames (bare, behind Ethernet II with up to two VLAN tags, Linux cooked v1 or
// v2, or a BSD loopback header) of a libpcap or pcapng file into `queue` (frames tagged
// CQueued_Object::kImported), every one as an Ethernet II frame. `counts` (may be null) receives
// how many frames were read and imported, so that a file of other frames can be told from an
// empty one, the link type, which names the link type of a file refused with LOAD_LINK_TYPE,
// and the reason of a file that LOAD_CANNOT_OPEN or LOAD_PCAP_REFUSED turned away.
int LoadEtherealFileToQueue(const std::string& path, CIPQueue& queue, CLoadProgress* progress,
                            LoadFrameCounts* counts = nullptr);

// How a loader keeps pace with the analysis: by the fill of the queues, never by the clock. A
// loader hands its frames to the queue in batches of up to kLoaderBatch (one lock and at most one
// wake of the reader each) and waits only while more than the queue mark of frames wait for the
// analysis (its own queue and the IP queue together), its batches never taking them more than
// one past the mark: the file goes through as fast as the analysis takes it, in bounded memory,
// and no frame of a file is ever dropped for want of room. Held at the mark, it goes on once a
// quarter of the frames that wait have been taken. The program's import, `vantora -q FILE` and
// the replay tool all load so. The mark is a few milliseconds of analysis: enough that the
// analysis never waits for the file, small enough that the frames waiting (some 300 bytes each)
// do not weigh in a run's peak (20,000 of them were some 6 MiB).
inline constexpr size_t kLoaderQueueMark = 4096;
inline constexpr size_t kLoaderBatch = 64;
// Changes the mark (the tests hold a loader at a small one, or never with SIZE_MAX).
void SetLoaderQueueMark(size_t queueMark = kLoaderQueueMark);

// The frames between two progress updates for a file of this size (-1: size unknown).
int LoaderProgressStep(int64_t fileSize);

// Set by the analyzer stop and by a cancel in the progress dialog: the loaders stop reading.
extern std::atomic<bool> g_StopRequested;
// Native records whose length word was above the longest frame, and native files that ended
// inside a record (counts of the run).
extern std::atomic<int64_t> g_OverlongNativeRecords;
extern std::atomic<int64_t> g_TruncatedNativeRecords;
