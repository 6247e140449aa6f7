#include "tests/kit/LoopbackReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit {

namespace {

int BindLoopback(int& port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

LoopbackReceiver::LoopbackReceiver() {
    m_socket = BindLoopback(m_port);
}

LoopbackReceiver::~LoopbackReceiver() {
    if (m_socket >= 0)
        close(m_socket);
}

std::optional<std::vector<uint8_t>> LoopbackReceiver::Receive(std::chrono::milliseconds wait) {
    if (m_socket < 0)
        return std::nullopt;
    pollfd ready{m_socket, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(65536);
    ssize_t got = recv(m_socket, bytes.data(), bytes.size(), 0);
    if (got < 0)
        return std::nullopt;
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

bool SendLoopbackUdp(int port, const std::string& payload, int count) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool sent = true;
    for (int i = 0; i < count; ++i)
        sent = sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(payload.size()) &&
               sent;
    close(fd);
    return sent;
}

} // namespace testkit
