#include "peer/PeerNotifyThread.h"

#include "core/Log.h"
#include "peer/EventPackages.h"
#include "peer/PeerNotifySink.h"
#include "peerxml/CallSummaryElements.h"
#include "peerxml/PeerFabric.h"

#include <chrono>

CPeerNotifyQueue PeerNotifyQueue;

namespace {

// How long a take waits before the stop event is looked at again.
constexpr std::chrono::milliseconds kNotifyTakeTimeout{250};

std::atomic<bool> g_callSummariesWanted{false};
std::atomic<bool> g_eventsWanted{false};

} // namespace

CPeerNotifyItem::CPeerNotifyItem() = default;
CPeerNotifyItem::~CPeerNotifyItem() = default;

void SetPeerCallSummariesWanted(bool wanted) {
    g_callSummariesWanted.store(wanted, std::memory_order_release);
}

bool ArePeerCallSummariesWanted() {
    return g_callSummariesWanted.load(std::memory_order_acquire);
}

void SetPeerEventsWanted(bool wanted) {
    g_eventsWanted.store(wanted, std::memory_order_release);
}

bool ArePeerEventsWanted() {
    return g_eventsWanted.load(std::memory_order_acquire);
}

CPeerNotifyThread::~CPeerNotifyThread() {
    Stop();
}

bool CPeerNotifyThread::Start(const std::string& peerId, const std::string& displayName,
                              Deliver deliver) {
    if (m_thread.IsRunning())
        return true;
    m_peerId = peerId;
    m_displayName = displayName;
    m_deliver = std::move(deliver);
    PeerNotifyQueue.Start();
    return m_thread.Start("PeerThreadProc", ThreadPriority::Normal,
                          [this](ThreadControl& control) { return Run(control); });
}

void CPeerNotifyThread::Stop() {
    if (!m_thread.IsRunning())
        return;
    // The stop wakes the take at once; what still waits is dropped with the queue's items.
    PeerNotifyQueue.Stop();
    if (!m_thread.Stop())
        LogError("PeerThread: the thread did not stop in time.");
}

int CPeerNotifyThread::Run(ThreadControl& control) {
    LogInfo("PeerThread: Starting thread for %s", m_displayName.c_str());
    control.start.Set();
    while (!control.stop.IsSet()) {
        std::unique_ptr<CPeerNotifyItem> item = PeerNotifyQueue.Get(kNotifyTakeTimeout);
        if (!item) {
            if (PeerNotifyQueue.IsStopped())
                control.stop.Wait(kNotifyTakeTimeout);
            continue;
        }
        LogTrace("PeerThread: got one.  Action is %d", item->action);
        if (item->action != CPeerNotifyItem::kPublish || !item->call)
            continue;
        LogTrace("Have a call from %s to %s", item->sourceAddress.c_str(),
                 item->destAddress.c_str());
        // A summary alone, unless a subscriber asked for the call's details and streams.
        if (m_depth.load() < 2)
            item->call->DeleteChildren();
        PeerPublication publication;
        publication.package = kCallSummaryPackage;
        publication.selector = 1;
        BuildPeerXmlDocument(m_peerId, item->call->ToXml(), publication.text);
        // Counted before it is handed over: whoever sees the publication sees it counted.
        ++m_published;
        if (item->watched) {
            PeerPublication watch = publication;
            watch.package = kWatchSummaryPackage;
            m_deliver(std::move(publication));
            m_deliver(std::move(watch));
        } else {
            m_deliver(std::move(publication));
        }
        LogTrace("Notify called");
    }
    if (const int64_t dropped = CPeerNotifySink::GetDroppedCount(); dropped != 0)
        LogWarning("PeerThread: %lld finished calls were not published: too many waited.",
                   static_cast<long long>(dropped));
    LogDebug("PeerThread: Stopping");
    return 0;
}
