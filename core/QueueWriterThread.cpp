#include "core/QueueWriterThread.h"

#include "core/Log.h"
#include "platform/Thread.h"

#include <algorithm>
#include <chrono>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kRetryPauseStep{100};
constexpr milliseconds kLongestRetryPause{3000};
// A stopped queue answers at once; this keeps the loop from spinning until the stop event.
constexpr milliseconds kStoppedQueuePause{100};
// The stop event alone also ends the thread (the queue may still accept), within this time.
constexpr milliseconds kGetTimeout{250};

// Pauses the thread, but not past its stop: a shut-down never waits for a back-off.
void Pause(ThreadControl& control, milliseconds pause) {
    control.stop.Wait(pause);
}

// A peer item that failed: back to the tail of the queue, or dropped for good once it has had
// its attempts or the queue no longer takes it.
void RetryPeerItem(ThreadControl& control, CActionQueue& queue, std::unique_ptr<CActionItem> item) {
    const int attempts = item->GetAttempts() + 1;
    if (attempts >= kMaxPeerItemAttempts) {
        LogWarning("QueueWriterThread: Giving up on action (%d) for %s@%s:%d after %d attempts.",
                   item->GetType(), item->GetPeerName().c_str(), item->GetPeerAddress().c_str(),
                   item->GetPeerPort(), attempts);
        return;
    }
    LogDebug("QueueWriterThread: Couldn't complete the requested action (%d) for %s@%s:%d. "
             "Re-adding transaction to queue...",
             item->GetType(), item->GetPeerName().c_str(), item->GetPeerAddress().c_str(),
             item->GetPeerPort());
    item->SetAttempts(attempts);
    // A refused item (the queue has been stopped) is dropped here.
    queue.Put(std::move(item));
    Pause(control, std::min(kRetryPauseStep * attempts, kLongestRetryPause));
}

} // namespace

int QueueWriterThread(ThreadControl* control, CActionQueue& queue) {
    if (control == nullptr) {
        LogError("Queue Writer Thread : No thread control data received, terminating thread.");
        return 1;
    }
    control->start.Set();
    LogDebug("Queue Writer Thread : Startup event semaphore posted.");
    LogDebug("Queue Writer Thread : Starting.");

    while (!control->stop.IsSet()) {
        std::unique_ptr<CActionItem> item = queue.Get(kGetTimeout);
        if (!item) {
            if (queue.IsStopped())
                Pause(*control, kStoppedQueuePause);
            continue;
        }
        const bool isPeerItem = item->GetType() == CActionItem::kWriteToPeer;
        if (isPeerItem)
            LogTrace(" @ QueueWriterThread: Sending peer message to %s@%s:%d...",
                     item->GetPeerName().c_str(), item->GetPeerAddress().c_str(),
                     item->GetPeerPort());
        else
            LogTrace(" @ QueueWriterThread: Processing action item type %d", item->GetType());

        if (HandleActionItem(item.get())) {
            LogDebug(" @ QueueWriterThread: Successfully processed action item.");
            if (item->GetAttempts() > 1)
                Pause(*control, kRetryPauseStep);
        } else if (isPeerItem) {
            RetryPeerItem(*control, queue, std::move(item));
        } else {
            LogDebug("QueueWriterThread: Could not process action item type %d", item->GetType());
        }
    }

    control->complete.Set();
    return 0;
}

bool StartQueueWriterThread(Thread& thread, CActionQueue& queue) {
    return thread.Start(
        "PeerThreadProc", ThreadPriority::BelowNormal,
        [&queue](ThreadControl& control) { return QueueWriterThread(&control, queue); });
}
