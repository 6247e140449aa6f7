#include "trapgen/UdpSender.h"

#include "platform/StrFormat.h"
#include "trapgen/SnmpMessage.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The largest UDP payload over IPv4.
constexpr size_t kMaxDatagram = 65507;

} // namespace

bool CUdpSender::Fail(std::string why) {
    m_error = std::move(why);
    return false;
}

CUdpSender::CUdpSender(int32_t port, std::string_view destination) : m_destination(destination) {
    if (m_destination.empty()) {
        Fail("No trap destination is configured: set the SNMP Send Address to the trap "
             "receiver's address");
        return;
    }
    if (port < 1 || port > 65535) {
        Fail(StrFormat("The trap destination port %d is not a UDP port (1 to 65535)", port));
        return;
    }
    m_port = static_cast<uint16_t>(port);

    in_addr address{};
    if (inet_pton(AF_INET, m_destination.c_str(), &address) == 1) {
        m_address = address.s_addr;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        int rc = getaddrinfo(m_destination.c_str(), nullptr, &hints, &found);
        if (rc != 0 || !found) {
            Fail(StrFormat("The trap destination '%s' cannot be resolved: %s",
                           m_destination.c_str(), gai_strerror(rc)));
            return;
        }
        m_address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(found);
    }
    if (m_address == htonl(INADDR_BROADCAST)) {
        Fail("Traps are not broadcast: set the SNMP Send Address to the trap receiver's "
             "address instead of 255.255.255.255");
        return;
    }
    // A host name may stand for a group as well: a trap goes to one receiver.
    if (IN_MULTICAST(ntohl(m_address))) {
        Fail(StrFormat("Traps are not sent to a multicast group: set the SNMP Send Address to the "
                       "trap receiver's address instead of %s",
                       m_destination.c_str()));
        return;
    }
    if (m_address == htonl(INADDR_ANY)) {
        Fail("The trap destination 0.0.0.0 is no receiver's address");
        return;
    }

    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        Fail(StrFormat("Cannot make a UDP socket: %s", std::strerror(errno)));
}

CUdpSender::~CUdpSender() {
    if (m_socket >= 0)
        close(m_socket);
}

size_t CUdpSender::Send(const CSnmpMessage& message) {
    if (!IsReady())
        return 0;
    size_t size = message.EncodedSize();
    if (size > kMaxDatagram) {
        Fail(StrFormat("The trap of %zu bytes does not fit one UDP datagram", size));
        return 0;
    }
    std::vector<uint8_t> bytes = message.EncodeToBytes();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = m_address;
    ssize_t sent;
    do {
        sent = sendto(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        Fail(StrFormat("Sending the trap to %s:%u failed: %s", m_destination.c_str(),
                       static_cast<unsigned>(m_port), std::strerror(errno)));
        return 0;
    }
    if (static_cast<size_t>(sent) != bytes.size()) {
        Fail(StrFormat("Only %zd of %zu bytes of the trap were sent", sent, bytes.size()));
        return 0;
    }
    return static_cast<size_t>(sent);
}
