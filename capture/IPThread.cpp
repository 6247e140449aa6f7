#include "capture/IPThread.h"

#include "capture/APOList.h"
#include "capture/FrameLookAhead.h"
#include "capture/IPLayer.h"
#include "capture/NetworkStatistics.h"
#include "capture/PacketParameters.h"
#include "capture/PacketRows.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "platform/MessageBus.h"
#include "platform/StrFormat.h"
#include "platform/Thread.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

std::atomic<int64_t> g_FirstPacketTime{0};
std::atomic<int64_t> g_LastPacketTime{0};

int64_t LastCaptureSeconds() {
    // The first frame sets only the first time; the latest is the later of the two.
    const int64_t last = std::max(g_LastPacketTime.load(std::memory_order_relaxed),
                                  g_FirstPacketTime.load(std::memory_order_relaxed));
    return last / 1000000;
}

namespace {

constexpr int kMaxFrameLength = 65535;
constexpr int kMinFrameLength = 20;
constexpr int kDrainedPassesBeforeExit = 100;
constexpr int64_t kRefreshInterval = 1000000; // one second of capture time
// A stopped queue answers at once; this keeps the loop from spinning until the stop event.
constexpr std::chrono::milliseconds kStoppedQueuePause{10};

// The session's first and latest packet times, from a frame that passed the buffer checks. A
// replayed session starts at its first frame's capture time; a live one started with the run, and
// keeps that start: its timed rows and its last one are counted from the same second.
void NoteCaptureTime(const CClock_Time& captureTime) {
    const int64_t time = captureTime.GetTime();
    if (g_FirstPacketTime.load(std::memory_order_relaxed) == 0) {
        g_FirstPacketTime.store(time, std::memory_order_relaxed);
        if (g_ReplayMode.load(std::memory_order_relaxed))
            g_SessionStartTime.store(time / 1000000, std::memory_order_relaxed);
    } else {
        g_LastPacketTime.store(time, std::memory_order_relaxed);
    }
}

// During replay the view is refreshed once per second of capture time.
void PaceReplayRefresh(int64_t& refreshMark) {
    const int64_t last = g_LastPacketTime.load(std::memory_order_relaxed);
    if (refreshMark == 0) {
        refreshMark = g_FirstPacketTime.load(std::memory_order_relaxed);
    } else if (last - refreshMark >= kRefreshInterval) {
        MessageBus::PostFrameMessage(UM_REFRESH_VIEW);
        refreshMark = last;
    }
}

bool PassesBufferChecks(const CQueued_Object& frame) {
    return frame.GetData() != nullptr && frame.GetLength() >= kMinFrameLength &&
           frame.GetLength() <= kMaxFrameLength;
}

// The slot of the frame's flow, from the hint the look-ahead left when there is one.
void PrefetchFlow(const CQueued_Object& frame, const CAPOList& flows) {
    if (frame.HasFlowHint())
        flows.PrefetchHash(frame.GetFlowHint());
    else
        PrefetchIPFrameFlow(frame.GetData(), frame.GetLength(), flows);
}

// The frame object's lines and those after it, where a frame made in one block keeps its first
// bytes (the headers), without reading the object: the merge thread wrote it on another core.
void PrefetchFrameObject(const CQueued_Object* frame) {
    const auto* object = reinterpret_cast<const char*>(frame);
    __builtin_prefetch(object);
    __builtin_prefetch(object + 64);
    __builtin_prefetch(object + 128);
}

// With thousands of calls the next frames and their flows' slots are not in the cache: the
// object of the frame three ahead is fetched, the bytes of the frame after next (its object
// fetched a frame before), and the slot of the next frame's flow, while this frame is analyzed.
// A batch's first frames are asked for as the batch begins. The bytes are asked for whole (up
// to a full Ethernet frame): a flow's first hundred datagrams are copied into the row spool,
// and on short calls, where every datagram is, the copy waited for the payload's lines that
// nothing had read before.
constexpr int kFrameBytesAhead = 1536;
constexpr size_t kObjectsAhead = 3;
void PrefetchAhead(const std::vector<std::unique_ptr<CQueued_Object>>& batch, size_t index,
                   const CAPOList& flows) {
    if (index == 0) {
        for (size_t i = 0; i < kObjectsAhead && i < batch.size(); ++i)
            PrefetchFrameObject(batch[i].get());
        if (!batch.empty())
            PrefetchFlow(*batch[0], flows);
    }
    if (index + kObjectsAhead < batch.size())
        PrefetchFrameObject(batch[index + kObjectsAhead].get());
    if (index + 2 < batch.size()) {
        const CQueued_Object& later = *batch[index + 2];
        if (later.GetData() != nullptr && later.GetLength() > 0) {
            const int length = std::min(later.GetLength(), kFrameBytesAhead);
            for (int line = 0; line < length; line += 64)
                __builtin_prefetch(later.GetData() + line);
            __builtin_prefetch(later.GetData() + length - 1);
        }
    }
    if (index + 1 < batch.size()) {
        PrefetchFlow(*batch[index + 1], flows);
    }
}

} // namespace

int IPThread(ThreadControl* control) {
    return IPThread(control, g_IPQueue, APOList());
}

int IPThread(ThreadControl* control, CIPQueue& queue, CAPOList& flows) {
    if (control == nullptr) {
        LogError("IPThread: No thread control data received, terminating thread.");
        return kIPThreadNoControl;
    }
    LogDebug("IP Thread : Starting.");
    if (const int code = ResetLayerStatistics(); code != 0) {
        auto text = std::make_shared<std::string>(
            StrFormat("Couldn't Initialize The ASN.1 Decoders.  Error code = %d", code));
        LogError("%s", text->c_str());
        MessageBus::PostFrameMessage(UM_CRITICAL_ERROR, 0, std::move(text));
        control->complete.Set();
        return kIPThreadStartupFailed;
    }
    LogDebug("IP Thread : Constants Initialized.");
    control->start.Set();
    LogDebug("IP Thread : Startup event semaphore posted.");
    DefaultPacketParameters.Set(CPacketParameters::kIPReports, 1);

    int drainedPasses = 0;
    int64_t refreshMark = 0;
    std::vector<std::unique_ptr<CQueued_Object>> batch;
    batch.reserve(kIPThreadBatch);
    while (!control->stop.IsSet()) {
        const size_t taken = queue.GetBatch(kIPThreadPollInterval, batch, kIPThreadBatch);
        if (taken == 0) {
            // Only a stopped queue comes back empty at once; a quiet one just times out.
            if (queue.IsStopped()) {
                if (++drainedPasses > kDrainedPassesBeforeExit &&
                    !g_AnalyzerRunning.load(std::memory_order_relaxed)) {
                    LogWarning("IP Thread Shut Down Manually");
                    return kIPThreadDrained;
                }
                control->stop.Wait(kStoppedQueuePause);
            }
            continue;
        }
        // The mode changes only between sessions: once a batch is enough to read it.
        const bool replay = Configuration.IsReplayMode();
        // The batch is over in far less than the second a flow's activity counts and the
        // millisecond a row's stamp counts: one reading of each clock serves all its frames.
        const CAPOList::BatchClock activityClock(flows);
        const CPacketRow::StampScope rowStamps;
        for (size_t i = 0; i < batch.size(); ++i) {
            PrefetchAhead(batch, i, flows);
            std::unique_ptr<CQueued_Object>& frame = batch[i];
            if (PassesBufferChecks(*frame))
                NoteCaptureTime(frame->GetCaptureTime());
            {
                // The analyzers find what was worked out for the frame ahead of this thread.
                const CAnalyzedFrameScope analyzed(*frame);
                AnalyzeIPFrame(*frame, flows);
            }
            if (replay)
                PaceReplayRefresh(refreshMark);
        }
        // The frames go at the batch's end: while more wait, the merge side frees them (their
        // last release reads the line it wrote last), and this thread, which the others wait
        // for, gets on with the next ones. Whoever waits for the queue to drain waits for the
        // whole batch; one report per batch keeps the count's cache line out of the frame loop.
        queue.Done(batch);
    }
    control->complete.Set();
    return 0;
}
