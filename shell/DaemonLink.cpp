#include "shell/DaemonLink.h"

#include "core/Log.h"
#include "platform/StrFormat.h"
#include "shell/StationStatus.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// How long one connect may take, and how often the thread looks at its stop event while the
// link is up.
constexpr int kConnectMilliseconds = 2000;
constexpr int kPollMilliseconds = 200;

// A connected socket to the address, or -1 with the reason.
int Connect(const std::string& host, int port, std::string& reason) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = StrFormat("%d", port);
    if (const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0) {
        reason = gai_strerror(error);
        return -1;
    }
    int socket = -1;
    for (addrinfo* at = found; at != nullptr && socket < 0; at = at->ai_next) {
        socket = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          at->ai_protocol);
        if (socket < 0) {
            reason = std::strerror(errno);
            continue;
        }
        if (::connect(socket, at->ai_addr, at->ai_addrlen) != 0 && errno != EINPROGRESS) {
            reason = std::strerror(errno);
            close(socket);
            socket = -1;
            continue;
        }
        pollfd wait{socket, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (poll(&wait, 1, kConnectMilliseconds) != 1 ||
            getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            reason = error != 0 ? std::strerror(error) : "no answer in time";
            close(socket);
            socket = -1;
        }
    }
    freeaddrinfo(found);
    return socket;
}

// Whether the link is still up: what the daemon sent is read and dropped; an end or an error
// takes the link down.
bool StillUp(int socket) {
    pollfd wait{socket, POLLIN, 0};
    if (poll(&wait, 1, kPollMilliseconds) <= 0)
        return true;
    char buffer[4096];
    const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    if (got > 0)
        return true;
    return got < 0 && (errno == EAGAIN || errno == EINTR);
}

} // namespace

CDaemonLink::~CDaemonLink() {
    Stop();
}

bool CDaemonLink::Start(const std::string& host, int port) {
    if (host.empty() || port <= 0 || port > 65535)
        return false;
    m_host = host;
    m_port = port;
    return m_thread.Start("Daemon Link", ThreadPriority::Normal,
                          [this](ThreadControl& control) { return Run(control); });
}

void CDaemonLink::Stop() {
    m_thread.Stop();
}

int CDaemonLink::Run(ThreadControl& control) {
    control.start.Set();
    const std::string address = StrFormat("%s:%d", m_host.c_str(), m_port);
    std::string lastReason;
    while (!control.stop.IsSet()) {
        std::string reason;
        const int socket = Connect(m_host, m_port, reason);
        if (socket < 0) {
            // Said once per reason, not every retry.
            if (reason != lastReason)
                LogInfo("DaemonLink: no link to the daemon on %s (%s); trying again every %d "
                        "seconds",
                        address.c_str(), reason.c_str(), kRetrySeconds);
            lastReason = reason;
            control.stop.Wait(std::chrono::seconds(kRetrySeconds));
            continue;
        }
        lastReason.clear();
        StationLinks().SetDaemonConnected(address, std::time(nullptr));
        LogInfo("DaemonLink: connected to the daemon on %s", address.c_str());
        while (!control.stop.IsSet() && StillUp(socket)) {
        }
        close(socket);
        StationLinks().SetDaemonDown(std::time(nullptr));
        if (!control.stop.IsSet()) {
            LogInfo("DaemonLink: the link to the daemon on %s went down", address.c_str());
            control.stop.Wait(std::chrono::seconds(kRetrySeconds));
        }
    }
    return 0;
}
