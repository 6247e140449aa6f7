#include "tests/kit/SippCalls.h"

#include "tests/kit/TestPaths.h"

#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace testkit {

namespace {

using namespace std::chrono_literals;

constexpr const char* kRecordings = "/usr/share/sip-tester";
constexpr const char* kRecording = "/usr/share/sip-tester/g711a.pcap";

} // namespace

SippCalls::SippCalls(const std::filesystem::path& folder, int sipPort, int mediaPort)
    : m_folder(folder), m_sipPort(sipPort), m_mediaPort(mediaPort) {}

SippCalls::~SippCalls() {
    m_callee.Signal(SIGTERM);
    m_callee.Wait(5s);
}

bool SippCalls::Available() {
    std::error_code error;
    return !FindInstalledProgram("sipp").empty() && std::filesystem::exists(kRecording, error);
}

bool SippCalls::Run(int calls, std::string* output, const std::string& service) {
    const std::string sipp = FindInstalledProgram("sipp");
    // The caller's scenario reads pcap/g711a.pcap and the key presses' recordings beside it.
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    std::filesystem::create_directory_symlink(kRecordings, m_folder / "pcap", error);
    const std::string host = "127.0.0.1";
    if (!m_callee.Running() &&
        !m_callee.Start(sipp,
                        {"-sn", "uas", "-i", host, "-p", std::to_string(m_sipPort), "-mi", host,
                         "-mp", std::to_string(m_mediaPort), "-rtp_echo", "-nostdin",
                         "-bind_local"},
                        m_folder, m_folder / "callee.out"))
        return false;
    // The callee binds its sockets at once; a short pause spares the first INVITE a retransmit.
    std::this_thread::sleep_for(300ms);
    ChildProcess caller;
    const std::string count = std::to_string(calls);
    if (!caller.Start(sipp,
                      {"-sn",
                       "uac_pcap",
                       host + ":" + std::to_string(m_sipPort),
                       "-i",
                       host,
                       "-p",
                       std::to_string(m_sipPort + 2),
                       "-mi",
                       host,
                       "-mp",
                       std::to_string(m_mediaPort + 1000),
                       "-m",
                       count,
                       "-l",
                       count,
                       "-r",
                       "1",
                       "-s",
                       service,
                       "-nostdin",
                       "-bind_local",
                       "-timeout",
                       "60s",
                       "-timeout_error"},
                      m_folder, m_folder / "caller.out"))
        return false;
    const std::optional<int> status = caller.Wait(90s);
    if (output)
        *output = ReadFile(m_folder / "caller.out");
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

} // namespace testkit
