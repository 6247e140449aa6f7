#include "tests/kit/DaemonListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit {

DaemonListener::DaemonListener() {
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_socket, 4) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
}

DaemonListener::~DaemonListener() {
    CloseClient();
    if (m_socket >= 0)
        close(m_socket);
}

bool DaemonListener::Accept(std::chrono::milliseconds timeout) {
    pollfd wait{m_socket, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(timeout.count())) != 1)
        return false;
    CloseClient();
    m_client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    return m_client >= 0;
}

void DaemonListener::CloseClient() {
    if (m_client >= 0)
        close(m_client);
    m_client = -1;
}

bool DaemonListener::Send(const std::string& text) const {
    return send(m_client, text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
}

} // namespace testkit
