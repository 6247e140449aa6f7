#include "peer/PeerSocket.h"

#include "core/Log.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerEventLoop.h"
#include "peer/PeerSocketRegistry.h"
#include "platform/StrFormat.h"

#include <asio/connect.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/write.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<uint64_t> g_NextSocketId{1};

struct ErrorText {
    int code;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {10014, "The lpSockAddrLen argument is incorrect."},
    {10022, "The socket is already bound to an address."},
    {10024, "No more file descriptors are available."},
    {10038, "The descriptor is a file, not a socket."},
    {10039, "A destination address is required."},
    {10047, "Addresses in the specified family cannot be used with this socket."},
    {10048, "The specified address is already in use."},
    {10049, "The specified address is not available from the local machine."},
    {10051, "The network cannot be reached from this host at this time."},
    {10054, "The remote host is not responding or has forcibly closed the connection"},
    {10055, "No buffer space is available. The socket cannot be connected."},
    {10056, "The socket is already connected."},
    {10057, "The socket is not connected."},
    {10060, "The attempt to connect timed out without establishing a connection."},
    {10061, "The attempt to connect was forcefully rejected."},
};

struct ErrnoCode {
    int error;
    int code;
};

constexpr ErrnoCode kErrnoCodes[] = {
    {EACCES, 10013},       {EFAULT, 10014},       {EINVAL, 10022},      {EMFILE, 10024},
    {ENFILE, 10024},       {EWOULDBLOCK, 10035},  {EINPROGRESS, 10036}, {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},  {EADDRNOTAVAIL, 10049},
    {ENETUNREACH, 10051},  {ECONNRESET, 10054},   {EPIPE, 10054},       {ENOBUFS, 10055},
    {EISCONN, 10056},      {ENOTCONN, 10057},     {ETIMEDOUT, 10060},   {ECONNREFUSED, 10061},
    {EHOSTUNREACH, 10065},
};

std::string ErrorOrUnknown(int code) {
    const std::string text = CPeerSocket::GetErrorText(code);
    return text.empty() ? StrFormat("Unknown Socket Error (%d)", code) : text;
}

template <class Socket>
void SetIntOption(Socket& socket, int level, int option, int value, const char* name,
                  const std::string& address, int port) {
    if (setsockopt(socket.native_handle(), level, option, &value, sizeof value) != 0)
        LogWarning("CPeerSocket : Could Not Set Socket Option %s On IP Address %s - Port %d - "
                   "Error Code %d",
                   name, address.c_str(), port,
                   CPeerSocket::SocketErrorCode(std::error_code(errno, std::generic_category())));
}

} // namespace

CPeerSocket::CPeerSocket(CPeerSockets& registry)
    : m_registry(registry), m_id(g_NextSocketId.fetch_add(1)) {}

CPeerSocket::~CPeerSocket() = default;

std::string CPeerSocket::GetErrorText(int code) {
    for (const ErrorText& row : kErrorTexts)
        if (row.code == code)
            return row.text;
    return std::string();
}

int CPeerSocket::SocketErrorCode(const std::error_code& error) {
    if (!error)
        return 0;
    if (error == asio::error::eof)
        return 10054;
    for (const ErrnoCode& row : kErrnoCodes)
        if (row.error == error.value())
            return row.code;
    return error.value();
}

PeerLinkEvent CPeerSocket::MakeLinkEvent() const {
    PeerLinkEvent event;
    event.socketId = m_id;
    event.tcp = IsTCP();
    event.accepted = m_accepted;
    event.owned = m_owned;
    event.localAddress = m_localAddress;
    event.localPort = m_localPort;
    event.remoteAddress = m_remoteAddress;
    event.remotePort = m_remotePort;
    event.error = m_lastError;
    return event;
}

void CPeerSocket::RefreshNames() {
    std::error_code error;
    if (m_udp) {
        const auto local = m_udp->local_endpoint(error);
        if (!error) {
            m_localAddress = local.address().to_string();
            m_localPort = local.port();
        }
    } else if (m_acceptor) {
        const auto local = m_acceptor->local_endpoint(error);
        if (!error) {
            m_localAddress = local.address().to_string();
            m_localPort = local.port();
        }
    } else if (m_tcp) {
        const auto local = m_tcp->local_endpoint(error);
        if (!error) {
            m_localAddress = local.address().to_string();
            m_localPort = local.port();
        }
        const auto remote = m_tcp->remote_endpoint(error);
        if (!error) {
            m_remoteAddress = remote.address().to_string();
            m_remotePort = remote.port();
        }
    }
}

bool CPeerSocket::Create(int port, PeerSocketKind kind, const std::string& localAddress) {
    m_kind = kind;
    std::error_code error;
    asio::ip::address_v4 address = asio::ip::address_v4::any();
    if (!localAddress.empty())
        address = asio::ip::make_address_v4(localAddress, error);
    asio::io_context& context = m_registry.GetLoop().Context();
    const auto fail = [&](const std::error_code& why) {
        LogError("CPeerSocket : Could Not Set Create Socket On IP Address %s - Port %d - Error "
                 "Code %d",
                 localAddress.c_str(), port, SocketErrorCode(why));
        m_udp.reset();
        m_tcp.reset();
        m_acceptor.reset();
        return false;
    };
    if (error)
        return fail(error);
    switch (kind) {
    case PeerSocketKind::Udp: {
        m_udp.emplace(context);
        const asio::ip::udp::endpoint endpoint(address, static_cast<unsigned short>(port));
        m_udp->open(endpoint.protocol(), error);
        if (!error)
            m_udp->bind(endpoint, error);
        if (error)
            return fail(error);
        break;
    }
    case PeerSocketKind::TcpListen: {
        m_acceptor.emplace(context);
        const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        m_acceptor->open(endpoint.protocol(), error);
        if (error)
            return fail(error);
        // A restarted probe takes its command port again at once, even while links of its
        // previous run linger in TIME_WAIT.
        m_acceptor->set_option(asio::socket_base::reuse_address(true), error);
        m_acceptor->bind(endpoint, error);
        if (error)
            return fail(error);
        break;
    }
    case PeerSocketKind::TcpLink: {
        m_tcp.emplace(context);
        const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        m_tcp->open(endpoint.protocol(), error);
        if (!error)
            m_tcp->bind(endpoint, error);
        if (error)
            return fail(error);
        SetStreamOptions();
        break;
    }
    }
    RefreshNames();
    return true;
}

void CPeerSocket::SetStreamOptions() {
    if (!m_tcp)
        return;
    // A dead peer is noticed within seconds: the first probe after 5 s of silence, then one a
    // second.
    const int idle = 5;
    const int interval = 1;
    if (setsockopt(m_tcp->native_handle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
        setsockopt(m_tcp->native_handle(), IPPROTO_TCP, TCP_KEEPINTVL, &interval,
                   sizeof interval) != 0)
        LogWarning("An error occured setting the TCP keepalive values (%d)",
                   SocketErrorCode(std::error_code(errno, std::generic_category())));
    SetIntOption(*m_tcp, SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE", m_localAddress, m_localPort);
    SetIntOption(*m_tcp, SOL_SOCKET, SO_RCVBUF, 65536, "SO_RCVBUF", m_localAddress, m_localPort);
    SetIntOption(*m_tcp, SOL_SOCKET, SO_SNDBUF, 65536, "SO_SNDBUF", m_localAddress, m_localPort);
    SetIntOption(*m_tcp, IPPROTO_TCP, TCP_NODELAY, 1, "TCP_NODELAY", m_localAddress, m_localPort);
}

bool CPeerSocket::Listen(int backlog) {
    if (!m_acceptor)
        return false;
    std::error_code error;
    m_acceptor->listen(backlog, error);
    if (error) {
        LogError("CPeerSocket : Could Not Listen On IP Address %s - Port %d - Error Code %d",
                 m_localAddress.c_str(), m_localPort, SocketErrorCode(error));
        return false;
    }
    AcceptNext();
    return true;
}

void CPeerSocket::StartReceiving() {
    if (m_udp)
        ReceiveDatagram();
    else if (m_tcp)
        ReceiveStream();
}

int CPeerSocket::Connect(const std::string& remoteAddress, int remotePort) {
    if (!m_tcp)
        return 10038;
    m_remoteAddress = remoteAddress;
    m_remotePort = remotePort;
    std::error_code error;
    const asio::ip::address_v4 address = asio::ip::make_address_v4(remoteAddress, error);
    if (!error) {
        ConnectTo(asio::ip::tcp::endpoint(address, static_cast<unsigned short>(remotePort)));
        return kWouldBlock;
    }
    // A host name: resolved without holding up the network thread.
    m_resolver.emplace(m_registry.GetLoop().Context());
    m_resolver->async_resolve(
        asio::ip::tcp::v4(), remoteAddress, std::to_string(remotePort),
        [self = shared_from_this()](const std::error_code& failed,
                                    const asio::ip::tcp::resolver::results_type& results) {
            if (self->m_closed)
                return;
            if (failed || results.empty()) {
                LogWarning("PeerSocket::OnConnect: From %s:%d To %s:%d the name cannot be "
                           "resolved (%s)",
                           self->m_localAddress.c_str(), self->m_localPort,
                           self->m_remoteAddress.c_str(), self->m_remotePort,
                           failed ? failed.message().c_str() : "no address");
                self->m_registry.OnConnectFailed(self);
                return;
            }
            self->ConnectTo(*results.begin());
        });
    return kWouldBlock;
}

void CPeerSocket::ConnectTo(const asio::ip::tcp::endpoint& endpoint) {
    m_tcp->async_connect(endpoint, [self = shared_from_this()](const std::error_code& error) {
        self->OnConnect(error);
    });
}

void CPeerSocket::OnConnect(const std::error_code& error) {
    if (m_closed)
        return;
    if (error) {
        const int code = SocketErrorCode(error);
        m_lastError = code;
        LogWarning("PeerSocket::OnConnect: From %s:%d To %s:%d %s", m_localAddress.c_str(),
                   m_localPort, m_remoteAddress.c_str(), m_remotePort,
                   ErrorOrUnknown(code).c_str());
        m_registry.OnConnectFailed(shared_from_this());
        return;
    }
    RefreshNames();
    m_connected = true;
    LogInfo("PeerSocket::OnConnect: TCP Socket From %s:%d To %s:%d is Now Connected.",
            m_localAddress.c_str(), m_localPort, m_remoteAddress.c_str(), m_remotePort);
    m_registry.OnLinkConnected(shared_from_this());
    ReceiveStream();
}

void CPeerSocket::AcceptNext() {
    m_acceptor->async_accept(
        [self = shared_from_this()](const std::error_code& error, asio::ip::tcp::socket link) {
            self->OnAccept(error, std::move(link));
        });
}

void CPeerSocket::OnAccept(const std::error_code& error, asio::ip::tcp::socket link) {
    if (m_closed || !m_acceptor || !m_acceptor->is_open())
        return;
    if (error) {
        LogDebug("PeerSocket OnAccept : TCP Socket Error. Code = %d", SocketErrorCode(error));
        AcceptNext();
        return;
    }
    std::error_code ignored;
    const auto remote = link.remote_endpoint(ignored);
    const std::string remoteAddress = remote.address().to_string();
    if (!m_registry.IsKnownSender(remoteAddress)) {
        link.close(ignored);
        AcceptNext();
        return;
    }
    auto accepted = std::make_shared<CPeerSocket>(m_registry);
    accepted->m_kind = PeerSocketKind::TcpLink;
    accepted->m_tcp.emplace(std::move(link));
    accepted->m_connected = true;
    accepted->m_accepted = true;
    accepted->SetStreamOptions();
    accepted->RefreshNames();
    LogInfo("PeerSocket OnAccept : TCP Socket From %s:%d To %s:%d is Now Connected. (%08x)",
            accepted->m_localAddress.c_str(), accepted->m_localPort,
            accepted->m_remoteAddress.c_str(), accepted->m_remotePort,
            static_cast<unsigned>(accepted->m_id));
    m_registry.OnLinkAccepted(accepted);
    accepted->ReceiveStream();
    AcceptNext();
}

void CPeerSocket::ReceiveDatagram() {
    m_udp->async_receive_from(
        asio::buffer(m_receiveBuffer), m_sender,
        [self = shared_from_this()](const std::error_code& error, std::size_t bytes) {
            self->OnReceive(error, bytes);
        });
}

void CPeerSocket::ReceiveStream() {
    m_tcp->async_read_some(
        asio::buffer(m_receiveBuffer),
        [self = shared_from_this()](const std::error_code& error, std::size_t bytes) {
            self->OnReceive(error, bytes);
        });
}

void CPeerSocket::Queue(std::string text, int kind) {
    auto entry = std::make_unique<CPeerQueueData>(m_id, std::move(text), kind);
    entry->link = MakeLinkEvent();
    g_PeerMessageQueue.Put(std::move(entry));
}

void CPeerSocket::OnReceive(const std::error_code& error, std::size_t bytes) {
    if (m_closed || error == asio::error::operation_aborted)
        return;
    if (error) {
        if (IsTCP()) {
            OnClose(SocketErrorCode(error));
            return;
        }
        const int code = SocketErrorCode(error);
        if (code != 10054)
            LogInfo("OnReceive : EC = %d (%s)", code, ErrorOrUnknown(code).c_str());
        ReceiveDatagram();
        return;
    }
    PeerSocketStatistics& counters = PeerSocketCounters();
    const std::string_view piece(m_receiveBuffer.data(), bytes);
    if (IsUDP()) {
        const std::string sender = m_sender.address().to_string();
        const int senderPort = m_sender.port();
        // The echo of this socket's own datagram goes without a word.
        const bool echo = sender == m_localAddress && senderPort == m_localPort;
        if (!echo && bytes == 0)
            LogInfo("OnReceive : Zero Bytes");
        if (!echo && bytes > 0 && m_registry.IsKnownSender(sender) &&
            CPeerSocketStream::CheckDatagram(piece)) {
            m_remoteAddress = sender;
            m_remotePort = senderPort;
            LogTrace("@ PeerSocket::OnReceive: Adding new UDP queue entry...");
            Queue(std::string(piece), CPeerQueueData::kMessage);
            LogTrace("@ PeerSocket::OnReceive: Added new UDP queue entry.");
            ++counters.messagesReceived;
            ++counters.packetsReceived;
        }
        ReceiveDatagram();
        return;
    }
    if (!m_connected) {
        LogInfo("OnReceive : Socket Not Connected");
        ReceiveStream();
        return;
    }
    std::vector<std::string> messages;
    const CPeerSocketStream::Verdict verdict = m_stream.Append(piece, messages);
    for (std::string& message : messages) {
        LogTrace("@ PeerSocket::OnReceive: Adding new TCP queue entry...");
        Queue(std::move(message), CPeerQueueData::kMessage);
        LogTrace("@ PeerSocket::OnReceive: Added new TCP queue entry.");
        ++counters.messagesReceived;
    }
    ++counters.packetsReceived;
    if (verdict == CPeerSocketStream::Verdict::Close) {
        ++counters.closedLinks;
        LogWarning("PeerSocket::OnReceive: TCP Socket From %s:%d To %s:%d sent text that is no "
                   "peer message; the link is closed.",
                   m_localAddress.c_str(), m_localPort, m_remoteAddress.c_str(), m_remotePort);
        std::error_code ignored;
        m_tcp->shutdown(asio::socket_base::shutdown_both, ignored);
        OnClose(10054);
        return;
    }
    ReceiveStream();
}

void CPeerSocket::OnClose(int error) {
    if (!m_connected)
        return;
    m_lastError = error;
    m_connected = false;
    LogInfo("PeerSocket OnClose : TCP Socket From %s:%d To %s:%d - Error Code = %d",
            m_localAddress.c_str(), m_localPort, m_remoteAddress.c_str(), m_remotePort, error);
    if (m_stream.GetBufferedLength() != 0)
        LogWarning("Peer Socket Aggreating Buffer Not Empty At OnClose");
    Queue(std::string(), CPeerQueueData::kSocketClosed);
}

bool CPeerSocket::Write(const std::string& text, const std::string& remoteAddress, int remotePort) {
    PeerSocketStatistics& counters = PeerSocketCounters();
    if (IsUDP()) {
        std::error_code error;
        const asio::ip::address_v4 address = asio::ip::make_address_v4(remoteAddress, error);
        if (!error && m_udp)
            m_udp->send_to(
                asio::buffer(text),
                asio::ip::udp::endpoint(address, static_cast<unsigned short>(remotePort)), 0,
                error);
        if (error || !m_udp) {
            ++counters.writeErrors;
            LogError("PeerSocket::UDP Socket Write Error - %s:%d (Code = %d)",
                     remoteAddress.c_str(), remotePort, error ? SocketErrorCode(error) : 10038);
            return false;
        }
        ++counters.packetsSent;
        return true;
    }
    LogDebug("PeerSocket::Write: writing TCP packet...");
    LogDebug("PeerSocket::Write: local: %s:%d connected: %s:%d, requested: %s:%d",
             m_localAddress.c_str(), m_localPort, m_remoteAddress.c_str(), m_remotePort,
             remoteAddress.c_str(), remotePort);
    if (!m_connected || !m_tcp) {
        LogError("CPeerSocket::TCP Socket Write Error - Socket Not Connected - %s:%d.",
                 m_remoteAddress.c_str(), m_remotePort);
        return false;
    }
    if (m_pendingBytes + text.size() > kMaxPendingBytes) {
        ++counters.writeErrors;
        LogError("PeerSocket::TCP Socket Write Error - %s:%d (Code = %d)", m_remoteAddress.c_str(),
                 m_remotePort, kWouldBlock);
        return false;
    }
    m_pendingBytes += text.size();
    m_pending.push_back(text);
    if (!m_writing)
        WriteNext();
    return true;
}

void CPeerSocket::WriteNext() {
    if (m_pending.empty() || !m_tcp || m_closed) {
        m_writing = false;
        return;
    }
    m_writing = true;
    // async_write goes on after a short send until the whole text is out.
    asio::async_write(*m_tcp, asio::buffer(m_pending.front()),
                      [self = shared_from_this()](const std::error_code& error, std::size_t bytes) {
                          self->OnSend(error, bytes);
                      });
}

void CPeerSocket::OnSend(const std::error_code& error, std::size_t bytes) {
    if (m_pending.empty())
        return;
    if (error) {
        // A text cut short by a broken link is never sent again in part: what is left goes.
        m_writing = false;
        m_pending.clear();
        m_pendingBytes = 0;
        if (m_closed || error == asio::error::operation_aborted)
            return;
        ++PeerSocketCounters().writeErrors;
        m_lastError = SocketErrorCode(error);
        LogError("PeerSocket::TCP Socket Write Error - %s:%d (Code = %d)", m_remoteAddress.c_str(),
                 m_remotePort, m_lastError);
        return;
    }
    LogDebug("PeerSocket: Sent %d bytes", static_cast<int>(bytes));
    ++PeerSocketCounters().packetsSent;
    m_pendingBytes -= m_pending.front().size();
    m_pending.pop_front();
    WriteNext();
}

void CPeerSocket::Close() {
    if (m_closed)
        return;
    m_closed = true;
    std::error_code ignored;
    if (m_udp) {
        LogInfo("PeerSocket Close : UDP Socket %s:%d", m_localAddress.c_str(), m_localPort);
        m_udp->close(ignored);
    }
    if (m_acceptor)
        m_acceptor->close(ignored);
    if (m_resolver)
        m_resolver->cancel();
    if (m_tcp) {
        LogInfo("PeerSocket Close : TCP Socket From %s:%d To %s:%d", m_localAddress.c_str(),
                m_localPort, m_remoteAddress.c_str(), m_remotePort);
        if (m_stream.GetBufferedLength() != 0)
            LogWarning("Peer Socket Aggreating Buffer Not Empty At Close");
        m_tcp->shutdown(asio::socket_base::shutdown_both, ignored);
        m_tcp->close(ignored);
    }
    m_connected = false;
}
