#pragma once

#include <chrono>
#include <string>

namespace testkit {

// Stands in for the daemon a station reports to: a TCP listener on 127.0.0.1 whose port comes
// from the kernel, taking one station connection at a time.
class DaemonListener {
public:
    DaemonListener();
    ~DaemonListener();
    DaemonListener(const DaemonListener&) = delete;
    DaemonListener& operator=(const DaemonListener&) = delete;

    // 0 when no port could be had.
    int Port() const { return m_port; }
    // Takes the station's connection; false when none came within `timeout`.
    bool Accept(std::chrono::milliseconds timeout);
    // Closes the station's connection, as a daemon that goes away does.
    void CloseClient();
    bool Send(const std::string& text) const;

private:
    int m_socket = -1;
    int m_client = -1;
    int m_port = 0;
};

} // namespace testkit
