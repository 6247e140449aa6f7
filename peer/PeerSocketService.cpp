#include "peer/PeerSocketService.h"

#include "core/Log.h"
#include "peer/InboundPeerMessage.h"

CPeerSocketService::CPeerSocketService()
    : m_registry(std::make_unique<CPeerSockets>(m_loop)),
      m_sendQueue(std::make_unique<CPeerSendQueue>(*m_registry)) {}

CPeerSocketService::~CPeerSocketService() {
    Stop();
}

bool CPeerSocketService::Start(const Settings& settings) {
    if (m_running)
        return true;
    m_settings = settings;
    g_PeerMessageQueue.Start();
    if (!StartCmdThread(m_commandThread, g_PeerMessageQueue)) {
        LogError("Peer fabric: the command thread did not start.");
        return false;
    }
    if (!m_loop.Start()) {
        m_commandThread.Stop();
        return false;
    }
    m_running = true;
    m_loop.Call([this] {
        CPeerSockets& registry = *m_registry;
        registry.SetKnownAddresses(m_settings.knownAddresses);
        registry.SetWanPeers(m_settings.wanPeers);
        for (const auto& [address, port] : m_settings.wanPeers)
            registry.AddKnownAddress(address);
        if (const auto udp =
                registry.GetPeerUDPSocket(m_settings.localAddress, m_settings.commandPort))
            m_udpPort = udp->GetLocalPort();
        if (const auto listener =
                registry.CreateListenSocket(m_settings.localAddress, m_settings.commandPort))
            m_listenPort = listener->GetLocalPort();
        registry.StartReconnectTimer(m_settings.reconnectPeriod);
    });
    SetPeerMessageSender(m_sendQueue.get());
    LogInfo("Peer fabric: command port %s:%d (UDP %s, TCP %s).",
            m_settings.localAddress.empty() ? "*" : m_settings.localAddress.c_str(),
            m_settings.commandPort, m_udpPort != 0 ? "bound" : "not bound",
            m_listenPort != 0 ? "listening" : "not listening");
    return true;
}

void CPeerSocketService::Stop() {
    if (!m_running)
        return;
    m_running = false;
    SetPeerMessageSender(nullptr);
    m_loop.Call([this] {
        m_sendQueue->Cancel();
        m_registry->Clear();
    });
    m_loop.Stop();
    g_PeerMessageQueue.Stop();
    m_commandThread.Stop();
    const PeerSocketStatistics& counters = PeerSocketCounters();
    LogInfo("Peer fabric: %lld peer packets sent, %lld received, %lld write errors, %lld messages "
            "dropped.",
            static_cast<long long>(counters.packetsSent.load()),
            static_cast<long long>(counters.packetsReceived.load()),
            static_cast<long long>(counters.writeErrors.load()),
            static_cast<long long>(counters.droppedWrites.load()));
    const int64_t refused = counters.unknownSenders.load() + counters.oversized.load() +
                            counters.nulBytes.load() + counters.garbage.load();
    if (refused != 0)
        LogWarning("Peer fabric: %lld inbound peer messages refused (%lld from unknown senders, "
                   "%lld over the size limit, %lld with NUL bytes, %lld naming no method).",
                   static_cast<long long>(refused),
                   static_cast<long long>(counters.unknownSenders.load()),
                   static_cast<long long>(counters.oversized.load()),
                   static_cast<long long>(counters.nulBytes.load()),
                   static_cast<long long>(counters.garbage.load()));
}

void CPeerSocketService::Connect(const std::string& address, int port) {
    if (!m_running)
        return;
    m_loop.Post([this, address, port] {
        m_registry->AddKnownAddress(address);
        m_registry->GetPeerTCPSocket(m_settings.localAddress, address, port, true, true);
    });
}

void CPeerSocketService::RemoveLink(uint64_t socketId) {
    if (m_running)
        m_loop.Post([this, socketId] { m_registry->RemoveSocket(socketId); });
}

void CPeerSocketService::AddKnownAddress(const std::string& address) {
    if (m_running)
        m_loop.Post([this, address] { m_registry->AddKnownAddress(address); });
}

void CPeerSocketService::SetWanPeers(std::vector<std::pair<std::string, int>> peers) {
    if (m_running)
        m_loop.Post([this, peers = std::move(peers)]() mutable {
            for (const auto& [address, port] : peers)
                m_registry->AddKnownAddress(address);
            m_registry->SetWanPeers(std::move(peers));
        });
}
