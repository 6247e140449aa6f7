#pragma once

#include "core/ActionItem.h"

#include <asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <string>

class CPeerSockets;

// The peer-send queue: where the Queue Writer thread hands the peer messages of the action queue
// (type 53), so that report actions never wait on a peer. Each message is written on the peer
// network thread through the registry: a message built for TCP goes over its peer's link (held
// there while the link is down), any other as a datagram. A write that fails is tried again
// after a growing pause, kMaxAttempts times in all, then given up and counted as dropped.
// A message that asks for a pause after it (a BYE, a REGISTER: the receiver needs a moment)
// keeps every later message back, in order, until the pause has passed; nobody waits for it.
//
// WriteToPeer may be called from any thread; everything else runs on the network thread.
class CPeerSendQueue : public PeerMessageSender {
public:
    static constexpr int kMaxAttempts = 5;
    // Messages waiting for their next attempt at most; past it a message is dropped at once.
    static constexpr std::size_t kMaxWaiting = 1024;
    static constexpr std::chrono::milliseconds kFirstPause{100};
    static constexpr std::chrono::milliseconds kLongestPause{3000};

    explicit CPeerSendQueue(CPeerSockets& registry);
    ~CPeerSendQueue() override;

    // Takes the item's message (its text, address and port) onto the queue: always 0, the
    // outcome is the queue's to handle.
    int WriteToPeer(const CActionItem& item) override;
    // Drops, on the network thread, what waits for the peer of that id: its retries and the
    // messages held for its link. Named by id and address, never by the peer object.
    void ForgetPeer(const std::string& peerId, const std::string& address, int port) override;
    // Queues a message from the network thread itself.
    void Send(std::string text, std::string address, int port, std::string name,
              int pauseAfterMs = 0, std::string peerId = std::string());
    // Ends every pending retry (the messages are dropped); on the network thread.
    void Cancel();

    // Whether the message names TCP as its transport (its request line's "transport=TCP").
    static bool IsBuiltForTCP(const std::string& text);

    std::size_t GetWaitingCount() const { return m_waiting.load(); }
    // Messages kept back by a pause.
    std::size_t GetPausedCount() const { return m_pausedCount.load(); }
    int64_t GetGivenUpCount() const { return m_givenUp.load(); }

private:
    struct Pending;
    void Attempt(const std::shared_ptr<Pending>& pending);
    // Sends the kept-back messages whose turn has come; on the network thread.
    void Release();
    void StartPause(std::chrono::milliseconds pause);

    using Clock = std::chrono::steady_clock;

    CPeerSockets& m_registry;
    std::list<std::shared_ptr<Pending>> m_retrying; // network thread only
    std::deque<std::shared_ptr<Pending>> m_paused;  // network thread only, in order
    Clock::time_point m_quietUntil{};               // network thread only
    std::unique_ptr<asio::steady_timer> m_pauseTimer;
    std::atomic<std::size_t> m_pausedCount{0};
    std::atomic<std::size_t> m_waiting{0};
    std::atomic<int64_t> m_givenUp{0};
};
