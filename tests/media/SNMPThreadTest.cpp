// The SNMP trap thread against the real trap generator library and a real snmptrapd on a
// loopback port chosen by the test.

#include "media/SNMPThread.h"

#include "core/Configuration.h"
#include "core/Statistics.h"
#include "media/AlertAlarm.h"
#include "media/SNMPSettings.h"
#include "media/SNMPTrapSender.h"
#include "media/TrapQueue.h"
#include "platform/Thread.h"
#include "platform/com/ComRegistry.h"
#include "platform/com/IVexSignalcast.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/Snmptrapd.h"
#include "tests/kit/TestPaths.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

using testkit::Snmptrapd;
using testkit::TempDir;

namespace {

// 2026-03-04 05:06:07.089 UTC.
CClock_Time RecordTime() {
    CClock_Time time;
    time.SetTime(int64_t{1772600767} * 1000000 + 89000);
    return time;
}

std::unique_ptr<CAlertAlarm> JitterAlarm() {
    auto record = std::make_unique<CAlertAlarm>(CAlertAlarm::KIND_ALARM);
    record->SetTime(RecordTime());
    record->SetText("Audio Jitter High Alarm");
    record->SetComponent(1);
    record->SetMetric(2);
    record->SetSource(1);
    record->SetDuration(6500);
    record->SetValue(43.456);
    record->SetThreshold(40);
    record->SetCallID("a84b4c76e66710@pc33.example.com");
    record->SetSourceAddress("192.0.2.10");
    record->SetSourcePort(6000);
    record->SetDestAddress("192.0.2.20");
    record->SetDestPort(7000);
    record->SetSourceID("sip:alice@example.com");
    record->SetSourceName("Alice");
    record->SetDestID("sip:bob@example.com");
    record->SetDestName("Bob");
    return record;
}

// The trap options and the time zone as each test wants them, put back afterwards.
class SNMPThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_address = Configuration.GetSNMPSendAddress();
        m_port = Configuration.GetSNMPSendPort();
        m_community = Configuration.GetSNMPSendCommunity();
        m_alertTraps = Configuration.GetSNMPSendAlertTraps();
        m_alarmTraps = Configuration.GetSNMPSendAlarmTraps();
        if (const char* zone = std::getenv("TZ"))
            m_zone = zone;
        setenv("TZ", "UTC", 1);
        tzset();
        Configuration.SetSNMPSendAddress("127.0.0.1");
        Configuration.SetSNMPSendCommunity("public");
    }
    void TearDown() override {
        Configuration.SetSNMPSendAddress(m_address);
        Configuration.SetSNMPSendPort(m_port);
        Configuration.SetSNMPSendCommunity(m_community);
        Configuration.SetSNMPSendAlertTraps(m_alertTraps);
        Configuration.SetSNMPSendAlarmTraps(m_alarmTraps);
        g_ReplayMode = false;
        if (m_zone)
            setenv("TZ", m_zone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // A sender with a registry of its own, in which the library is not registered yet.
    std::unique_ptr<CSNMPTrapSender> MakeSender(const std::filesystem::path& library) {
        return std::make_unique<CSNMPTrapSender>(m_dir / "com-classes.reg", library);
    }

    // Starts the thread on m_queue with a sender of the given library.
    CSNMPTrapSender& StartThread(const std::filesystem::path& library) {
        m_sender = MakeSender(library);
        EXPECT_TRUE(StartSNMPThread(m_thread, m_queue, *m_sender));
        return *m_sender;
    }

    TempDir m_dir;
    testkit::ScopedLogCapture m_log{LOG_DEBUG};
    std::unique_ptr<CSNMPTrapSender> m_sender;
    CTrapQueue m_queue{"SNMP Queue"};
    // Last, so that it stops before the queue and the sender go.
    Thread m_thread;

private:
    std::string m_address;
    int m_port = 0;
    std::string m_community;
    bool m_alertTraps = false;
    bool m_alarmTraps = false;
    std::optional<std::string> m_zone;
};

class SNMPThreadTrapTest : public SNMPThreadTest {
protected:
    void SetUp() override {
        SNMPThreadTest::SetUp();
        const std::string program = Snmptrapd::FindProgram();
        if (program.empty())
            GTEST_SKIP() << "snmptrapd is not installed (Debian package snmptrapd): the traps "
                            "are not checked against a real receiver";
        m_daemon = std::make_unique<Snmptrapd>(program, m_daemonDir);
        ASSERT_TRUE(m_daemon->Started());
        m_trapPort = m_daemon->Port();
        std::string log;
        ASSERT_TRUE(m_daemon->WaitFor("NET-SNMP version", &log)) << log;
        Configuration.SetSNMPSendPort(m_trapPort);
    }

    TempDir m_daemonDir;
    int m_trapPort = 0;
    std::unique_ptr<Snmptrapd> m_daemon;
};

TEST_F(SNMPThreadTrapTest, AlarmRecordBecomesOneV1TrapWithItsBindings) {
    const int64_t sentBefore = g_SnmpTrapsSent.load();
    CSNMPTrapSender& sender = StartThread(SIGNALCAST_LIBRARY);
    ASSERT_TRUE(m_queue.Put(JitterAlarm()));

    std::string log;
    ASSERT_TRUE(m_daemon->WaitFor("END\n", &log)) << log;
    EXPECT_TRUE(m_thread.Stop());
    EXPECT_EQ(g_SnmpTrapsSent.load() - sentBefore, 1);
    // The class was not registered: the sender registered the library it was given.
    EXPECT_EQ(CComRegistry(sender.GetRegistryFile()).Find(CLSID_VexSignalcast),
              std::filesystem::path(SIGNALCAST_LIBRARY));
    EXPECT_EQ(sender.GetFailedCreations(), 0);

    const std::string head = "TRAP TRAP, SNMP v1, community public agent=";
    ASSERT_EQ(log.find(head), log.find("TRAP ")) << log;
    const std::string enterprise = " enterprise=.1.3.6.1.4.1.32473 generic=6 specific=.1 uptime=";
    const size_t at = log.find(enterprise);
    ASSERT_NE(at, std::string::npos) << log;
    // TimeTicks since the probe started, not calendar seconds.
    const long uptime = std::strtol(log.c_str() + at + enterprise.size(), nullptr, 10);
    EXPECT_GE(uptime, 0);
    EXPECT_LT(uptime, 8640000) << "more than a day: not the probe's uptime";

    const std::string bindings = "\n"
                                 ".1.3.6.1.4.1.32473.1 = STRING: \"Vantora\"\n"
                                 ".1.3.6.1.4.1.32473.1.2 = STRING: \"Alarm\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.1 = IpAddress: 0.0.0.0\n"
                                 ".1.3.6.1.4.1.32473.1.2.2 = STRING: \"Audio Jitter High Alarm\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.3 = INTEGER: 1\n"
                                 ".1.3.6.1.4.1.32473.1.2.4 = INTEGER: 2\n"
                                 ".1.3.6.1.4.1.32473.1.2.5 = INTEGER: 1\n"
                                 ".1.3.6.1.4.1.32473.1.2.6 = IpAddress: 192.0.2.10\n"
                                 ".1.3.6.1.4.1.32473.1.2.7 = STRING: \"sip:alice@example.com\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.8 = STRING: \"Alice\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.9 = IpAddress: 192.0.2.20\n"
                                 ".1.3.6.1.4.1.32473.1.2.10 = STRING: \"sip:bob@example.com\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.11 = STRING: \"Bob\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.12 = STRING: "
                                 "\"a84b4c76e66710@pc33.example.com\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.13 = STRING: \"40.00\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.14 = STRING: \"43.46\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.15 = STRING: \"03/04/26 05:06:07\"\n"
                                 ".1.3.6.1.4.1.32473.1.2.16 = INTEGER: 6\n"
                                 "END\n";
    EXPECT_NE(log.find(bindings), std::string::npos) << log;
}

TEST_F(SNMPThreadTrapTest, AlertsTakeTheirOwnBranch) {
    auto sender = MakeSender(SIGNALCAST_LIBRARY);
    CAlertAlarm alert(CAlertAlarm::KIND_ALERT);
    alert.SetText("Audio MOS Low Alert");
    EXPECT_EQ(sender->SendSNMPTrap(alert), 0);
    std::string log;
    ASSERT_TRUE(m_daemon->WaitFor("END\n", &log)) << log;
    EXPECT_NE(log.find(".1.3.6.1.4.1.32473.1.1 = STRING: \"Alert\"\n"
                       ".1.3.6.1.4.1.32473.1.1.1 = IpAddress: 0.0.0.0\n"
                       ".1.3.6.1.4.1.32473.1.1.2 = STRING: \"Audio MOS Low Alert\"\n"
                       ".1.3.6.1.4.1.32473.1.1.3 = INTEGER: -1\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(".1.3.6.1.4.1.32473.1.1.14 = STRING: \"-1.00\"\n"), std::string::npos)
        << log;
}

TEST_F(SNMPThreadTrapTest, TrapsQueuedBeforeTheStopStillLeave) {
    // Paused, the queue wakes no reader: the three records are still waiting at the stop.
    m_queue.Pause();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_queue.Put(JitterAlarm()));
    const int64_t sentBefore = g_SnmpTrapsSent.load();
    StartThread(SIGNALCAST_LIBRARY);
    EXPECT_TRUE(m_thread.Stop());
    EXPECT_TRUE(m_queue.IsEmpty());
    EXPECT_EQ(g_SnmpTrapsSent.load() - sentBefore, 3);
    std::string log;
    EXPECT_TRUE(m_daemon->WaitFor("END\n", &log, 3)) << log;
}

TEST_F(SNMPThreadTest, MissingLibraryStillDrainsTheQueue) {
    const int64_t sentBefore = g_SnmpTrapsSent.load();
    CSNMPTrapSender& sender = StartThread(m_dir / "no-such-folder" / "libsignalcast.so");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_queue.Put(JitterAlarm()));
    for (int i = 0; i < 200 && !m_queue.IsEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(m_thread.Stop());
    EXPECT_TRUE(m_queue.IsEmpty());
    EXPECT_TRUE(sender.IsDisabled());
    EXPECT_EQ(g_SnmpTrapsSent.load(), sentBefore);
    EXPECT_EQ(m_log.Count("SNMP Trap Generator : Cannot Find The File '"), 1);
    EXPECT_EQ(m_log.Count("SNMP Thread : Startup event semaphore posted."), 1);
    EXPECT_EQ(m_log.Count("CoCreateInstance failed"), 0) << "a disabled sender makes no object";
}

TEST_F(SNMPThreadTest, FifthFailedCreationStopsTrapGeneration) {
    // A file that is there but is no library: the class can be neither registered nor made.
    const auto fake = m_dir / "libsignalcast.so";
    std::ofstream(fake) << "not a shared library\n";
    auto sender = MakeSender(fake);
    EXPECT_TRUE(sender->FindLibrary());
    auto record = JitterAlarm();
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_FALSE(sender->IsDisabled()) << attempt;
        EXPECT_EQ(sender->SendSNMPTrap(*record), -1) << attempt;
        EXPECT_EQ(sender->GetFailedCreations(), attempt);
    }
    EXPECT_TRUE(sender->IsDisabled());
    EXPECT_EQ(m_log.Count("SNMP Trap Generator : CoCreateInstance failed - Be Sure "
                          "libsignalcast.so exists in Vantora folder"),
              5);
    EXPECT_EQ(m_log.Count("SNMP Trap Generator : CoCreateInstance failed - Terminating SNMP Trap "
                          "Generation"),
              1);
    // Nothing ran through a shell, and nothing was registered.
    EXPECT_FALSE(CComRegistry(sender->GetRegistryFile()).Find(CLSID_VexSignalcast));
}

TEST_F(SNMPThreadTest, NoDestinationSendsNothing) {
    auto sender = MakeSender(SIGNALCAST_LIBRARY);
    auto record = JitterAlarm();
    for (const char* destination : {"", "  ", "0.0.0.0", "255.255.255.255"}) {
        Configuration.SetSNMPSendAddress(destination);
        EXPECT_EQ(sender->SendSNMPTrap(*record), 1) << destination;
        EXPECT_FALSE(SNMPDestinationProblem(destination).empty()) << destination;
    }
    EXPECT_EQ(m_log.Count("- trap not sent"), 4);
    // Refused before any object was made: nothing was even registered.
    EXPECT_FALSE(CComRegistry(sender->GetRegistryFile()).Find(CLSID_VexSignalcast));
    EXPECT_FALSE(sender->IsDisabled());
}

TEST_F(SNMPThreadTest, DestinationProblems) {
    const struct {
        const char* destination;
        bool refused;
    } cases[] = {{"", true},
                 {"0.0.0.0", true},
                 {"255.255.255.255", true},
                 {"127.0.0.1", false},
                 {"192.0.2.7", false},
                 {"traps.example.com", false},
                 {"\t", true},
                 {"localhost", false},
                 {"224.0.0.1", true},
                 {"239.255.255.250", true},
                 {"223.255.255.254", false},
                 {"240.0.0.1", false},
                 // The loopback network's broadcast address, by its address and mask.
                 {"127.255.255.255", true}};
    for (const auto& c : cases)
        EXPECT_EQ(!SNMPDestinationProblem(c.destination).empty(), c.refused) << c.destination;
    // The settings record has no built-in destination.
    CSNMPSettings settings;
    EXPECT_EQ(settings.community, "public");
    EXPECT_EQ(settings.destination, "");
    EXPECT_EQ(settings.port, 162);
    EXPECT_EQ(settings.sendAlertTraps, 0);
    EXPECT_EQ(settings.sendAlarmTraps, 0);
}

TEST_F(SNMPThreadTest, SendFailureIsReportedAndNotCounted) {
    // A port that cannot be sent to: the generator refuses, and the trap is not counted sent.
    Configuration.SetSNMPSendPort(0);
    const int64_t sentBefore = g_SnmpTrapsSent.load();
    StartThread(SIGNALCAST_LIBRARY);
    ASSERT_TRUE(m_queue.Put(JitterAlarm()));
    for (int i = 0; i < 200 && m_log.Count("Error Sending SNMP Trap") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(m_thread.Stop());
    EXPECT_EQ(m_log.Count("SNMP Trap Generator : Error Sending SNMP Trap"), 1);
    EXPECT_EQ(g_SnmpTrapsSent.load(), sentBefore);
}

TEST_F(SNMPThreadTest, StoppedQueueLetsTheThreadEnd) {
    StartThread(SIGNALCAST_LIBRARY);
    m_queue.Stop();
    EXPECT_FALSE(m_queue.Put(JitterAlarm()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(m_thread.IsRunning());
    EXPECT_TRUE(m_thread.Stop());
    EXPECT_EQ(m_thread.ExitCode(), 0);
}

TEST_F(SNMPThreadTest, WithoutControlRecordTheThreadEndsAtOnce) {
    auto sender = MakeSender(SIGNALCAST_LIBRARY);
    CTrapQueue queue("SNMP Queue");
    EXPECT_EQ(SNMPThread(nullptr, queue, *sender), 1);
    EXPECT_EQ(m_log.Count("SNMP Thread : No thread control data received, terminating thread."), 1);
}

TEST_F(SNMPThreadTest, TheViewQueuesCopiesAsTheOptionsSay) {
    const struct {
        int kind;
        bool alertTraps, alarmTraps, replay, queued;
    } cases[] = {
        {CAlertAlarm::KIND_ALARM, false, true, false, true},
        {CAlertAlarm::KIND_ALARM, true, false, false, false},
        {CAlertAlarm::KIND_ALERT, true, false, false, true},
        {CAlertAlarm::KIND_ALERT, false, true, false, false},
        {CAlertAlarm::KIND_ALARM, true, true, true, false},
        {CAlertAlarm::KIND_NOTIFICATION, true, true, false, false},
    };
    for (const auto& c : cases) {
        Configuration.SetSNMPSendAlertTraps(c.alertTraps);
        Configuration.SetSNMPSendAlarmTraps(c.alarmTraps);
        g_ReplayMode = c.replay;
        CTrapQueue queue("SNMP Queue");
        CAlertAlarm record(c.kind);
        record.SetCallID("call-7");
        EXPECT_EQ(QueueAlertAlarmTrap(record, queue), c.queued) << c.kind;
        ASSERT_EQ(queue.GetCount(), c.queued ? 1u : 0u);
        if (c.queued) {
            EXPECT_EQ(queue.RemoveHead()->GetCallID(), "call-7");
        }
    }
}

TEST_F(SNMPThreadTest, DrainWaitsWhileTrapsWait) {
    CTrapQueue queue("SNMP Queue");
    EXPECT_EQ(DrainTrapQueue(queue, 10, std::chrono::milliseconds(1)), 0u);
    EXPECT_EQ(m_log.Count("Draining SNMP Queue"), 0);
    queue.Put(JitterAlarm());
    queue.Put(JitterAlarm());
    EXPECT_EQ(DrainTrapQueue(queue, 3, std::chrono::milliseconds(1)), 2u);
    EXPECT_EQ(m_log.Count("StopAnalyzer: Draining SNMP Queue (2 Entries Left)"), 3);
}

} // namespace
