// Traps from libsignalcast.so as a real receiver decodes them: snmptrapd on a loopback port,
// printing every field of each trap in a fixed format.

#include "tests/kit/Snmptrapd.h"
#include "tests/kit/TestPaths.h"
#include "tests/trapgen/SignalcastLibrary.h"

#include <gtest/gtest.h>

using testkit::SignalcastLibrary;
using testkit::Snmptrapd;
using testkit::TempDir;

namespace {

class SnmptrapdTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_program = Snmptrapd::FindProgram();
        if (m_program.empty())
            GTEST_SKIP() << "snmptrapd is not installed (Debian package snmptrapd): the traps "
                            "are not checked against a real receiver";
        m_daemon = std::make_unique<Snmptrapd>(m_program, m_dir);
        ASSERT_TRUE(m_daemon->Started());
        m_port = m_daemon->Port();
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
