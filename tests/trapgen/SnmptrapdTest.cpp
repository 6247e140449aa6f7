// Traps from libsignalcast.so as a real receiver decodes them: snmptrapd on a loopback port,
// printing every field of each trap in a fixed format.

#include "tests/kit/TestPaths.h"
#include "tests/trapgen/LoopbackReceiver.h"
#include "tests/trapgen/SignalcastLibrary.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using testkit::SignalcastLibrary;
using testkit::TempDir;

namespace {

std::string FindProgram(const char* name) {
    for (const char* dir :
         {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin", "/sbin"}) {
        std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// snmptrapd in the foreground on 127.0.0.1:port, its output in a file of the TempDir.
class Snmptrapd {
public:
    Snmptrapd(const std::string& program, const TempDir& dir, int port) : m_log(dir / "traps.log") {
        std::string conf = (dir / "snmptrapd.conf").string();
        std::ofstream(conf) << "disableAuthorization yes\n";
        std::string address = "udp:127.0.0.1:" + std::to_string(port);
        std::string persistent = (dir / "persist").string();
        std::vector<std::string> args = {
            program,
            "-f",
            "-Lo",
            "-n",
            "-On",
            "-C",
            "-c",
            conf,
            "-F",
            "TRAP %P agent=%a enterprise=%N generic=%w specific=%q uptime=%T\n%V\n%v\nEND\n",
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
    }

    ~Snmptrapd() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

    bool Started() const { return m_pid > 0; }

    // Waits until the log holds `text` (snmptrapd writes each trap as it arrives).
    bool WaitFor(const std::string& text, std::string* log) {
        for (int i = 0; i < 200; ++i) {
            *log = testkit::ReadFile(m_log);
            if (log->find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::filesystem::path m_log;
    pid_t m_pid = -1;
};

class SnmptrapdTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_program = FindProgram("snmptrapd");
        if (m_program.empty())
            GTEST_SKIP() << "snmptrapd is not installed (Debian package snmptrapd): the traps "
                            "are not checked against a real receiver";
        m_port = testkit::FreeLoopbackUdpPort();
        ASSERT_GT(m_port, 0);
        m_daemon = std::make_unique<Snmptrapd>(m_program, m_dir, m_port);
        ASSERT_TRUE(m_daemon->Started());
        std::string log;
        ASSERT_TRUE(m_daemon->WaitFor("NET-SNMP version", &log)) << log;
    }

    // An alarm-shaped trap: the bindings of every kind the generator offers.
    ComPtr<IVexSignalcast> AlarmTrap() {
        auto object = m_library.CreateExample(m_port);
        if (!object)
            return object;
        EXPECT_EQ(object->AddStringVarbind("1.3.6.1.4.1.32473.1", "Vantora"), S_OK);
        EXPECT_EQ(object->AddStringVarbind("1.3.6.1.4.1.32473.1.2", "Alarm"), S_OK);
        EXPECT_EQ(object->AddIpAddressVarbind("1.3.6.1.4.1.32473.1.2.1", ""), S_OK);
        EXPECT_EQ(object->AddStringVarbind("1.3.6.1.4.1.32473.1.2.2", ""), S_OK);
        EXPECT_EQ(object->AddIntegerVarbind("1.3.6.1.4.1.32473.1.2.3", -7), S_OK);
        EXPECT_EQ(object->AddIpAddressVarbind("1.3.6.1.4.1.32473.1.2.6", "192.0.2.33"), S_OK);
        EXPECT_EQ(object->AddCounterVarbind("1.3.6.1.4.1.32473.1.2.20", 300), S_OK);
        EXPECT_EQ(object->AddGaugeVarbind("1.3.6.1.4.1.32473.1.2.21", 70000), S_OK);
        EXPECT_EQ(object->AddTimetickVarbind("1.3.6.1.4.1.32473.1.2.22", 100), S_OK);
        EXPECT_EQ(object->AddOidVarbind("1.3.6.1.4.1.32473.1.2.23", "1.3.6.1.2.1"), S_OK);
        EXPECT_EQ(object->AddOctetVarbind("1.3.6.1.4.1.32473.1.2.24", "0x0A1B"), S_OK);
        return object;
    }

    static constexpr const char* kBindings =
        ".1.3.6.1.4.1.32473.1 = STRING: \"Vantora\"\n"
        ".1.3.6.1.4.1.32473.1.2 = STRING: \"Alarm\"\n"
        ".1.3.6.1.4.1.32473.1.2.1 = IpAddress: 0.0.0.0\n"
        ".1.3.6.1.4.1.32473.1.2.2 = \"\"\n"
        ".1.3.6.1.4.1.32473.1.2.3 = INTEGER: -7\n"
        ".1.3.6.1.4.1.32473.1.2.6 = IpAddress: 192.0.2.33\n"
        ".1.3.6.1.4.1.32473.1.2.20 = Counter32: 300\n"
        ".1.3.6.1.4.1.32473.1.2.21 = Gauge32: 70000\n"
        ".1.3.6.1.4.1.32473.1.2.22 = Timeticks: (100) 0:00:01.00\n"
        ".1.3.6.1.4.1.32473.1.2.23 = OID: .1.3.6.1.2.1\n"
        ".1.3.6.1.4.1.32473.1.2.24 = Hex-STRING: 0A 1B \n"
        "END\n";

    TempDir m_dir;
    std::string m_program;
    int m_port = 0;
    std::unique_ptr<Snmptrapd> m_daemon;
    SignalcastLibrary m_library;
};

} // namespace

TEST_F(SnmptrapdTest, V1TrapIsDecodedFieldForField) {
    auto object = AlarmTrap();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SendV1Trap(), S_OK) << object->ErrorText();
    std::string log;
    ASSERT_TRUE(m_daemon->WaitFor("END\n", &log)) << log;
    std::string expected = "TRAP TRAP, SNMP v1, community public agent=192.0.2.10 "
                           "enterprise=.1.3.6.1.4.1.32473 generic=6 specific=.1 "
                           "uptime=12345\n";
    expected += kBindings;
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

TEST_F(SnmptrapdTest, V2cTrapLeadsWithUptimeAndTrapOid) {
    auto object = AlarmTrap();
    ASSERT_TRUE(object);
    ASSERT_EQ(object->SendV2cTrap(), S_OK) << object->ErrorText();
    std::string log;
    ASSERT_TRUE(m_daemon->WaitFor("END\n", &log)) << log;
    std::string expected = ", SNMP v2c, community public";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    std::string bindings = ".1.3.6.1.2.1.1.3.0 = Timeticks: (12345) 0:02:03.45\n"
                           ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.0.1\n";
    bindings += kBindings;
    EXPECT_NE(log.find(bindings), std::string::npos) << log;
}
