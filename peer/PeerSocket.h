#pragma once

#include "peer/PeerLinkEvent.h"

#include "peer/PeerSocketStream.h"

#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

class CPeerSockets;

enum class PeerSocketKind {
    Udp,       // one datagram socket per local address and port, shared by the peers it reaches
    TcpLink,   // a stream link to one peer, connected by this probe or accepted from the peer
    TcpListen, // the command port's listening socket
};

// One link of the peer fabric over POSIX sockets (asio): a UDP socket bound to one local address
// and port, a TCP link to one remote peer, or the TCP listening socket of the command port.
//
// A socket belongs to the peer network thread (CPeerEventLoop): it is made, used, notified and
// closed there only, and the registry (CPeerSockets) owns it while it is filed. What arrives is
// cut into messages and put on the inbound peer queue (InboundPeerMessage.h) with the socket's
// id; a link that ends puts its closed entry there too.
//
// Error codes are given as the Windows Sockets numbers the log lines have always carried
// (10061 for a refused connection, 10048 for an address in use, ...).
class CPeerSocket : public std::enable_shared_from_this<CPeerSocket> {
public:
    using Handle = std::shared_ptr<CPeerSocket>;

    static constexpr int kWouldBlock = 10035;
    // A link whose peer reads too slowly holds at most this much unsent text.
    static constexpr std::size_t kMaxPendingBytes = 1 << 20;

    explicit CPeerSocket(CPeerSockets& registry);
    ~CPeerSocket();
    CPeerSocket(const CPeerSocket&) = delete;
    CPeerSocket& operator=(const CPeerSocket&) = delete;

    // Creates and binds the socket (port 0: the system chooses; an empty address: every
    // interface) and sets the options of its kind. False, with the reason logged, when it cannot.
    bool Create(int port, PeerSocketKind kind, const std::string& localAddress);
    // Starts accepting links (a listening socket) or reading (UDP, and an accepted link).
    bool Listen(int backlog);
    void StartReceiving();
    // Starts connecting a TCP link to the address (a dotted quad or a host name) and port. 0
    // when it connected at once, kWouldBlock while under way, else the error code.
    int Connect(const std::string& remoteAddress, int remotePort);

    // Sends one peer message text. UDP: one datagram to the address and port. TCP: the text goes
    // to the link's own peer, whole and in order (a short send is continued when the link can
    // take more), whatever the address given. False when it cannot be sent.
    bool Write(const std::string& text, const std::string& remoteAddress, int remotePort);
    // Stops notifications and closes the link.
    void Close();

    // The text of a Windows Sockets error code, empty for a code outside the table.
    static std::string GetErrorText(int code);
    // The Windows Sockets number of a system error (the error's own value when it has none).
    static int SocketErrorCode(const std::error_code& error);

    uint64_t GetId() const { return m_id; }
    PeerSocketKind GetKind() const { return m_kind; }
    bool IsTCP() const { return m_kind != PeerSocketKind::Udp; }
    bool IsUDP() const { return m_kind == PeerSocketKind::Udp; }
    bool IsConnected() const { return m_connected; }
    void SetConnected(bool connected) { m_connected = connected; }
    bool IsAccepted() const { return m_accepted; }
    bool IsOwned() const { return m_owned; }
    void SetOwned(bool owned) { m_owned = owned; }
    int GetLastError() const { return m_lastError; }
    const std::string& GetLocalAddress() const { return m_localAddress; }
    int GetLocalPort() const { return m_localPort; }
    const std::string& GetPeerAddress() const { return m_remoteAddress; }
    int GetPeerPort() const { return m_remotePort; }
    void SetPeerAddress(const std::string& address) { m_remoteAddress = address; }
    void SetPeerPort(int port) { m_remotePort = port; }
    std::size_t GetPendingBytes() const { return m_pendingBytes; }
    std::size_t GetBufferedLength() const { return m_stream.GetBufferedLength(); }
    PeerLinkEvent MakeLinkEvent() const;

private:
    void RefreshNames();
    void SetStreamOptions();
    void ConnectTo(const asio::ip::tcp::endpoint& endpoint);
    void ReceiveDatagram();
    void ReceiveStream();
    void AcceptNext();
    void OnReceive(const std::error_code& error, std::size_t bytes);
    void OnAccept(const std::error_code& error, asio::ip::tcp::socket link);
    void OnConnect(const std::error_code& error);
    void OnClose(int error);
    void OnSend(const std::error_code& error, std::size_t bytes);
    void WriteNext();
    void Queue(std::string text, int kind);

    CPeerSockets& m_registry;
    const uint64_t m_id;
    PeerSocketKind m_kind = PeerSocketKind::Udp;
    std::optional<asio::ip::udp::socket> m_udp;
    std::optional<asio::ip::tcp::socket> m_tcp;
    std::optional<asio::ip::tcp::acceptor> m_acceptor;
    std::optional<asio::ip::tcp::resolver> m_resolver;
    asio::ip::udp::endpoint m_sender;
    std::array<char, CPeerSocketStream::kMaxMessageLength> m_receiveBuffer{};
    CPeerSocketStream m_stream;
    std::deque<std::string> m_pending; // unsent TCP texts, the head being written
    std::size_t m_pendingBytes = 0;
    bool m_writing = false;
    bool m_closed = false;

    int m_lastError = 0;
    bool m_connected = false;
    bool m_accepted = false;
    bool m_owned = false;
    std::string m_localAddress;
    int m_localPort = 0;
    std::string m_remoteAddress;
    int m_remotePort = 0;
};
