#pragma once

#include "tests/kit/TestPaths.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace testkit {

// A real snmptrapd in the foreground on 127.0.0.1:port, printing every trap it receives into a
// file of the given folder in one fixed format:
//     TRAP <version and community> agent=<a> enterprise=<oid> generic=<g> specific=<.s> uptime=<t>
//     <the bindings, one per line>
//     END
// Stopped when the object goes away.
class Snmptrapd {
public:
    Snmptrapd(const std::string& program, const TempDir& dir, int port);
    ~Snmptrapd();
    Snmptrapd(const Snmptrapd&) = delete;
    Snmptrapd& operator=(const Snmptrapd&) = delete;

    // The installed snmptrapd, or "" when there is none (Debian package snmptrapd).
    static std::string FindProgram();

    bool Started() const { return m_pid > 0; }
    // Waits until the log holds `text` `count` times (snmptrapd writes each trap as it
    // arrives); the log so far in *log either way.
    bool WaitFor(const std::string& text, std::string* log, int count = 1);

private:
    std::filesystem::path m_log;
    pid_t m_pid = -1;
};

} // namespace testkit
