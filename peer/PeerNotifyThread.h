#pragma once

#include "core/Queue.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CAlertAlarm;
class CCallSummaryElement;

// One finished call for the peer notification thread: its summary rows, taken on the thread
// that ended it, while the call was whole.
struct CPeerNotifyItem {
    static constexpr int32_t kDiscard = 1;
    static constexpr int32_t kPublish = 2;

    CPeerNotifyItem();
    ~CPeerNotifyItem();

    int32_t action = kPublish;
    std::unique_ptr<CCallSummaryElement> call;
    bool watched = false;
    std::string sourceAddress;
    std::string destAddress;
};
using CPeerNotifyQueue = CQueue<CPeerNotifyItem>;

// The queue of finished calls; its one reader is the peer notification thread.
extern CPeerNotifyQueue PeerNotifyQueue;

// What the thread that owns the local peer is asked to publish: a package, its selector and
// either a finished document or an alert or alarm record.
struct PeerPublication {
    std::string package;
    int selector = 0;
    std::string text;
    std::shared_ptr<CAlertAlarm> event;
};

// Whether any peer subscribes to call or watch summaries, or to alerts and alarms: without,
// finished calls and raised events are not even queued. Set by the owner of the local peer.
void SetPeerCallSummariesWanted(bool wanted);
bool ArePeerCallSummariesWanted();
void SetPeerEventsWanted(bool wanted);
bool ArePeerEventsWanted();

// "PeerThreadProc": takes finished calls from PeerNotifyQueue and writes each as the call
// summary document the subscribers asked for (a summary, or with its details and streams
// from depth 2 on), to be published as call.summary and, for a watched call, watch.summary.
// Peer objects belong to another thread: the thread only hands over the finished texts.
class CPeerNotifyThread {
public:
    // Called on the notification thread with each finished document.
    using Deliver = std::function<void(PeerPublication publication)>;

    CPeerNotifyThread() = default;
    ~CPeerNotifyThread();
    CPeerNotifyThread(const CPeerNotifyThread&) = delete;
    CPeerNotifyThread& operator=(const CPeerNotifyThread&) = delete;

    // Starts the queue and the thread for the local peer of that id and name.
    bool Start(const std::string& peerId, const std::string& displayName, Deliver deliver);
    // Stops the queue (what waits is dropped) and the thread.
    void Stop();
    bool IsRunning() const { return m_thread.IsRunning(); }
    // The greatest call-status depth among the subscribers, at least 1.
    void SetDepth(int depth) { m_depth.store(depth < 1 ? 1 : depth); }
    int GetPublishedCount() const { return m_published.load(); }

private:
    int Run(ThreadControl& control);

    Thread m_thread;
    std::string m_peerId;
    std::string m_displayName;
    Deliver m_deliver;
    std::atomic<int> m_depth{1};
    std::atomic<int> m_published{0};
};
