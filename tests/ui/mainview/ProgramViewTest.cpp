// The vantora program with its window (Qt's offscreen platform) following a live call on the
// loopback adapter: the main view in the window lists the call, then moves it to Recent Calls,
// and the alerts it lists go out as traps.
#include "tests/kit/AlertReports.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/SippCalls.h"
#include "tests/kit/Snmptrapd.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(ProgramViewTest, TheWindowsMainViewFollowsALiveCallAndSendsItsAlerts) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const std::string snmptrapd = testkit::Snmptrapd::FindProgram();
    if (snmptrapd.empty())
        GTEST_SKIP() << "snmptrapd is not installed";
    testkit::TempDir dir;
    testkit::TempDir trapDir;
    testkit::Snmptrapd receiver(snmptrapd, trapDir);
    ASSERT_TRUE(receiver.Started());
    const int trapPort = receiver.Port();
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());

    std::ofstream(dir / "Vantora.cfg")
        << "[Configuration]\nAutoStart=TRUE\nNetwork Adapter=lo\n"
        << "Packet Filter=" << sipPorts.CaptureFilter() << "\n"
        << "LogLevel=2\nMaximum Calls=100\nDisplay Time=1\n"
        << "SNMP Send Alert Traps=TRUE\nSNMP Send Alarm Traps=TRUE\n"
        << "SNMP Send Address=127.0.0.1\nSNMP Send Port=" << trapPort << "\n";
    std::ofstream(dir / "AlertsAlarms.cfg") << "[Alerts And Alarms]\nAudio Jitter=TRUE\n"
                                               "[Alert Thresholds]\nAudio Jitter=0\n"
                                               "[Alarm Thresholds]\nAudio Jitter=0.001\n";

    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {}, dir.Path(), dir / "program.out",
                              {"QT_QPA_PLATFORM=offscreen"}));
    std::string said;
    ASSERT_TRUE(testkit::WaitForText(dir / "program.out", "vantora: window \"", 30s, &said))
        << said << testkit::ReadFile(dir / "Vantora.log");
    ASSERT_TRUE(testkit::WaitForText(dir / "Vantora.log", "StartAnalyzer: Complete", 30s, &said))
        << said;

    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    EXPECT_TRUE(sipp.Run(1, &sippOutput)) << sippOutput;
    std::string log;
    // Listed as it started; a second after its end it moved to Recent Calls.
    EXPECT_TRUE(testkit::WaitForText(dir / "Vantora.log", "to the inactive list", 30s, &log))
        << log;
    EXPECT_EQ(testkit::CountOf(log, "MainView::AddCall: Call item ("), 1) << log;
    std::string traps;
    EXPECT_TRUE(receiver.WaitFor("Audio Jitter High Alert", &traps)) << traps;

    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    // What the program said on its way out (a sanitizer's report among it) goes with a failure.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << *status << "\n" << testkit::ReadFile(dir / "program.out");
    log = testkit::ReadFile(dir / "Vantora.log");
    EXPECT_NE(log.find("Application Terminated."), std::string::npos) << log;
}

// A capture named on the command line is imported at start, as the File menu's import does,
// and the main view lists its call (tshark: one SIP call over TCP).
TEST(ProgramViewTest, TheWindowShowsTheCallsOfACaptureNamedOnTheCommandLine) {
    testkit::TempDir dir;
    std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nNetwork Adapter=lo\nLogLevel=2\n";
    const std::string capture = testkit::SharedTestData("heplify__sip_ipv4_tcp.pcap").string();
    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {capture}, dir.Path(), dir / "program.out",
                              {"QT_QPA_PLATFORM=offscreen"}));
    std::string log;
    EXPECT_TRUE(
        testkit::WaitForText(dir / "Vantora.log", "MainView::AddCall: Call item (", 60s, &log))
        << log << testkit::ReadFile(dir / "program.out");
    EXPECT_NE(log.find("Loading Ethereal Capture File " + capture), std::string::npos) << log;
    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    log = testkit::ReadFile(dir / "Vantora.log");
    EXPECT_EQ(testkit::CountOf(log, "MainView::AddCall: Call item ("), 1) << log;
}

// With the window, the alerts and alarms that a capture's streams raise leave the same rows in
// the Alert and Alarm Summary as without one (ProgramCommandLineTest): the main view lists them,
// and their rows are written before it gets them.
TEST(ProgramViewTest, TheWindowWritesTheAlertAndAlarmRowsOfACapture) {
    testkit::TempDir dir;
    std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nNetwork Adapter=lo\nLogLevel=2\n";
    testkit::WriteAlertReportSettings(dir.Path());
    const std::string capture = testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap").string();
    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {capture}, dir.Path(), dir / "program.out",
                              {"QT_QPA_PLATFORM=offscreen"}));
    // The end of the file stops the analyzer (the default options), once every frame is in.
    std::string log;
    EXPECT_TRUE(testkit::WaitForText(dir / "Vantora.log", "StopAnalyzer: Done.", 60s, &log))
        << log << testkit::ReadFile(dir / "program.out");
    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    std::string alerts;
    std::string alarms;
    EXPECT_GE(testkit::AlertReportRows(dir / "Reports" / "AlertSummary.txt",
                                       "Audio Jitter High Alert", &alerts),
              1)
        << alerts;
    EXPECT_GE(testkit::AlertReportRows(dir / "Reports" / "AlarmSummary.txt",
                                       "Audio Jitter High Alarm", &alarms),
              1)
        << alarms;
}

} // namespace
