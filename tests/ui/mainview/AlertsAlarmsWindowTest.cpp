// A threshold lowered in the "Alerts and Alarms" sheet of the running program takes effect with
// the next replay: the capture that raised nothing before now fills the Alert Summary and the
// view's alert list, and the sheet saved the new value to the alerts-and-alarms file.
#include "ProgramWindowFixture.h"

#include "core/Configuration.h"
#include "media/AlarmThresholds.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "shell/FrameCommands.h"
#include "shell/gui/FrameDialogs.h"
#include "tests/kit/AlertReports.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"
#include "tests/ui/settings/SettingsDialogKit.h"
#include "ui/model/ListIds.h"
#include "ui/settings/AlertsAlarmsSheet.h"
#include "ui/settings/MediaAlerts.h"
#include "ui/settings/SettingsDialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <fstream>

namespace {

class AlertsAlarmsWindowTest : public ProgramWindowFixture {
protected:
    void LoadOptions() override {
        Configuration.SetDefaults();
        Configuration.SetAlertsAndAlarmsFile((folder / "AlertsAlarms.cfg").string());
        // Audio jitter is watched, with thresholds no stream of the capture reaches.
        std::ofstream(folder / "AlertsAlarms.cfg") << "[Alerts And Alarms]\nAudio Jitter=TRUE\n"
                                                      "[Alert Thresholds]\nAudio Jitter=90\n"
                                                      "[Alarm Thresholds]\nAudio Jitter=99\n";
        g_AlarmThresholds.Load();
        InstallSettingsDialogs();
        testkit::ResetReportManager(g_LocalReports, folder.Path());
        g_LocalReports.SetOverwritePrompt(false);
        g_LocalReports.SetReportEnabled(ReportKind::AlertSummary, true);
        g_LocalReports.SetReportFormat(ReportKind::AlertSummary, 2);
    }
    void TearDown() override {
        ProgramWindowFixture::TearDown();
        g_LocalReports.SetReportEnabled(ReportKind::AlertSummary, false);
        SetFrameDialogs({});
        g_AlarmThresholds.SetDefaults();
    }

    // Replays the capture and returns the jitter alerts of the Alert Summary it wrote.
    int ReplayAndCountAlerts(std::string* report) {
        ImportThroughTheDocument(testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap"));
        EXPECT_TRUE(testkit::DrainActionQueue());
        return testkit::AlertReportRows(folder / "Reports" / "AlertSummary.txt",
                                        "Audio Jitter High Alert", report);
    }
    int ListedAlerts() { return view->Lists().Find(kAlertList)->Rows().GetCount(); }

    testkit::TempDir folder;
};

TEST_F(AlertsAlarmsWindowTest, ALoweredThresholdRaisesAlertsOnTheNextReplay) {
    testkit::ScopedQueueWriter writer;
    ASSERT_TRUE(writer.Started());
    std::string report;
    EXPECT_EQ(ReplayAndCountAlerts(&report), 0) << report;
    EXPECT_EQ(ListedAlerts(), 0);

    frame->UpdateCommandStates();
    QAction* command = frame->GetAction(ID_ALERTS_AND_ALARMS);
    ASSERT_TRUE(command->isEnabled());
    testkit::WhenModal<CAlertsAlarmsSheet>([](CAlertsAlarmsSheet& sheet) {
        CMediaAlerts* alerts = sheet.Alerts();
        alerts->List()->setCurrentItem(alerts->Item(0));
        alerts->AlertEdit()->setText("5");
        alerts->AlarmEdit()->setText("10");
        QTest::mouseClick(sheet.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    command->trigger();
    EXPECT_DOUBLE_EQ(g_AlarmThresholds.GetAlertThreshold(AlarmRow::AudioJitter), 5);
    const std::string saved = testkit::ReadFile(folder / "AlertsAlarms.cfg");
    EXPECT_NE(saved.find("Audio Jitter=5.00"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Audio Jitter=10.00"), std::string::npos) << saved;

    EXPECT_GE(ReplayAndCountAlerts(&report), 1) << report;
    EXPECT_GE(ListedAlerts(), 1);
    EXPECT_NE(report.find("200.57.7.204:8000"), std::string::npos) << report;
}

} // namespace
