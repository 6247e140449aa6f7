#include "platform/WSocket.h"

#include "platform/StrFormat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Name lookups report their own codes; the wrapper's callers see a system error number.
int LookupError(int code) {
    return code == EAI_SYSTEM ? errno : EHOSTUNREACH;
}

struct Resolved {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = 0;
};

Resolved Resolve(const std::string& host, uint16_t port, int family, int type, bool passive) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = type;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int code =
        getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found);
    if (code != 0 || !found)
        throw CWSocketException(LookupError(code),
                                StrFormat("cannot resolve '%s': %s", host.c_str(),
                                          code != 0 ? gai_strerror(code) : "no address"));
    Resolved r;
    std::memcpy(&r.address, found->ai_addr, found->ai_addrlen);
    r.length = found->ai_addrlen;
    r.family = found->ai_family;
    freeaddrinfo(found);
    return r;
}

[[noreturn]] void ThrowErrno(const char* doing) {
    const int error = errno;
    throw CWSocketException(error, StrFormat("%s: %s", doing, std::strerror(error)));
}

} // namespace

CWSocketException::CWSocketException(int error, const std::string& what)
    : std::runtime_error(what), m_error(error) {}

void CWSocket::Open(int family) {
    if (m_socket >= 0) {
        if (family != m_family)
            throw CWSocketException(EAFNOSUPPORT, "the socket has another address family");
        return;
    }
    const int type = m_kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM;
    m_socket = socket(family, type | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        ThrowErrno("cannot create a socket");
    m_family = family;
}

void CWSocket::Bind(uint16_t port, const std::string& address) {
    const int type = m_kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM;
    const Resolved local = Resolve(address, port, m_socket >= 0 ? m_family : AF_UNSPEC, type, true);
    Open(local.family);
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&local.address), local.length) != 0)
        ThrowErrno("cannot bind the socket");
}

void CWSocket::Connect(const std::string& host, uint16_t port) {
    const int type = m_kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM;
    const Resolved peer = Resolve(host, port, m_socket >= 0 ? m_family : AF_UNSPEC, type, false);
    Open(peer.family);
    if (connect(m_socket, reinterpret_cast<const sockaddr*>(&peer.address), peer.length) != 0)
        ThrowErrno("cannot connect");
}

void CWSocket::Send(const void* data, size_t length) {
    if (m_socket < 0)
        throw CWSocketException(ENOTCONN, "the socket is not connected");
    const ssize_t sent = send(m_socket, data, length, MSG_NOSIGNAL);
    if (sent < 0)
        ThrowErrno("cannot send");
    if (static_cast<size_t>(sent) != length)
        throw CWSocketException(EMSGSIZE, "the message was sent in part only");
}

bool CWSocket::IsReadable(uint32_t timeoutMs) {
    if (m_socket < 0)
        throw CWSocketException(ENOTCONN, "the socket is not connected");
    pollfd wait{m_socket, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&wait, 1, static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX)));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        ThrowErrno("cannot wait for the socket");
    return ready > 0;
}

size_t CWSocket::Receive(void* buffer, size_t length) {
    if (m_socket < 0)
        throw CWSocketException(ENOTCONN, "the socket is not connected");
    ssize_t got = 0;
    do {
        got = recv(m_socket, buffer, length, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        ThrowErrno("cannot receive");
    return static_cast<size_t>(got);
}

void CWSocket::Close() {
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
    m_family = 0;
}
