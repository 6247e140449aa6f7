// A trap destination the sender refuses is told once at start-up with the setting's name, and
// afterwards once per change of the setting, while every refused trap is counted.
#include "media/SNMPSettings.h"

#include "core/Configuration.h"
#include "media/AlertAlarm.h"
#include "media/SNMPTrapSender.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

namespace {

class SNMPDestinationCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_address = Configuration.GetSNMPSendAddress();
        m_alertTraps = Configuration.GetSNMPSendAlertTraps();
        m_alarmTraps = Configuration.GetSNMPSendAlarmTraps();
    }
    void TearDown() override {
        Configuration.SetSNMPSendAddress(m_address);
        Configuration.SetSNMPSendAlertTraps(m_alertTraps);
        Configuration.SetSNMPSendAlarmTraps(m_alarmTraps);
    }

    testkit::TempDir m_dir;
    testkit::ScopedLogCapture m_log{LOG_DEBUG};
    // No library at all: a trap that passed the destination check would fail to be created.
    CSNMPTrapSender m_sender{m_dir / "com-classes.reg", m_dir / "libsignalcast.so"};
    CAlertAlarm m_alarm{CAlertAlarm::KIND_ALARM};

private:
    std::string m_address;
    bool m_alertTraps = false;
    bool m_alarmTraps = false;
};

TEST_F(SNMPDestinationCheckTest, StartUpToldOnceThenTrapsAreCountedNotLogged) {
    Configuration.SetSNMPSendAddress("255.255.255.255"); // the options' default
    EXPECT_FALSE(m_sender.CheckDestination());
    EXPECT_EQ(m_log.Count("\"SNMP Send Address\""), 1);
    for (int trap = 0; trap < 5; ++trap)
        EXPECT_EQ(m_sender.SendSNMPTrap(m_alarm), 1);
    EXPECT_EQ(m_sender.GetRefusedTraps(), 5);
    EXPECT_EQ(m_log.Count("SNMP Trap Generator : "), 1) << "told at start-up only";
}

TEST_F(SNMPDestinationCheckTest, EachChangeOfTheSettingIsToldOnce) {
    const struct {
        const char* destination;
        int traps;
        int newLines; // refusal lines this step adds
    } steps[] = {
        {"", 3, 1},          {"0.0.0.0", 2, 1}, {"0.0.0.0", 2, 0},
        {"127.0.0.1", 1, 0}, // accepted (the generator is missing, not the address)
        {"0.0.0.0", 2, 1},   // bad again after a good one: a change, told again
    };
    int64_t refused = 0;
    int lines = 0;
    for (const auto& step : steps) {
        Configuration.SetSNMPSendAddress(step.destination);
        for (int trap = 0; trap < step.traps; ++trap)
            m_sender.SendSNMPTrap(m_alarm);
        if (!SNMPDestinationProblem(step.destination).empty())
            refused += step.traps;
        lines += step.newLines;
        EXPECT_EQ(m_log.Count("- trap not sent"), lines) << step.destination;
        EXPECT_EQ(m_sender.GetRefusedTraps(), refused) << step.destination;
    }
}

TEST_F(SNMPDestinationCheckTest, StartUpCheckLooksOnlyWhenTrapsAreOn) {
    const struct {
        bool alertTraps, alarmTraps;
        const char* destination;
        bool sound;
    } cases[] = {
        {false, false, "255.255.255.255", true},
        {true, false, "255.255.255.255", false},
        {false, true, "", false},
        {true, true, "192.0.2.7", true},
    };
    for (const auto& c : cases) {
        Configuration.SetSNMPSendAlertTraps(c.alertTraps);
        Configuration.SetSNMPSendAlarmTraps(c.alarmTraps);
        Configuration.SetSNMPSendAddress(c.destination);
        const int before = m_log.Count("\"SNMP Send Address\" is changed");
        EXPECT_EQ(CheckSNMPTrapDestination(), c.sound) << c.destination;
        EXPECT_EQ(m_log.Count("\"SNMP Send Address\" is changed") - before, c.sound ? 0 : 1)
            << c.destination;
    }
}

} // namespace
