// The "Alerts and Alarms" sheet offscreen: its two pages loaded from the global thresholds and
// the trap options, the value boxes of the row selected, a row refused keeping the selection,
// OK storing every row visited and the trap settings, a refusal on either page storing nothing,
// and Cancel undoing both pages. Through the frame's command, OK saves both files.
#include "ui/settings/AlertsAlarmsSheet.h"

#include "calls/QualityRollup.h"
#include "core/Configuration.h"
#include "media/AlarmThresholds.h"
#include "shell/FrameCommands.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/FrameDialogs.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/ui/mainview/QtTestApp.h"
#include "ui/settings/MediaAlerts.h"
#include "ui/settings/SNMPAlarm.h"
#include "ui/settings/SettingsDialogs.h"

#include "SettingsDialogKit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <fstream>

namespace {

using namespace std::chrono_literals;

class AlertsAlarmsSheetTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        Configuration.SetAlertsAndAlarmsFile((dir / "AlertsAlarms.cfg").string());
        g_AlarmThresholds.SetDefaults();
        g_AlarmThresholds.SetEnabled(AlarmRow::AudioJitter, true);
        m_voiceQuality = IsVoiceQualityAvailable();
        SetVoiceQualityAvailable(true);
    }
    void TearDown() override {
        sheet.reset();
        SetVoiceQualityAvailable(m_voiceQuality);
        g_AlarmThresholds.SetDefaults();
        Configuration.SetDefaults();
    }
    void Open() {
        sheet = std::make_unique<CAlertsAlarmsSheet>(nullptr);
        sheet->resize(560, 520);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        alerts = sheet->Alerts();
        snmp = sheet->SNMP();
    }
    // Selects a row by its number, as a click on it does.
    void Select(int number) {
        QListWidgetItem* item = alerts->Item(number);
        ASSERT_NE(item, nullptr) << number;
        alerts->List()->setCurrentItem(item);
        QApplication::processEvents();
    }
    void SetValues(const char* alert, const char* alarm) {
        alerts->AlertEdit()->setText(alert);
        alerts->AlarmEdit()->setText(alarm);
    }
    void ShowSNMP() {
        sheet->Tabs()->setCurrentWidget(snmp);
        QApplication::processEvents();
    }
    QLineEdit* SNMPEdit(int id) { return snmp->findChild<QLineEdit*>(QString::number(id)); }
    QCheckBox* SNMPBox(int id) { return snmp->findChild<QCheckBox*>(QString::number(id)); }
    QString Text(QWidget* page, int id) {
        return page->findChild<QLabel*>(QString::number(id))->text();
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::TempDir dir;
    std::unique_ptr<CAlertsAlarmsSheet> sheet;
    CMediaAlerts* alerts = nullptr;
    CSNMPAlarm* snmp = nullptr;
    bool m_voiceQuality = true;
};

TEST_F(AlertsAlarmsSheetTest, ShowsBothPagesWithTheValuesOfTheRowSelected) {
    Configuration.SetSNMPSendAlarmTraps(true);
    Configuration.SetSNMPSendAddress("traps.example.com");
    Configuration.SetSNMPSendPort(1620);
    Open();
    EXPECT_EQ(sheet->windowTitle(), "Alerts and Alarms");
    ASSERT_EQ(sheet->Tabs()->count(), 2);
    EXPECT_EQ(sheet->Tabs()->tabText(0), "Categories");
    EXPECT_EQ(sheet->Tabs()->tabText(1), "SNMP");
    ASSERT_EQ(alerts->List()->count(), 13);
    EXPECT_EQ(alerts->List()->item(0)->text(), "Audio Jitter");
    EXPECT_EQ(alerts->List()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(alerts->List()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(alerts->List()->item(12)->text(), "Duplicate RTP Stream Destination");
    // Nothing selected: no value boxes.
    EXPECT_FALSE(alerts->findChild<QGroupBox*>("1092")->isVisible());
    EXPECT_FALSE(alerts->AlertEdit()->isVisible());
    testkit::SaveSettingsScreenshot(*sheet, "AlertsCategoriesPage");

    struct Case {
        int number;
        const char* label;
        const char* unit;
        const char* alert;
        const char* alarm;
        bool enabled;
    } cases[] = {
        {0, "When the jitter exceeds", "% of optimal interval", "20.00", "40.00", true},
        {2, "When the packet loss exceeds", "% of total packets", "5", "10", false},
        {12, "If a Duplicate RTP Destination is detected after", "packets", "100", "1000", false},
    };
    for (const Case& c : cases) {
        Select(c.number);
        EXPECT_EQ(alerts->Selected(), c.number);
        EXPECT_TRUE(alerts->AlertEdit()->isVisible()) << c.number;
        EXPECT_EQ(Text(alerts, 1088), c.label);
        EXPECT_EQ(Text(alerts, 1091), c.label);
        EXPECT_EQ(Text(alerts, 1087), c.unit);
        EXPECT_EQ(Text(alerts, 1090), c.unit);
        EXPECT_EQ(alerts->AlertEdit()->text(), c.alert);
        EXPECT_EQ(alerts->AlarmEdit()->text(), c.alarm);
        EXPECT_EQ(alerts->AlertEdit()->isEnabled(), c.enabled) << c.number;
        EXPECT_EQ(alerts->AlarmEdit()->isEnabled(), c.enabled) << c.number;
        EXPECT_TRUE(alerts->findChild<QGroupBox*>("1093")->isEnabled());
    }
    // A tick given to the row shown opens its boxes.
    alerts->Item(12)->setCheckState(Qt::Checked);
    EXPECT_TRUE(alerts->AlertEdit()->isEnabled());
    Select(0);
    testkit::SaveSettingsScreenshot(*sheet, "AlertsCategoriesPageRowSelected");

    ShowSNMP();
    EXPECT_FALSE(SNMPBox(1184)->isChecked());
    EXPECT_TRUE(SNMPBox(1185)->isChecked());
    EXPECT_EQ(SNMPEdit(1177)->text(), "traps.example.com");
    EXPECT_EQ(SNMPEdit(1179)->text(), "1620");
    EXPECT_EQ(SNMPEdit(1178)->text(), "public");
    EXPECT_FALSE(SNMPBox(1231)->isVisible());
    EXPECT_TRUE(SNMPBox(1231)->isChecked()) << "\"SNMP Initialized\" is off";
    testkit::SaveSettingsScreenshot(*sheet, "AlertsSNMPPage");
    EXPECT_TRUE(prompter->Requests().empty());
}

TEST_F(AlertsAlarmsSheetTest, WithoutTheVoiceQualityEngineTheRFactorAndMOSRowsAreLeftOut) {
    SetVoiceQualityAvailable(false);
    Open();
    ASSERT_EQ(alerts->List()->count(), 11);
    EXPECT_EQ(alerts->Item(8), nullptr);
    EXPECT_EQ(alerts->Item(9), nullptr);
    EXPECT_EQ(alerts->List()->item(8)->text(), "One Way Audio Detection");
}

TEST_F(AlertsAlarmsSheetTest, ARefusedRowKeepsTheSelection) {
    Open();
    struct Case {
        int number;
        bool ticked;
        const char* alert;
        const char* alarm;
        const char* text;
        const char* focus; // the box refused
    } cases[] = {
        {0, true, "20", "20", "Alert Value Is Not Less Than Alarm Value", "1086"},
        {0, true, "50", "100", "Invalid Audio Jitter Alarm Value", "1089"},
        // An unticked row still passes the general checks before the selection moves.
        {1, false, "x", "50", "Invalid Alert Value - It Must Be A Positive Number", "1086"},
    };
    for (const Case& c : cases) {
        Select(c.number);
        alerts->Item(c.number)->setCheckState(c.ticked ? Qt::Checked : Qt::Unchecked);
        SetValues(c.alert, c.alarm);
        const size_t asked = prompter->Requests().size();
        Select(5);
        ASSERT_EQ(prompter->Requests().size(), asked + 1) << c.text;
        EXPECT_EQ(prompter->Requests().back().text, c.text);
        EXPECT_EQ(prompter->Requests().back().caption, "Validation Error");
        EXPECT_EQ(prompter->Requests().back().icon, PromptIcon::Error);
        EXPECT_EQ(alerts->Selected(), c.number);
        EXPECT_EQ(alerts->List()->currentItem(), alerts->Item(c.number));
        EXPECT_TRUE(alerts->AlertEdit()->isEnabled() && alerts->AlarmEdit()->isEnabled());
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus) << c.text;
        // Mended, the row is left.
        SetValues("10", "20");
        Select(5);
        EXPECT_EQ(alerts->Selected(), 5);
        EXPECT_EQ(prompter->Requests().size(), asked + 1);
    }
    sheet->reject();
    EXPECT_TRUE(g_AlarmThresholds == [] {
        CAlarmThresholds expected;
        expected.SetEnabled(AlarmRow::AudioJitter, true);
        return expected;
    }()) << "Cancel keeps the rows visited from the global record";
}

TEST_F(AlertsAlarmsSheetTest, OkStoresEveryRowVisitedTheRogueBoxesAndTheTraps) {
    Open();
    Select(0);
    SetValues("1", "2.5");
    Select(3);
    alerts->Item(3)->setCheckState(Qt::Checked);
    SetValues("150", "300");
    Select(12);
    alerts->Item(12)->setCheckState(Qt::Checked);
    SetValues("7", "70");
    // Values of an unticked row are not kept.
    Select(10);
    SetValues("1", "2");
    alerts->findChild<QCheckBox*>("1238")->setChecked(true);
    ShowSNMP();
    SNMPBox(1184)->setChecked(true);
    SNMPEdit(1177)->setText("127.0.0.1");
    SNMPEdit(1179)->setText("16200");
    SNMPEdit(1178)->setText("probes");

    sheet->accept();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter->Requests().empty());
    CAlarmThresholds expected;
    expected.SetEnabled(AlarmRow::AudioJitter, true);
    expected.SetThresholds(AlarmRow::AudioJitter, 1, 2.5);
    expected.SetEnabled(AlarmRow::AudioBurstLoss, true);
    expected.SetThresholds(AlarmRow::AudioBurstLoss, 150, 300);
    expected.SetEnabled(AlarmRow::DuplicateDestination, true);
    expected.SetThresholds(AlarmRow::DuplicateDestination, 7, 70);
    expected.SetRogueAlarms(true);
    EXPECT_TRUE(g_AlarmThresholds == expected);
    EXPECT_TRUE(Configuration.GetSNMPSendAlertTraps());
    EXPECT_FALSE(Configuration.GetSNMPSendAlarmTraps());
    EXPECT_EQ(Configuration.GetSNMPSendAddress(), "127.0.0.1");
    EXPECT_EQ(Configuration.GetSNMPSendPort(), 16200);
    EXPECT_EQ(Configuration.GetSNMPSendCommunity(), "probes");
}

TEST_F(AlertsAlarmsSheetTest, OkWithoutASelectedRowStoresOnlyTheRogueBoxes) {
    Open();
    alerts->findChild<QCheckBox*>("1237")->setChecked(true);
    alerts->Item(4)->setCheckState(Qt::Checked);
    sheet->accept();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(g_AlarmThresholds.GetRogueAlerts());
    EXPECT_FALSE(g_AlarmThresholds.GetRogueAlarms());
    EXPECT_TRUE(g_AlarmThresholds.IsEnabled(AlarmRow::AudioJitter));
    EXPECT_FALSE(g_AlarmThresholds.IsEnabled(AlarmRow::VideoJitter)) << "no row was selected";
}

TEST_F(AlertsAlarmsSheetTest, ARefusalOnEitherPageStoresNeither) {
    Open();
    Select(0);
    SetValues("5", "10");
    ShowSNMP();
    SNMPBox(1185)->setChecked(true);
    SNMPEdit(1178)->setText("public");
    SNMPEdit(1179)->setText("162");
    const char* const refused[] = {"255.255.255.255", "224.0.0.1", "0.0.0.0"};
    for (const char* station : refused) {
        SNMPEdit(1177)->setText(station);
        sheet->accept();
        EXPECT_TRUE(sheet->isVisible()) << station;
        ASSERT_FALSE(prompter->Requests().empty());
        EXPECT_EQ(prompter->Requests().back().caption, "SNMP Trap Screen Validation Error");
        EXPECT_NE(prompter->Requests().back().text.find("Network Management Station Address"),
                  std::string::npos);
        EXPECT_TRUE(SNMPEdit(1177)->hasFocus()) << station;
    }
    // The thresholds page refuses first, and is shown.
    sheet->Tabs()->setCurrentWidget(alerts);
    SetValues("5", "");
    ShowSNMP();
    sheet->accept();
    EXPECT_EQ(sheet->Tabs()->currentWidget(), alerts);
    EXPECT_EQ(prompter->Requests().back().text,
              "Invalid Alarm Value - It Must Be A Positive Number");
    // Nothing was stored by either page.
    EXPECT_DOUBLE_EQ(g_AlarmThresholds.GetAlertThreshold(AlarmRow::AudioJitter), 20);
    EXPECT_FALSE(Configuration.GetSNMPSendAlarmTraps());
    EXPECT_EQ(Configuration.GetSNMPSendAddress(), "255.255.255.255");

    SetValues("5", "10");
    sheet->reject();
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(g_AlarmThresholds.GetAlertThreshold(AlarmRow::AudioJitter), 20);
    EXPECT_FALSE(Configuration.GetSNMPSendAlarmTraps());
}

TEST_F(AlertsAlarmsSheetTest, TheFramesCommandSavesBothFilesAfterOk) {
    std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nLogLevel=2\nShow Settings=FALSE\n";
    Configuration.Load(std::string(), 1, dir.Path().string());
    Configuration.SetAlertsAndAlarmsFile((dir / "AlertsAlarms.cfg").string());
    InstallSettingsDialogs();
    CVantoraDoc doc;
    auto window = std::make_shared<CMainFrameWindow>(false);
    ASSERT_TRUE(window->Create(doc));
    CMainFrame* frame = window->GetFrame();
    frame->UpdateCommandStates();
    QAction* command = frame->GetAction(ID_ALERTS_AND_ALARMS);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());

    // Cancel: nothing written.
    testkit::WhenModal<CAlertsAlarmsSheet>([](CAlertsAlarmsSheet& shown) {
        shown.Alerts()->List()->setCurrentRow(2);
        shown.Alerts()->AlertEdit()->setText("1");
        QTest::mouseClick(shown.findChild<QPushButton*>("2"), Qt::LeftButton);
    });
    command->trigger();
    EXPECT_FALSE(std::filesystem::exists(dir / "AlertsAlarms.cfg"));

    testkit::WhenModal<CAlertsAlarmsSheet>([](CAlertsAlarmsSheet& shown) {
        QListWidget* list = shown.Alerts()->List();
        list->setCurrentRow(2);
        list->item(2)->setCheckState(Qt::Checked);
        shown.Alerts()->AlertEdit()->setText("1");
        shown.Alerts()->AlarmEdit()->setText("3");
        shown.Tabs()->setCurrentIndex(1);
        QApplication::processEvents();
        shown.SNMP()->findChild<QCheckBox*>("1185")->setChecked(true);
        shown.SNMP()->findChild<QLineEdit*>("1177")->setText("127.0.0.1");
        shown.SNMP()->findChild<QLineEdit*>("1179")->setText("16200");
        testkit::SaveSettingsScreenshot(shown, "AlertsSheetInTheWindow");
        QTest::mouseClick(shown.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    command->trigger();
    const std::string thresholds = testkit::ReadFile(dir / "AlertsAlarms.cfg");
    EXPECT_NE(thresholds.find("Audio Packet Loss Percent=TRUE"), std::string::npos) << thresholds;
    EXPECT_NE(thresholds.find("Audio Packet Loss Percent=1.00"), std::string::npos) << thresholds;
    EXPECT_NE(thresholds.find("Audio Packet Loss Percent=3.00"), std::string::npos) << thresholds;
    const std::string options = testkit::ReadFile(dir / "Vantora.cfg");
    EXPECT_NE(options.find("SNMP Send Alarm Traps=TRUE"), std::string::npos) << options;
    EXPECT_NE(options.find("SNMP Send Address=127.0.0.1"), std::string::npos) << options;
    EXPECT_NE(options.find("SNMP Send Port=16200"), std::string::npos) << options;
    window.reset();
    QApplication::processEvents();
    SetFrameDialogs({});
}

TEST(AlertsAlarmsScreenshotsTest, ThePagesAlsoShowOnAnXServer) {
    testkit::ExpectPassesOnAnXServer("AlertsAlarmsSheetTest.ShowsBothPages*", 120s);
}

} // namespace
