// The network tests and the local channel of the peer fabric, run by the vantora program
// itself in quiet mode: a time server on a loopback port answers its query, the loopback
// address its echo requests, and a local client reaches it through its channel.
#include "peer/PipeChannel.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/ProgramUnderTest.h"
#include "tests/kit/SntpServer.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kWait = 20s;

bool CanOpenIcmpSocket() {
    for (int type : {SOCK_RAW, SOCK_DGRAM}) {
        const int s = socket(AF_INET, type, IPPROTO_ICMP);
        if (s >= 0) {
            close(s);
            return true;
        }
    }
    return false;
}

// The rest of the line of the log that begins at `text`.
std::string LineAfter(const std::string& log, const std::string& text) {
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return {};
    const size_t start = at + text.size();
    return log.substr(start, log.find('\n', start) - start);
}

class NetworkTestsProgramTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    void WriteOptions(const std::map<std::string, std::string>& options) {
        std::ofstream file(dir / "Vantora.cfg");
        file << "[Configuration]\n";
        for (const auto& [key, value] : options)
            file << key << "=" << value << "\n";
    }
    fs::path LogPath() const { return dir / "Vantora.log"; }
    std::string Log() const { return testkit::ReadFile(LogPath()); }
    fs::path Runtime() const { return dir / "run"; }

    ::testing::AssertionResult Start(testkit::ChildProcess& program) {
        fs::create_directories(Runtime());
        chmod(Runtime().c_str(), 0700);
        if (!program.Start(testkit::ProgramUnderTest(), {"-q"}, dir.Path(), dir / "program.out",
                           {"XDG_RUNTIME_DIR=" + Runtime().string()}))
            return ::testing::AssertionFailure() << "vantora did not start";
        std::string said;
        if (!testkit::WaitForText(dir / "program.out", "vantora: started as instance", kWait,
                                  &said))
            return ::testing::AssertionFailure() << said << "\n" << Log();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult Terminate(testkit::ChildProcess& program) {
        program.Signal(SIGTERM);
        const std::optional<int> status = program.Wait(60s);
        if (!status)
            return ::testing::AssertionFailure() << "still running after SIGTERM";
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return ::testing::AssertionFailure() << "wait status " << *status;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(NetworkTestsProgramTest, QueriesTheTimeMeasuresTheDelayAndOpensTheLocalChannel) {
    testkit::SntpServer server(
        [](const uint8_t* request, size_t length) -> std::optional<std::vector<uint8_t>> {
            if (length < 48)
                return std::nullopt;
            return testkit::SntpServer::Reply(request, 2, 0, 0.0);
        });
    ASSERT_NE(server.Port(), 0);
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    WriteOptions({{"LogLevel", "2"},
                  {"Query SNTP Time", "TRUE"},
                  {"SNTP Host Name", host},
                  {"SNTP Query Interval", "0"},
                  {"Use SNTP To Set System Clock", "TRUE"},
                  {"Run Network Latency Test", "TRUE"},
                  {"Network Latency Test Send Port", "5004"},
                  {"Network Edge Public Address", "127.0.0.1"}});
    testkit::ChildProcess program;
    ASSERT_TRUE(Start(program));

    // The time query: answered, and the clock left alone, since nothing lets the program set
    // it.
    std::string log;
    ASSERT_TRUE(testkit::WaitForText(LogPath(), "SNTP: the system clock was not set", kWait, &log))
        << log;
    EXPECT_NE(log.find("SNTP: " + host + " stratum 2, leap indicator 0: local clock offset "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("SNTP: the system clock was not set (Operation not permitted)."),
              std::string::npos);
    EXPECT_EQ(server.Requests(), 1);

    // The delay test and the test's definition.
    const std::string definition = LineAfter(log, "Peer fabric: network latency test ");
    EXPECT_NE(definition.find("<netlat id=\"vantora-"), std::string::npos) << definition;
    EXPECT_NE(definition.find(" packetstosend=\"2500\""), std::string::npos) << definition;
    EXPECT_NE(definition.find(" receiveraddress=\"127.0.0.1\""), std::string::npos);
    EXPECT_NE(definition.find(" receiverport=\"997\""), std::string::npos) << definition;
    EXPECT_NE(definition.find(" senderport=\"5004\""), std::string::npos) << definition;
    const std::string delay = CanOpenIcmpSocket() ? "Network delay: 127.0.0.1 (answered by "
                                                    "127.0.0.1) "
                                                  : "Network delay: echo test of 127.0.0.1 failed";
    ASSERT_TRUE(testkit::WaitForText(LogPath(), delay, kWait, &log)) << log;

    // The local channel: a client of this user reaches it.
    const std::string folder = LineAfter(log, "Peer fabric: local channel 'Instance 1' open in '");
    ASSERT_FALSE(folder.empty()) << log;
    const fs::path key = fs::path(folder.substr(0, folder.find('\'')));
    EXPECT_EQ(key.parent_path(), Runtime() / "vantora");
    EXPECT_TRUE(fs::exists(key / "Instance 1.lock"));
    {
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        const std::string kept = previous ? previous : "";
        setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
        CPipeChannel client(key.filename().string());
        PipeChannelOptions options;
        options.name = "Instance 1";
        const int opened = client.Open(options);
        if (previous)
            setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        ASSERT_EQ(opened, 1) << std::hex << client.GetStatus();
        ASSERT_EQ(client.Write("hello", 5), 1);
        ASSERT_TRUE(
            testkit::WaitForText(LogPath(), "Local channel: 5 bytes received.", kWait, &log))
            << log;
    }

    ASSERT_TRUE(Terminate(program)) << Log();
    EXPECT_FALSE(fs::exists(key / "Instance 1.lock"));
    EXPECT_FALSE(fs::exists(key / "Instance 1.sock"));
}

// Off by default: no thread, no query, no definition.
TEST_F(NetworkTestsProgramTest, NothingRunsWithTheOptionsOff) {
    WriteOptions({{"LogLevel", "2"}});
    testkit::ChildProcess program;
    ASSERT_TRUE(Start(program));
    ASSERT_TRUE(
        testkit::WaitForText(LogPath(), "Peer fabric: local channel 'Instance 1' open", kWait));
    ASSERT_TRUE(Terminate(program)) << Log();
    const std::string log = Log();
    EXPECT_EQ(log.find("SNTP:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Network delay:"), std::string::npos) << log;
    EXPECT_EQ(log.find("network latency test"), std::string::npos) << log;
}

} // namespace
