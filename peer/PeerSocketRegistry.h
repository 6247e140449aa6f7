#pragma once

#include "peer/PeerSocket.h"

#include <asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CPeerEventLoop;

// The registry of the peer links: every UDP socket filed by the local address and port it is
// bound to, every TCP link by the remote address and port it reaches (the listening socket by its
// own), and the connects under way, one per remote address and port. It owns the sockets filed
// in it and closes them when they are removed.
//
// It also keeps what the links need to know of the peers: which senders may reach the probe
// (the allow-list: the WAN peers, the members, the configured addresses; any other sender is
// refused, logged once and counted), which peers are reached over TCP, and the messages held
// for a TCP peer while its link is down (at most kMaxHeldMessages each, the rest counted as
// dropped), sent once the link is back.
//
// Belongs to the peer network thread: every call is made on it (through CPeerEventLoop::Post or
// Call), as are the socket notifications that file and close links, so nothing here is locked.
class CPeerSockets {
public:
    using Handle = CPeerSocket::Handle;
    static constexpr std::size_t kMaxHeldMessages = 256;

    enum class WriteResult {
        Sent,   // handed to the link or the datagram socket
        Held,   // the peer's TCP link is down: held until it is back
        Failed, // not sent: no socket, or the send failed (the sender may try again)
        Dropped // the peer's hold is full: the message is lost (counted)
    };

    explicit CPeerSockets(CPeerEventLoop& loop);
    ~CPeerSockets();
    CPeerSockets(const CPeerSockets&) = delete;
    CPeerSockets& operator=(const CPeerSockets&) = delete;

    CPeerEventLoop& GetLoop() { return m_loop; }

    Handle FindUDPSocket(const std::string& localAddress, int localPort) const;
    Handle FindTCPSocket(const std::string& remoteAddress, int remotePort) const;
    Handle FindSocket(uint64_t id) const;
    int AddPeerUDPSocket(const std::string& localAddress, int localPort, const Handle& socket);
    int AddPeerTCPSocket(const std::string& address, int port, const Handle& socket);

    // The socket filed for the local address and port, made, bound and filed when there is none.
    Handle GetPeerUDPSocket(const std::string& localAddress, int localPort);
    // A new one, filed in place of any other under the key.
    Handle CreateUDPSocket(const std::string& localAddress, int localPort);
    Handle CreateListenSocket(const std::string& localAddress, int localPort);
    // The link filed for the remote address and port; without one and with `create`, the connect
    // under way for it or a new one (bound to the local address, any port). `owned`: a peer of the
    // probe's own asks for it, so the peer is reached over TCP from now on. Null when no link is
    // filed and none could be started.
    Handle GetPeerTCPSocket(const std::string& localAddress, const std::string& remoteAddress,
                            int remotePort, bool owned, bool create);

    // Takes the link out of the map (not closed); false when its key names another socket.
    bool DetachTCPSocket(const Handle& socket);
    // Takes the link out, closes it and lets it go; a link not filed changes nothing.
    void RemoveTCPConnection(const Handle& socket);
    // The same for the socket of that id, filed or still connecting; false when there is none.
    bool RemoveSocket(uint64_t id);
    // Closes every socket: the UDP sockets, then the TCP links, then the connects under way.
    void Clear();

    // ---- The sockets' notifications.
    // A connect completed: the link is filed, held messages go out, the window is told.
    void OnLinkConnected(const Handle& socket);
    // A connect failed: the socket is let go.
    void OnConnectFailed(const Handle& socket);
    // A link was accepted: it is filed and the window told.
    void OnLinkAccepted(const Handle& socket);

    // ---- Who may reach the probe.
    void AddKnownAddress(const std::string& address);
    void SetKnownAddresses(const std::vector<std::string>& addresses);
    // True for a known sender; a refused one is logged the first time and counted every time.
    bool IsKnownSender(const std::string& address);
    int64_t GetRefusedCount(const std::string& address) const;

    // ---- Writes to a peer by its contact address and port: over its TCP link (`tcp`), held
    // while the link of a TCP peer is down, else as a datagram.
    WriteResult WriteToPeer(const std::string& text, const std::string& address, int port,
                            bool tcp);
    std::size_t GetHeldCount(const std::string& address, int port) const;
    // Drops what is held for that peer's link; the number dropped.
    std::size_t DropHeld(const std::string& address, int port);
    bool IsTCPPeer(const std::string& address, int port) const;

    // ---- The WAN peers, and the walk that asks the window to connect the ones without a link
    // (PM_SEND_PEER_CONNECT), each address once.
    void SetWanPeers(std::vector<std::pair<std::string, int>> peers);
    int Reconnect();
    // Runs Reconnect every `period` until Clear.
    void StartReconnectTimer(std::chrono::seconds period);

    std::size_t GetUDPCount() const { return m_udp.size(); }
    std::size_t GetTCPCount() const { return m_tcp.size(); }
    std::size_t GetConnectingCount() const { return m_connecting.size(); }

private:
    static std::string Key(const std::string& address, int port);
    void Flush(const Handle& link);
    Handle MakeSocket(int port, PeerSocketKind kind, const std::string& localAddress);

    CPeerEventLoop& m_loop;
    std::map<std::string, Handle> m_udp;
    std::map<std::string, Handle> m_tcp;
    std::map<std::string, Handle> m_connecting; // by remote address and port
    std::set<std::string> m_known;
    std::map<std::string, int64_t> m_refused;
    std::set<std::string> m_tcpPeers; // "address:port" of the peers reached over TCP
    std::map<std::string, std::deque<std::string>> m_held;
    std::vector<std::pair<std::string, int>> m_wanPeers;
    std::unique_ptr<asio::steady_timer> m_reconnectTimer;
    std::chrono::seconds m_reconnectPeriod{0};
};
