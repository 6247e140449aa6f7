#pragma once

#include "platform/Thread.h"

#include <string>

// The station's link to the daemon that drives it ("-beacon@host:port n"): a TCP connection to
// the daemon's address, held open and made again while it is down. Its state goes into the
// station's link record (StationLinks), which the station view shows: up from the connect,
// down when the daemon closes it or it fails. What the daemon sends is read and set aside; the
// station says nothing on it. Owned by the thread that starts it.
class CDaemonLink {
public:
    static constexpr int kRetrySeconds = 2;

    ~CDaemonLink();

    // Starts the link's thread; false when the port is not one (nothing starts then).
    bool Start(const std::string& host, int port);
    void Stop();
    bool IsRunning() const { return m_thread.IsRunning(); }

private:
    int Run(ThreadControl& control);

    std::string m_host;
    int m_port = 0;
    Thread m_thread;
};
