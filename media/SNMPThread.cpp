#include "media/SNMPThread.h"

#include "core/Log.h"
#include "core/Statistics.h"
#include "media/SNMPTrapSender.h"
#include "media/TrapQueue.h"
#include "platform/Thread.h"

#include <thread>

namespace {

using std::chrono::milliseconds;

// The stop event alone also ends the thread (the queue may still accept), within this time:
// every close waits for it, and a quiet import's whole run is a close away from its end.
constexpr milliseconds kGetTimeout{20};
// A stopped queue answers at once; this keeps the loop from spinning until the stop event.
constexpr milliseconds kStoppedQueuePause{100};
// What is left at a stop is sent within this time, well inside the stop's own wait.
constexpr milliseconds kStopDrainLimit{5000};

void SendOne(const CAlertAlarm& record, CSNMPTrapSender& sender) {
    if (sender.IsDisabled())
        return;
    if (sender.SendSNMPTrap(record) == 0)
        g_SnmpTrapsSent.fetch_add(1, std::memory_order_relaxed);
}

int64_t QueueSize() {
    return static_cast<int64_t>(g_TrapQueue.GetCount());
}

} // namespace

int SNMPThread(ThreadControl* control, CTrapQueue& queue, CSNMPTrapSender& sender) {
    if (control == nullptr) {
        LogError("SNMP Thread : No thread control data received, terminating thread.");
        return 1;
    }
    control->start.Set();
    LogDebug("SNMP Thread : Startup event semaphore posted.");
    LogDebug("SNMP Thread : Starting.");
    sender.FindLibrary();

    while (!control->stop.IsSet()) {
        std::unique_ptr<CAlertAlarm> record = queue.Get(kGetTimeout);
        if (!record) {
            if (queue.IsStopped())
                control->stop.Wait(kStoppedQueuePause);
            continue;
        }
        SendOne(*record, sender);
    }

    // Traps queued before the stop still leave, as long as that is quick.
    const auto deadline = std::chrono::steady_clock::now() + kStopDrainLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::unique_ptr<CAlertAlarm> record = queue.RemoveHead();
        if (!record)
            break;
        SendOne(*record, sender);
    }

    control->complete.Set();
    LogDebug("SNMP Thread : Ending.");
    return 0;
}

bool StartSNMPThread(Thread& thread, CTrapQueue& queue, CSNMPTrapSender& sender) {
    if (&queue == &g_TrapQueue)
        SetStatisticsFigureSource(StatisticsFigure::SnmpQueueSize, &QueueSize);
    return thread.Start(
        "SNMPThread", ThreadPriority::Normal,
        [&queue, &sender](ThreadControl& control) { return SNMPThread(&control, queue, sender); });
}

size_t DrainTrapQueue(const CTrapQueue& queue, int attempts, std::chrono::milliseconds pause) {
    for (int attempt = 0; attempt < attempts && !queue.IsEmpty(); ++attempt) {
        LogInfo("StopAnalyzer: Draining SNMP Queue (%d Entries Left)",
                static_cast<int>(queue.GetCount()));
        std::this_thread::sleep_for(pause);
    }
    return queue.GetCount();
}
