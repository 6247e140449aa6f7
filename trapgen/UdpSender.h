#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CSnmpMessage;

// Sends one encoded SNMP message as one UDP datagram over IPv4, from a socket of its own that
// lives as long as the sender.
//
// Traps go only where they are sent on purpose: an empty destination, the any-address and the
// broadcast address 255.255.255.255 are refused, and the socket is not allowed to broadcast,
// so the system also refuses a subnet's broadcast address.
class CUdpSender {
public:
    // Resolves the destination (a dotted IPv4 address, or a host name looked up for IPv4) and
    // makes the socket. A failure leaves the sender not ready, with the reason in Error().
    CUdpSender(int32_t port, std::string_view destination);
    ~CUdpSender();
    CUdpSender(const CUdpSender&) = delete;
    CUdpSender& operator=(const CUdpSender&) = delete;

    bool IsReady() const { return m_socket >= 0; }
    const std::string& Error() const { return m_error; }

    // The number of bytes sent, or 0 when the sender is not ready, the message does not fit one
    // datagram or the system refused it (Error() says which).
    size_t Send(const CSnmpMessage& message);

private:
    bool Fail(std::string why);

    int m_socket = -1;
    uint32_t m_address = 0; // network byte order
    uint16_t m_port = 0;
    std::string m_destination;
    std::string m_error;
};
