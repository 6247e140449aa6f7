#include "peer/PeerSocketRegistry.h"

#include "core/Log.h"
#include "core/ViewMessages.h"
#include "peer/PeerEventLoop.h"
#include "platform/MessageBus.h"
#include "platform/StrFormat.h"

#include <cstdlib>
#include <set>

namespace {

constexpr int kListenBacklog = 5;

unsigned Identity(const CPeerSocket::Handle& socket) {
    return static_cast<unsigned>(socket->GetId());
}

void PostLinkEvent(unsigned id, const CPeerSocket::Handle& socket) {
    MessageBus::PostFrameMessage(id, std::make_shared<PeerLinkEvent>(socket->MakeLinkEvent()));
}

} // namespace

CPeerSockets::CPeerSockets(CPeerEventLoop& loop) : m_loop(loop) {}

CPeerSockets::~CPeerSockets() {
    Clear();
}

std::string CPeerSockets::Key(const std::string& address, int port) {
    return StrFormat("%s:%d", address.c_str(), port);
}

CPeerSockets::Handle CPeerSockets::FindUDPSocket(const std::string& localAddress,
                                                 int localPort) const {
    const auto found = m_udp.find(Key(localAddress, localPort));
    return found == m_udp.end() ? nullptr : found->second;
}

CPeerSockets::Handle CPeerSockets::FindTCPSocket(const std::string& remoteAddress,
                                                 int remotePort) const {
    const auto found = m_tcp.find(Key(remoteAddress, remotePort));
    return found == m_tcp.end() ? nullptr : found->second;
}

CPeerSockets::Handle CPeerSockets::FindSocket(uint64_t id) const {
    for (const auto* map : {&m_udp, &m_tcp, &m_connecting})
        for (const auto& [key, socket] : *map)
            if (socket->GetId() == id)
                return socket;
    return nullptr;
}

int CPeerSockets::AddPeerUDPSocket(const std::string& localAddress, int localPort,
                                   const Handle& socket) {
    m_udp[Key(localAddress, localPort)] = socket;
    LogDebug("PeerSockets AddPeerUDPSocket : Added UDP Socket %08X %s:%d", Identity(socket),
             socket->GetLocalAddress().c_str(), socket->GetLocalPort());
    return 1;
}

int CPeerSockets::AddPeerTCPSocket(const std::string& address, int port, const Handle& socket) {
    m_tcp[Key(address, port)] = socket;
    LogDebug("PeerSockets AddPeerTCPSocket : Added TCP Socket %08X From %s:%d To %s:%d",
             Identity(socket), socket->GetLocalAddress().c_str(), socket->GetLocalPort(),
             socket->GetPeerAddress().c_str(), socket->GetPeerPort());
    return 1;
}

CPeerSockets::Handle CPeerSockets::MakeSocket(int port, PeerSocketKind kind,
                                              const std::string& localAddress) {
    auto socket = std::make_shared<CPeerSocket>(*this);
    if (!socket->Create(port, kind, localAddress))
        return nullptr;
    return socket;
}

CPeerSockets::Handle CPeerSockets::GetPeerUDPSocket(const std::string& localAddress,
                                                    int localPort) {
    if (Handle filed = FindUDPSocket(localAddress, localPort))
        return filed;
    return CreateUDPSocket(localAddress, localPort);
}

CPeerSockets::Handle CPeerSockets::CreateUDPSocket(const std::string& localAddress, int localPort) {
    Handle socket = MakeSocket(localPort, PeerSocketKind::Udp, localAddress);
    if (!socket) {
        LogWarning("PeerSocket Create UDP Socket : %s:%d Failed", localAddress.c_str(), localPort);
        return nullptr;
    }
    LogDebug("PeerSocket Create UDP Socket : %s:%d Successful", localAddress.c_str(), localPort);
    socket->SetConnected(true);
    AddPeerUDPSocket(localAddress, localPort, socket);
    socket->StartReceiving();
    return socket;
}

CPeerSockets::Handle CPeerSockets::CreateListenSocket(const std::string& localAddress,
                                                      int localPort) {
    Handle socket = MakeSocket(localPort, PeerSocketKind::TcpListen, localAddress);
    if (!socket) {
        LogWarning("PeerSocket Create A Local TCP Socket : %s:%d Failed", localAddress.c_str(),
                   localPort);
        return nullptr;
    }
    LogDebug("Created A Local TCP Socket %s:%d - Listening", localAddress.c_str(), localPort);
    AddPeerTCPSocket(socket->GetLocalAddress(), socket->GetLocalPort(), socket);
    if (!socket->Listen(kListenBacklog)) {
        m_tcp.erase(Key(socket->GetLocalAddress(), socket->GetLocalPort()));
        socket->Close();
        return nullptr;
    }
    return socket;
}

CPeerSockets::Handle CPeerSockets::GetPeerTCPSocket(const std::string& localAddress,
                                                    const std::string& remoteAddress,
                                                    int remotePort, bool owned, bool create) {
    const std::string key = Key(remoteAddress, remotePort);
    if (owned)
        m_tcpPeers.insert(key);
    if (Handle filed = FindTCPSocket(remoteAddress, remotePort)) {
        // A link that went down stays filed until the window has it removed; a new connect
        // takes its place at once.
        if (filed->IsConnected() || filed->GetKind() != PeerSocketKind::TcpLink || !create) {
            if (owned)
                filed->SetOwned(true);
            return filed;
        }
        RemoveTCPConnection(filed);
    }
    if (!create)
        return nullptr;
    // One connect per peer: a second ask while the first is under way gets the same socket.
    if (const auto connecting = m_connecting.find(key); connecting != m_connecting.end())
        return connecting->second;
    Handle socket = MakeSocket(0, PeerSocketKind::TcpLink, localAddress);
    if (!socket) {
        LogWarning("PeerSocket A Remote TCP Socket : %s Failed - %s", localAddress.c_str(),
                   "An unknown socket error occured");
        return nullptr;
    }
    LogDebug("PeerSocket Created A Remote TCP Socket : %s:%d::%s:%d - Attempting To Connect. "
             "(%08x)",
             socket->GetLocalAddress().c_str(), socket->GetLocalPort(), remoteAddress.c_str(),
             remotePort, Identity(socket));
    socket->SetOwned(owned);
    m_connecting[key] = socket;
    const int code = socket->Connect(remoteAddress, remotePort);
    if (code == 0) {
        LogDebug("CPeerSockets::GetPeerTCPSocket: Successfully connected to %s:%d",
                 remoteAddress.c_str(), remotePort);
    } else {
        LogDebug("CPeerSockets::GetPeerTCPSocket: Couldn't connect to %s:%d", remoteAddress.c_str(),
                 remotePort);
        if (code != CPeerSocket::kWouldBlock)
            LogError("CPeerSockets Connect Error %d - %s:%d To %s:%d", code,
                     socket->GetLocalAddress().c_str(), socket->GetLocalPort(),
                     remoteAddress.c_str(), remotePort);
    }
    return socket;
}

bool CPeerSockets::DetachTCPSocket(const Handle& socket) {
    if (!socket)
        return false;
    const auto filed = m_tcp.find(Key(socket->GetPeerAddress(), socket->GetPeerPort()));
    if (filed == m_tcp.end() || filed->second != socket)
        return false;
    m_tcp.erase(filed);
    return true;
}

void CPeerSockets::RemoveTCPConnection(const Handle& socket) {
    if (!socket) {
        LogDebug("PeerSockets: NULL Socket Passed To RemoveTCPConnection");
        return;
    }
    if (!DetachTCPSocket(socket)) {
        LogDebug("PeerSockets: Can't Fine TCP socket %08X In Socket List", Identity(socket));
        return;
    }
    LogDebug("PeerSockets: Closing TCP socket %08X on %s:%d", Identity(socket),
             socket->GetPeerAddress().c_str(), socket->GetPeerPort());
    socket->Close();
}

bool CPeerSockets::RemoveSocket(uint64_t id) {
    const Handle socket = FindSocket(id);
    if (!socket)
        return false;
    for (auto* map : {&m_udp, &m_tcp, &m_connecting})
        for (auto entry = map->begin(); entry != map->end();)
            entry = entry->second == socket ? map->erase(entry) : std::next(entry);
    LogDebug("PeerSockets: Closing TCP socket %08X on %s:%d", Identity(socket),
             socket->GetPeerAddress().c_str(), socket->GetPeerPort());
    socket->Close();
    return true;
}

void CPeerSockets::StartReconnectTimer(std::chrono::seconds period) {
    m_reconnectPeriod = std::max(period, std::chrono::seconds(1));
    if (!m_reconnectTimer)
        m_reconnectTimer = std::make_unique<asio::steady_timer>(m_loop.Context());
    m_reconnectTimer->expires_after(m_reconnectPeriod);
    m_reconnectTimer->async_wait([this](const std::error_code& error) {
        if (error)
            return;
        Reconnect();
        StartReconnectTimer(m_reconnectPeriod);
    });
}

void CPeerSockets::Clear() {
    if (m_reconnectTimer)
        m_reconnectTimer->cancel();
    LogInfo("PeerSockets::Clear Closing UDP sockets (count = %d)...",
            static_cast<int>(m_udp.size()));
    for (auto& [key, socket] : m_udp) {
        LogDebug("PeerSockets: Closing UDP socket %08X on %s", Identity(socket), key.c_str());
        socket->Close();
    }
    m_udp.clear();
    LogInfo("PeerSockets: Closing TCP sockets (count = %d)...", static_cast<int>(m_tcp.size()));
    for (auto& [key, socket] : m_tcp) {
        LogDebug("PeerSockets: Closing TCP socket %08X on %s", Identity(socket), key.c_str());
        socket->Close();
    }
    m_tcp.clear();
    for (auto& [key, socket] : m_connecting)
        socket->Close();
    m_connecting.clear();
    LogInfo("PeerSockets: Global Sockets Closed");
}

void CPeerSockets::OnLinkConnected(const Handle& socket) {
    m_connecting.erase(Key(socket->GetPeerAddress(), socket->GetPeerPort()));
    AddPeerTCPSocket(socket->GetPeerAddress(), socket->GetPeerPort(), socket);
    Flush(socket);
    PostLinkEvent(PM_PEER_SOCKET_CONNECTED, socket);
}

void CPeerSockets::OnConnectFailed(const Handle& socket) {
    const auto connecting = m_connecting.find(Key(socket->GetPeerAddress(), socket->GetPeerPort()));
    if (connecting != m_connecting.end() && connecting->second == socket)
        m_connecting.erase(connecting);
    socket->Close();
}

void CPeerSockets::OnLinkAccepted(const Handle& socket) {
    AddPeerTCPSocket(socket->GetPeerAddress(), socket->GetPeerPort(), socket);
    PostLinkEvent(PM_PEER_SOCKET_CONNECTED, socket);
}

void CPeerSockets::AddKnownAddress(const std::string& address) {
    if (!address.empty())
        m_known.insert(address);
}

void CPeerSockets::SetKnownAddresses(const std::vector<std::string>& addresses) {
    m_known.clear();
    for (const std::string& address : addresses)
        AddKnownAddress(address);
}

bool CPeerSockets::IsKnownSender(const std::string& address) {
    if (m_known.count(address) != 0)
        return true;
    ++PeerSocketCounters().unknownSenders;
    if (m_refused[address]++ == 0)
        LogWarning("Peer fabric: messages from %s are refused: it is no peer of this probe (not "
                   "in the WAN peer list, not a member, not configured).",
                   address.c_str());
    return false;
}

int64_t CPeerSockets::GetRefusedCount(const std::string& address) const {
    const auto found = m_refused.find(address);
    return found == m_refused.end() ? 0 : found->second;
}

bool CPeerSockets::IsTCPPeer(const std::string& address, int port) const {
    return m_tcpPeers.count(Key(address, port)) != 0;
}

std::size_t CPeerSockets::GetHeldCount(const std::string& address, int port) const {
    const auto found = m_held.find(Key(address, port));
    return found == m_held.end() ? 0 : found->second.size();
}

std::size_t CPeerSockets::DropHeld(const std::string& address, int port) {
    const auto found = m_held.find(Key(address, port));
    if (found == m_held.end())
        return 0;
    const std::size_t count = found->second.size();
    m_held.erase(found);
    return count;
}

CPeerSockets::WriteResult
CPeerSockets::WriteToPeer(const std::string& text, const std::string& address, int port, bool tcp) {
    if (tcp) {
        const Handle link = FindTCPSocket(address, port);
        if (link && link->IsConnected() && link->GetKind() == PeerSocketKind::TcpLink)
            return link->Write(text, address, port) ? WriteResult::Sent : WriteResult::Failed;
        if (!IsTCPPeer(address, port)) {
            LogError("CPeerSocket::TCP Socket Write Error - Socket Not Connected - %s:%d.",
                     address.c_str(), port);
            return WriteResult::Failed;
        }
        std::deque<std::string>& held = m_held[Key(address, port)];
        if (held.size() >= kMaxHeldMessages) {
            ++PeerSocketCounters().droppedWrites;
            LogWarning("Peer fabric: the link to %s:%d is down and %d messages wait for it; this "
                       "one is dropped.",
                       address.c_str(), port, static_cast<int>(held.size()));
            return WriteResult::Dropped;
        }
        held.push_back(text);
        ++PeerSocketCounters().heldWrites;
        return WriteResult::Held;
    }
    if (m_udp.empty()) {
        LogError("PeerSocket::UDP Socket Write Error - %s:%d (Code = %d)", address.c_str(), port,
                 10038);
        ++PeerSocketCounters().writeErrors;
        return WriteResult::Failed;
    }
    return m_udp.begin()->second->Write(text, address, port) ? WriteResult::Sent
                                                             : WriteResult::Failed;
}

void CPeerSockets::Flush(const Handle& link) {
    const auto held = m_held.find(Key(link->GetPeerAddress(), link->GetPeerPort()));
    if (held == m_held.end() || held->second.empty())
        return;
    LogInfo("PeerSocket::Socket Writes Now Unblocked - %s:%d. Accumulating Buffer Is %d records.",
            link->GetPeerAddress().c_str(), link->GetPeerPort(),
            static_cast<int>(held->second.size()));
    for (const std::string& text : held->second)
        link->Write(text, link->GetPeerAddress(), link->GetPeerPort());
    m_held.erase(held);
}

void CPeerSockets::SetWanPeers(std::vector<std::pair<std::string, int>> peers) {
    m_wanPeers = std::move(peers);
}

int CPeerSockets::Reconnect() {
    std::set<std::string> asked;
    int posted = 0;
    const auto ask = [&](const std::string& address, int port) {
        if (asked.count(address) != 0)
            return;
        const Handle link = FindTCPSocket(address, port);
        if ((link && link->IsConnected()) || m_connecting.count(Key(address, port)) != 0)
            return;
        asked.insert(address);
        LogDebug("Reconnect: Reconnecting to %s:%d", address.c_str(), port);
        MessageBus::PostFrameMessage(PM_SEND_PEER_CONNECT, port,
                                     std::make_shared<std::string>(address));
        ++posted;
    };
    for (const std::string& key : m_tcpPeers) {
        const std::size_t colon = key.rfind(':');
        ask(key.substr(0, colon), std::atoi(key.c_str() + colon + 1));
    }
    for (const auto& [address, port] : m_wanPeers)
        ask(address, port);
    return posted;
}
