#include "tests/kit/SntpServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit {

namespace {

constexpr uint64_t kUnixToNtpSeconds = 2208988800ULL;

void PutStamp(uint8_t* at, double ntpSeconds) {
    double whole = 0;
    const double part = std::modf(ntpSeconds, &whole);
    const uint32_t seconds = htonl(static_cast<uint32_t>(whole));
    const uint32_t fraction = htonl(static_cast<uint32_t>(part * 4294967296.0));
    std::memcpy(at, &seconds, 4);
    std::memcpy(at + 4, &fraction, 4);
}

} // namespace

SntpServer::SntpServer(Answer answer) : m_answer(std::move(answer)) {
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

SntpServer::~SntpServer() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_socket >= 0)
        close(m_socket);
}

void SntpServer::Serve() {
    while (!m_stop) {
        pollfd wait{m_socket, POLLIN, 0};
        if (poll(&wait, 1, 50) <= 0)
            continue;
        uint8_t request[512];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = recvfrom(m_socket, request, sizeof request, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0)
            continue;
        ++m_requests;
        const std::optional<std::vector<uint8_t>> reply =
            m_answer(request, static_cast<size_t>(got));
        if (reply)
            sendto(m_socket, reply->data(), reply->size(), 0,
                   reinterpret_cast<const sockaddr*>(&from), fromLength);
    }
}

std::vector<uint8_t> SntpServer::Reply(const uint8_t* request, int stratum, int leap,
                                       double offsetSeconds) {
    std::vector<uint8_t> reply(48, 0);
    reply[0] = static_cast<uint8_t>((leap << 6) | (4 << 3) | 4);
    reply[1] = static_cast<uint8_t>(stratum);
    std::memcpy(&reply[24], request + 40, 8);
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
        static_cast<double>(kUnixToNtpSeconds) + offsetSeconds;
    PutStamp(&reply[32], now);
    PutStamp(&reply[40], now);
    return reply;
}

} // namespace testkit
