#pragma once

#include "tests/kit/TestPaths.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace testkit {

// A real snmptrapd in the foreground on a free UDP port of 127.0.0.1 (Port()), printing every trap
// it receives into a file of the given folder in one fixed format:
//     TRAP <version and community> agent=<a> enterprise=<oid> generic=<g> specific=<.s> uptime=<t>
//     <the bindings, one per line>
//     END
// Stopped when the object goes away.
class Snmptrapd {
public:
    Snmptrapd(const std::string& program, const TempDir& dir);
    ~Snmptrapd();
    Snmptrapd(const Snmptrapd&) = delete;
    Snmptrapd& operator=(const Snmptrapd&) = delete;

    // The installed snmptrapd, or "" when there is none (Debian package snmptrapd).
    static std::string FindProgram();

    bool Started() const { return m_pid > 0; }
    int Port() const { return m_port; }
    // Waits until the log holds `text` `count` times (snmptrapd writes each trap as it
    // arrives); the log so far in *log either way.
    bool WaitFor(const std::string& text, std::string* log, int count = 1);

private:
    // Starts the daemon on `port` and waits until it listens there; false when it could not
    // (another socket took the port since it was free).
    bool Start(const std::string& program, const TempDir& dir, int port);
    void Stop();

    std::filesystem::path m_log;
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace testkit
