#include "peer/PeerSendQueue.h"

#include "core/Log.h"
#include "peer/PeerEventLoop.h"
#include "peer/PeerSocketRegistry.h"
#include "peer/PeeringTotals.h"

#include <algorithm>

struct CPeerSendQueue::Pending {
    Pending(asio::io_context& context, std::string text, std::string address, int port,
            std::string name, int pauseAfterMs, std::string peerId)
        : timer(context), text(std::move(text)), address(std::move(address)), port(port),
          name(std::move(name)), pauseAfterMs(pauseAfterMs), peerId(std::move(peerId)) {}

    asio::steady_timer timer;
    std::string text;
    std::string address;
    int port = 0;
    std::string name;
    int pauseAfterMs = 0;
    std::string peerId;
    int attempts = 0;
    bool forgotten = false;
};

CPeerSendQueue::CPeerSendQueue(CPeerSockets& registry) : m_registry(registry) {}

CPeerSendQueue::~CPeerSendQueue() = default;

bool CPeerSendQueue::IsBuiltForTCP(const std::string& text) {
    const std::string_view requestLine = std::string_view(text).substr(0, text.find("\r\n"));
    std::string lowered(requestLine);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered.find(";transport=tcp") != std::string::npos;
}

int CPeerSendQueue::WriteToPeer(const CActionItem& item) {
    if (m_waiting.load() >= kMaxWaiting) {
        ++PeerSocketCounters().droppedWrites;
        ++m_givenUp;
        LogWarning("Peer fabric: %d peer messages wait already; the one to %s:%d is dropped.",
                   static_cast<int>(kMaxWaiting), item.GetPeerAddress().c_str(),
                   item.GetPeerPort());
        return 0;
    }
    ++m_waiting;
    m_registry.GetLoop().Post([this, text = item.GetText(), address = item.GetPeerAddress(),
                               port = item.GetPeerPort(), name = item.GetPeerName(),
                               pause = item.GetPauseAfterMs(),
                               peerId = item.GetPeerId()]() mutable {
        --m_waiting;
        Send(std::move(text), std::move(address), port, std::move(name), pause,
             std::move(peerId));
    });
    return 0;
}

void CPeerSendQueue::Send(std::string text, std::string address, int port, std::string name,
                          int pauseAfterMs, std::string peerId) {
    auto pending = std::make_shared<Pending>(m_registry.GetLoop().Context(), std::move(text),
                                             std::move(address), port, std::move(name),
                                             pauseAfterMs, std::move(peerId));
    if (m_paused.empty() && Clock::now() >= m_quietUntil) {
        Attempt(pending);
        return;
    }
    if (m_paused.size() >= kMaxWaiting) {
        ++PeerSocketCounters().droppedWrites;
        ++m_givenUp;
        LogWarning("Peer fabric: %d peer messages wait for a pause to pass; the one to %s:%d is "
                   "dropped.",
                   static_cast<int>(kMaxWaiting), pending->address.c_str(), pending->port);
        return;
    }
    m_paused.push_back(pending);
    ++m_pausedCount;
}

void CPeerSendQueue::Release() {
    while (!m_paused.empty() && Clock::now() >= m_quietUntil) {
        const std::shared_ptr<Pending> next = m_paused.front();
        m_paused.pop_front();
        --m_pausedCount;
        Attempt(next);
    }
}

void CPeerSendQueue::Attempt(const std::shared_ptr<Pending>& pending) {
    ++pending->attempts;
    const CPeerSockets::WriteResult result = m_registry.WriteToPeer(
        pending->text, pending->address, pending->port, IsBuiltForTCP(pending->text));
    // The pause follows the first attempt: a retry goes at its own pace.
    if (pending->attempts == 1 && pending->pauseAfterMs > 0)
        StartPause(std::chrono::milliseconds(pending->pauseAfterMs));
    if (result != CPeerSockets::WriteResult::Failed) {
        if (result != CPeerSockets::WriteResult::Dropped)
            CountOutgoingPeerMessage(pending->text);
        return;
    }
    if (pending->attempts >= kMaxAttempts || m_retrying.size() >= kMaxWaiting) {
        ++PeerSocketCounters().droppedWrites;
        ++m_givenUp;
        LogWarning("Peer fabric: giving up on a message to %s@%s:%d after %d attempts.",
                   pending->name.c_str(), pending->address.c_str(), pending->port,
                   pending->attempts);
        return;
    }
    const auto pause = std::min(kFirstPause * (1 << (pending->attempts - 1)), kLongestPause);
    LogDebug("Peer fabric: a message to %s@%s:%d failed (attempt %d); trying again in %d ms.",
             pending->name.c_str(), pending->address.c_str(), pending->port, pending->attempts,
             static_cast<int>(pause.count()));
    m_retrying.push_back(pending);
    pending->timer.expires_after(pause);
    pending->timer.async_wait([this, pending](const std::error_code& error) {
        m_retrying.remove(pending);
        if (!error && !pending->forgotten)
            Attempt(pending);
    });
}

void CPeerSendQueue::StartPause(std::chrono::milliseconds pause) {
    m_quietUntil = std::max(m_quietUntil, Clock::now() + pause);
    if (!m_pauseTimer)
        m_pauseTimer = std::make_unique<asio::steady_timer>(m_registry.GetLoop().Context());
    m_pauseTimer->expires_at(m_quietUntil);
    m_pauseTimer->async_wait([this](const std::error_code& error) {
        if (!error)
            Release();
    });
}

void CPeerSendQueue::ForgetPeer(const std::string& peerId, const std::string& address, int port) {
    // Behind every message the Queue Writer handed over before: on the loop, in order.
    m_registry.GetLoop().Post([this, peerId, address, port] {
        int64_t dropped = 0;
        for (const std::shared_ptr<Pending>& pending : m_retrying) {
            if (pending->forgotten || peerId.empty() || pending->peerId != peerId)
                continue;
            pending->forgotten = true;
            pending->timer.cancel();
            ++dropped;
        }
        // Kept back by a pause: taken out, the others keep their order.
        const auto kept = std::remove_if(
            m_paused.begin(), m_paused.end(), [&](const std::shared_ptr<Pending>& pending) {
                return !peerId.empty() && pending->peerId == peerId;
            });
        const auto forgotten = static_cast<std::size_t>(std::distance(kept, m_paused.end()));
        m_paused.erase(kept, m_paused.end());
        m_pausedCount -= forgotten;
        dropped += static_cast<int64_t>(forgotten);
        dropped += static_cast<int64_t>(m_registry.DropHeld(address, port));
        if (dropped == 0)
            return;
        PeerSocketCounters().droppedWrites += dropped;
        m_givenUp += dropped;
        LogInfo("Peer fabric: %lld messages to %s at %s:%d are dropped: the peer is gone.",
                static_cast<long long>(dropped), peerId.c_str(), address.c_str(), port);
    });
}

void CPeerSendQueue::Cancel() {
    for (const std::shared_ptr<Pending>& pending : m_retrying)
        pending->timer.cancel();
    if (m_pauseTimer)
        m_pauseTimer->cancel();
    m_pausedCount -= m_paused.size();
    m_paused.clear();
}
