#include "tests/kit/Snmptrapd.h"

#include "tests/kit/FreePortRange.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testkit {

namespace {

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

std::string Snmptrapd::FindProgram() {
    for (const char* dir :
         {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin", "/sbin"}) {
        std::string path = std::string(dir) + "/snmptrapd";
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

Snmptrapd::Snmptrapd(const std::string& program, const TempDir& dir) : m_log(dir / "traps.log") {
    // The port was free when the kernel handed it out; should another socket take it before the
    // daemon binds it, a new one is taken.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int port = FreeUdpPort();
        if (port > 0 && Start(program, dir, port)) {
            m_port = port;
            return;
        }
    }
}

bool Snmptrapd::Start(const std::string& program, const TempDir& dir, int port) {
    std::string conf = (dir / "snmptrapd.conf").string();
    std::ofstream(conf) << "disableAuthorization yes\n";
    std::string address = "udp:127.0.0.1:" + std::to_string(port);
    std::string persistent = (dir / "persist").string();
    std::vector<std::string> args = {
        program, "-f",
        "-Lo",   "-n",
        "-On",   "-C",
        "-c",    conf,
        "-F",    "TRAP %P agent=%a enterprise=%N generic=%w specific=%q uptime=%T\n%V\n%v\nEND\n",
        address};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText = {"MIBS=", "SNMP_PERSISTENT_DIR=" + persistent,
                                        "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::vector<char*> env;
    for (auto& entry : envText)
        env.push_back(entry.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (m_pid <= 0)
        return false;
    // The daemon names its version once it listens, and ends when it cannot bind.
    for (int i = 0; i < 200; ++i) {
        if (ReadFile(m_log).find("NET-SNMP version") != std::string::npos)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    return false;
}

Snmptrapd::~Snmptrapd() {
    Stop();
}

void Snmptrapd::Stop() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

bool Snmptrapd::WaitFor(const std::string& text, std::string* log, int count) {
    for (int i = 0; i < 200; ++i) {
        *log = ReadFile(m_log);
        if (Occurrences(*log, text) >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace testkit
