#pragma once

#include "core/InstanceCounters.h"
#include "core/Queue.h"
#include "peer/PeerLinkEvent.h"
#include "platform/Thread.h"

#include <cstdint>
#include <memory>
#include <string>

class CSipMessage;

// What one read of a peer link gave: a message text, or word that the link closed. Entries name
// their socket by id; the socket itself never leaves the peer network thread.
class CPeerData : public CPeerQueueItem,
                  private InstanceCounted<InstanceCounter::PeerDatasCreated,
                                          InstanceCounter::PeerDatasDeleted> {
public:
    CPeerData(uint64_t socketId, std::string text)
        : m_socketId(socketId), m_text(std::move(text)) {}
    ~CPeerData() override = default;

    const std::string& GetText() const { return m_text; }
    uint64_t GetSocketId() const { return m_socketId; }

private:
    uint64_t m_socketId = 0;
    std::string m_text;
};

// One entry of the inbound peer queue.
class CPeerQueueData : public CPeerData,
                       private InstanceCounted<InstanceCounter::PeerQueueDatasCreated,
                                               InstanceCounter::PeerQueueDatasDeleted> {
public:
    static constexpr int kMessage = 0;
    static constexpr int kSocketClosed = 1;

    // `received`: milliseconds since local midnight, taken now.
    CPeerQueueData(uint64_t socketId, std::string text, int kind);

    int GetKind() const { return m_kind; }
    uint32_t GetReceived() const { return m_received; }

    // Where it came from, and (closed entries) how the link ended.
    PeerLinkEvent link;

private:
    uint32_t m_received = 0;
    int m_kind = kMessage;
};

// The inbound peer queue: filled by the peer sockets, read by the command thread alone.
extern CPeerMessageQueue g_PeerMessageQueue;
// The entry a queue item is, null for an item of another kind.
std::unique_ptr<CPeerQueueData> TakePeerQueueData(std::unique_ptr<CPeerQueueItem> item);

// A received peer message as the main window gets it (CM_MESSAGE_RECEIVED; wParam is the
// socket's id): the parsed message and where it came from.
struct CReceivedPeerMessage {
    uint64_t socketId = 0;
    bool tcp = true;
    std::string remoteAddress;
    int remotePort = 0;
    std::string text;
    std::shared_ptr<CSipMessage> message;
};

// The peer command thread: takes the inbound entries one by one, parses each message with the
// SIP parser and posts it to the main window as CM_MESSAGE_RECEIVED; a closed link goes to the
// window as PM_DELETE_PEER_SOCKET (a link a peer of the probe's own asked for) or
// PM_PEER_SOCKET_CLOSED (any other), with its PeerLinkEvent. Returns 0 after an orderly stop,
// 1000 without a control record.
int CmdThread(ThreadControl* control, CPeerMessageQueue& queue);
// Starts it on `thread` ("CmdThreadProc") and waits for its start.
bool StartCmdThread(Thread& thread, CPeerMessageQueue& queue);
// Handles one entry as the command thread does (the thread's loop body).
void HandlePeerQueueData(const CPeerQueueData& entry);
