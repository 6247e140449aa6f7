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
constexpr const char* kHost = "127.0.0.1";

} // namespace

SippCalls::SippCalls(const std::filesystem::path& folder, const SippPorts& ports)
    : m_folder(folder), m_ports(ports) {}

SippCalls::~SippCalls() {
    m_caller.Signal(SIGTERM);
    m_caller.Wait(5s);
    m_callee.Signal(SIGTERM);
    m_callee.Wait(5s);
}

bool SippCalls::Available() {
    std::error_code error;
    return !FindInstalledProgram("sipp").empty() && std::filesystem::exists(kRecording, error);
}

bool SippCalls::StartCallee() {
    if (!m_ports.Reserved())
        return false;
    const std::string sipp = FindInstalledProgram("sipp");
    // The caller's scenario reads pcap/g711a.pcap and the key presses' recordings beside it.
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    std::filesystem::create_directory_symlink(kRecordings, m_folder / "pcap", error);
    if (m_callee.Running())
        return true;
    if (!m_callee.Start(sipp,
                        {"-sn", "uas", "-i", kHost, "-p", std::to_string(m_ports.Sip()), "-mi",
                         kHost, "-mp", std::to_string(m_ports.Media()), "-rtp_echo", "-nostdin",
                         "-bind_local"},
                        m_folder, m_folder / "callee.out"))
        return false;
    // The callee binds its sockets at once; a short pause spares the first INVITE a retransmit.
    std::this_thread::sleep_for(300ms);
    return true;
}

bool SippCalls::Run(int calls, std::string* output, const std::string& service) {
    if (!StartCallee())
        return false;
    const std::string sipp = FindInstalledProgram("sipp");
    const std::string host = kHost;
    ChildProcess caller;
    const std::string count = std::to_string(calls);
    if (!caller.Start(sipp,
                      {"-sn",
                       "uac_pcap",
                       host + ":" + std::to_string(m_ports.Sip()),
                       "-i",
                       host,
                       "-p",
                       std::to_string(m_ports.CallerSip()),
                       "-mi",
                       host,
                       "-mp",
                       std::to_string(m_ports.Media() + 1000),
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

bool SippCalls::StartCallLeftUp(const std::filesystem::path& scenario, std::string* output) {
    if (!StartCallee())
        return false;
    const std::string host = kHost;
    if (!m_caller.Start(FindInstalledProgram("sipp"),
                        {"-sf", scenario.string(), host + ":" + std::to_string(m_ports.Sip()), "-i",
                         host, "-p", std::to_string(m_ports.CallerSip()), "-mi", host, "-mp",
                         std::to_string(m_ports.Media() + 1000), "-m", "1", "-s", "service",
                         "-nostdin", "-bind_local"},
                        m_folder, m_folder / "caller.out"))
        return false;
    std::error_code error;
    for (int i = 0; i < 1000 && !std::filesystem::exists(m_folder / "answered", error); ++i)
        std::this_thread::sleep_for(20ms);
    if (output)
        *output = ReadFile(m_folder / "caller.out");
    return std::filesystem::exists(m_folder / "answered", error);
}

} // namespace testkit
