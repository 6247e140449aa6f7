// The trap station set on the "SNMP" page is where the program's traps go: the sheet, opened
// from the window's menu, sends alerts to a real snmptrapd on 127.0.0.1 and a port the kernel
// gave it, and the program started afterwards on those options sends the alerts of a live
// call there.
#include "SettingsDialogKit.h"
#include "capture/PCapAdapters.h"
#include "core/Configuration.h"
#include "media/AlarmThresholds.h"
#include "shell/AppGlobals.h"
#include "shell/FrameCommands.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/FrameDialogs.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/SippCalls.h"
#include "tests/kit/Snmptrapd.h"
#include "tests/kit/TestPaths.h"
#include "ui/settings/AlertsAlarmsSheet.h"
#include "ui/settings/MediaAlerts.h"
#include "ui/settings/SNMPAlarm.h"
#include "ui/settings/SettingsDialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <sys/wait.h>

#include <csignal>
#include <fstream>

namespace {

using namespace std::chrono_literals;

TEST(AlertsAlarmsTrapTest, TheStationSetOnThePageReceivesTheTrapsOfALiveCall) {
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
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    // No traps yet, and the options' old default station.
    std::ofstream(dir / "Vantora.cfg")
        << "[Configuration]\nLogLevel=2\nAutoStart=TRUE\nShow Settings=FALSE\n"
           "Network Adapter=lo\nMaximum Calls=100\nPacket Filter="
        << sipPorts.CaptureFilter() << "\n";

    {
        testkit::QtAppFirst app;
        auto prompter = std::make_shared<testkit::RecordingPrompter>();
        testkit::ScopedPrompter scopedPrompter{prompter};
        Configuration.Load(std::string(), 1, dir.Path().string());
        Configuration.SetAlertsAndAlarmsFile((dir / "AlertsAlarms.cfg").string());
        // The window finds the adapter the options name, and asks nothing about it.
        ASSERT_EQ(PCapAdapterList.Load(), 1);
        NoCaptureAdapters = 0;
        g_QuietMode.store(false);
        g_AlarmThresholds.SetDefaults();
        InstallSettingsDialogs();
        CVantoraDoc doc;
        auto window = std::make_shared<CMainFrameWindow>(false);
        ASSERT_TRUE(window->Create(doc));
        CMainFrame* frame = window->GetFrame();
        frame->UpdateCommandStates();
        const int port = receiver.Port();
        testkit::WhenModal<CAlertsAlarmsSheet>([port](CAlertsAlarmsSheet& sheet) {
            // Any jitter at all is an alert.
            CMediaAlerts* alerts = sheet.Alerts();
            alerts->List()->setCurrentItem(alerts->Item(0));
            alerts->Item(0)->setCheckState(Qt::Checked);
            alerts->AlertEdit()->setText("0");
            alerts->AlarmEdit()->setText("0.001");
            sheet.Tabs()->setCurrentWidget(sheet.SNMP());
            QApplication::processEvents();
            sheet.SNMP()->findChild<QCheckBox*>("1184")->setChecked(true);
            sheet.SNMP()->findChild<QLineEdit*>("1177")->setText("127.0.0.1");
            sheet.SNMP()->findChild<QLineEdit*>("1179")->setText(QString::number(port));
            QTest::mouseClick(sheet.findChild<QPushButton*>("1"), Qt::LeftButton);
        });
        frame->GetAction(ID_ALERTS_AND_ALARMS)->trigger();
        for (const PromptRequest& request : prompter->Requests())
            ADD_FAILURE() << request.caption << ": " << request.text;
        window.reset();
        QApplication::processEvents();
        SetFrameDialogs({});
        g_AlarmThresholds.SetDefaults();
        Configuration.SetDefaults();
    }
    const std::string options = testkit::ReadFile(dir / "Vantora.cfg");
    ASSERT_NE(options.find("SNMP Send Address=127.0.0.1"), std::string::npos) << options;

    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {"-q"}, dir.Path(), dir / "program.out"));
    std::string log;
    ASSERT_TRUE(testkit::WaitForText(dir / "Vantora.log", "StartAnalyzer: Complete", 60s, &log))
        << log << testkit::ReadFile(dir / "program.out");
    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    EXPECT_TRUE(sipp.Run(1, &sippOutput)) << sippOutput;
    std::string traps;
    EXPECT_TRUE(receiver.WaitFor("Audio Jitter High Alert", &traps))
        << traps << testkit::ReadFile(dir / "Vantora.log");
    // Alerts only: the alarm box was left clear.
    EXPECT_EQ(traps.find("Audio Jitter High Alarm"), std::string::npos) << traps;
    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

} // namespace
