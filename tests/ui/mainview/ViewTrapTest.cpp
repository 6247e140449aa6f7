// Alerts and alarms that live traffic raises reach a real trap receiver through the view: the
// view lists each record and hands it to the trap queue, once.
#include "QtTestApp.h"

#include "calls/DataConnectionList.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "media/AlarmThresholds.h"
#include "media/SNMPThread.h"
#include "media/SNMPTrapSender.h"
#include "media/TrapQueue.h"
#include "platform/Thread.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/SippCalls.h"
#include "tests/kit/Snmptrapd.h"
#include "tests/kit/TestPaths.h"
#include "ui/mainview/MainView.h"
#include "ui/model/ListIds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <thread>

#include <fstream>

namespace {

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class ViewTrapTest : public testing::Test {
protected:
    void SetUp() override {
        if (!testkit::CanCaptureLoopback())
            GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
        if (!testkit::SippCalls::Available())
            GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
        const std::string program = testkit::Snmptrapd::FindProgram();
        if (program.empty())
            GTEST_SKIP() << "snmptrapd is not installed";
        m_receiver = std::make_unique<testkit::Snmptrapd>(program, m_trapDir);
        ASSERT_TRUE(m_receiver->Started());
        const int trapPort = m_receiver->Port();
        std::string log;
        ASSERT_TRUE(m_receiver->WaitFor("NET-SNMP version", &log)) << log;

        Configuration.Load(std::string(), 1, m_dir.Path().string());
        Configuration.ClearNetworkAdapters();
        Configuration.AddNetworkAdapter("lo");
        ASSERT_TRUE(m_sipPorts.Reserved());
        Configuration.SetPacketFilter(m_sipPorts.CaptureFilter());
        Configuration.SetSNMPSendAlertTraps(true);
        Configuration.SetSNMPSendAlarmTraps(true);
        Configuration.SetSNMPSendAddress("127.0.0.1");
        Configuration.SetSNMPSendPort(trapPort);
        CaptureMode = CAPTURE_MODE_ANALYZE;
        // Any jitter at all is an alert and an alarm.
        const std::string thresholds = (m_dir / "AlertsAlarms.cfg").string();
        std::ofstream(thresholds) << "[Alerts And Alarms]\nAudio Jitter=TRUE\n"
                                     "[Alert Thresholds]\nAudio Jitter=0\n"
                                     "[Alarm Thresholds]\nAudio Jitter=0.001\n";
        g_AlarmThresholds.Load(thresholds);

        g_TrapQueue.Start();
        m_sender = std::make_unique<CSNMPTrapSender>(m_dir / "com-classes.reg", SIGNALCAST_LIBRARY);
        ASSERT_TRUE(StartSNMPThread(m_snmpThread, g_TrapQueue, *m_sender));

        m_view.resize(1400, 900);
        m_view.OnInitialUpdate();
        m_view.SetDocument(&m_doc);
        m_view.show();
    }

    void TearDown() override {
        m_doc.StopAnalyzer(true);
        m_view.DrainMessages();
        m_snmpThread.Stop();
        g_AlarmThresholds.SetDefaults();
        for (CDataConnectionList* list :
             {&ActiveConnectionList(), &InactiveConnectionList(), &ErrorConnectionList(),
              &WatchConnectionList(), &RegistrationConnectionList()})
            list->Clear();
    }

    int RowsWith(int listId, int column, const std::string& text) {
        int count = 0;
        const CListRows& rows = m_view.Lists().Find(listId)->Rows();
        for (int row = 0; row < rows.GetCount(); ++row)
            count += rows.GetText(row, column) == text ? 1 : 0;
        return count;
    }

    testkit::QtAppFirst m_app;
    std::shared_ptr<testkit::RecordingPrompter> m_prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter m_scopedPrompter{m_prompter};
    testkit::ScopedLogCapture m_log{LOG_INFO};
    testkit::TempDir m_dir;
    testkit::TempDir m_trapDir;
    std::unique_ptr<testkit::Snmptrapd> m_receiver;
    testkit::SippPorts m_sipPorts;
    std::unique_ptr<CSNMPTrapSender> m_sender;
    Thread m_snmpThread;
    CVantoraDoc m_doc;
    CMainView m_view;
    ScopedViewMessageSink m_sink{m_view.MakeSink()};
};

TEST_F(ViewTrapTest, AlertsOfALiveCallAreListedAndReachSnmptrapdOnce) {
    ASSERT_EQ(m_doc.StartAnalyzer(), 1);
    QApplication::processEvents();
    testkit::SippCalls sipp(m_dir / "sipp", m_sipPorts);
    std::string sippOutput;
    std::atomic<bool> done{false};
    bool sent = false;
    // The call runs on a thread of its own while the window takes the analyzer's messages.
    std::thread caller([&] {
        sent = sipp.Run(1, &sippOutput);
        done = true;
    });
    while (!done)
        QTest::qWait(50);
    caller.join();
    EXPECT_TRUE(sent) << sippOutput;

    std::string traps;
    EXPECT_TRUE(m_receiver->WaitFor("Audio Jitter High Alert", &traps)) << traps;
    EXPECT_TRUE(m_receiver->WaitFor("Audio Jitter High Alarm", &traps)) << traps;
    m_doc.StopAnalyzer(false);
    m_view.DrainMessages();
    // The thread sends what waits before it ends: then every listed record has left.
    m_snmpThread.Stop();
    const int listed = m_view.Lists().Find(kAlertList)->Rows().GetCount() +
                       m_view.Lists().Find(kAlarmList)->Rows().GetCount();
    EXPECT_GT(RowsWith(kAlertList, 1, "Audio Jitter High Alert"), 0);
    EXPECT_GT(RowsWith(kAlarmList, 1, "Audio Jitter High Alarm"), 0);
    ASSERT_TRUE(m_receiver->WaitFor("TRAP, SNMP v1", &traps, listed)) << traps;
    QTest::qWait(300);
    m_receiver->WaitFor("TRAP, SNMP v1", &traps, listed);
    EXPECT_EQ(CountOf(traps, "TRAP, SNMP v1"), listed) << traps;
    m_view.MainTabBar()->setCurrentIndex(4);
    QApplication::processEvents();
    testkit::SaveScreenshot(m_view, "live-user-alerts");
}

} // namespace
