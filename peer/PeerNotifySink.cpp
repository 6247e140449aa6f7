#include "peer/PeerNotifySink.h"

#include "calls/VoIPCall.h"
#include "core/Log.h"
#include "peer/PeerNotifyThread.h"
#include "peerxml/CallRows.h"
#include "peerxml/CallSummaryElements.h"

#include <atomic>
#include <memory>

namespace {

std::atomic<int64_t> g_droppedCalls{0};

const std::shared_ptr<CCallRollupSink>& NotifySink() {
    static const std::shared_ptr<CCallRollupSink> sink = std::make_shared<CPeerNotifySink>();
    return sink;
}

} // namespace

void CPeerNotifySink::WriteReportRows(CVoIPCall& call) {
    if (!ArePeerCallSummariesWanted())
        return;
    if (PeerNotifyQueue.GetCount() >= kMaxWaiting) {
        if (g_droppedCalls.fetch_add(1) == 0)
            LogWarning("PeerThread: %d finished calls wait already; calls are not published "
                       "until the thread catches up.",
                       static_cast<int>(kMaxWaiting));
        return;
    }
    auto item = std::make_unique<CPeerNotifyItem>();
    item->call = BuildCallRows(call);
    item->watched = call.IsWatched();
    item->sourceAddress = call.GetSourceAddress();
    item->destAddress = call.GetDestAddress();
    if (!PeerNotifyQueue.Put(std::move(item)))
        LogDebug("PeerThread: the queue is stopped; a finished call is not published.");
}

int64_t CPeerNotifySink::GetDroppedCount() {
    return g_droppedCalls.load();
}

void InstallPeerNotifySink() {
    AddCallRollupSink(NotifySink());
}

void UninstallPeerNotifySink() {
    RemoveCallRollupSink(NotifySink());
}
