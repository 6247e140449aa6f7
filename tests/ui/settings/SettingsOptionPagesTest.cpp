// The "Preferences", "Endpoints", "Advanced" and "QoS" pages in the sheet offscreen: each loads
// the options when first shown (stored values outside a list shown as their page shows them),
// a refused field keeps the sheet open on its page with the focus on it and nothing of any
// page stored, Cancel undoes every page, OK stores them all, and the QoS page is there only
// while the voice-quality library runs.
#include "ui/settings/SettingsSheet.h"

#include "calls/QualityRollup.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "media/AudioQOS.h"
#include "shell/AppGlobals.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/settings/SettingsAdvanced.h"
#include "ui/settings/SettingsEndpoints.h"
#include "ui/settings/SettingsPreferences.h"
#include "ui/settings/SettingsTelchemy.h"
#include "ui/settings/UpDownControl.h"

#include "SettingsDialogKit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <fstream>

namespace {

using namespace std::chrono_literals;

class SettingsOptionPagesTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        hadVoiceQuality = IsVoiceQualityAvailable();
        if (!StartVoiceQuality())
            GTEST_SKIP() << "the voice-quality library did not start";
        Open();
    }
    void TearDown() override {
        sheet.reset();
        g_QuietMode.store(false);
        if (!hadVoiceQuality)
            StopVoiceQuality();
        Configuration.SetDefaults();
        ::SetMaxFileCount(Configuration.GetMaxFileCount());
    }
    void Open() {
        sheet = std::make_unique<CSettingsSheet>(nullptr, nullptr);
        sheet->resize(sheet->width(), 560);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }
    template <typename T>
    T* Show(const char* caption) {
        CSettingsPage* page = sheet->Page(caption);
        sheet->Tabs()->setCurrentWidget(page);
        QApplication::processEvents();
        return dynamic_cast<T*>(page);
    }
    template <typename T = QLineEdit>
    T* Control(QWidget* page, int id) {
        return page->findChild<T*>(QString::number(id));
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::TempDir dir;
    bool hadVoiceQuality = false;
    std::unique_ptr<CSettingsSheet> sheet;
};

TEST_F(SettingsOptionPagesTest, ThePagesFollowTheProtocolFiltersAndQoSOnlyWithTheLibrary) {
    const QString captions[] = {"Logging",  "Calls", "Protocol Filters", "Preferences", "Endpoints",
                                "Advanced", "QoS",   "Database"};
    // Pages of other areas may stand between these; the order is what counts.
    auto order = [this, &captions](bool withQos) {
        std::vector<QString> seen;
        for (int i = 0; i < sheet->Tabs()->count(); ++i)
            for (const QString& caption : captions)
                if (sheet->Tabs()->tabText(i) == caption)
                    seen.push_back(caption);
        std::vector<QString> expected(std::begin(captions), std::end(captions));
        if (!withQos)
            expected.erase(expected.begin() + 6);
        return seen == expected;
    };
    EXPECT_TRUE(order(true));
    StopVoiceQuality();
    sheet.reset();
    Open();
    EXPECT_TRUE(order(false));
    EXPECT_EQ(sheet->Page("QoS"), nullptr);
    StartVoiceQuality();
}

TEST_F(SettingsOptionPagesTest, EachPageLoadsItsOptionsAndShowsUnknownValuesAsItsPartSays) {
    Configuration.SetCaptureMediaFormat(77);
    Configuration.SetErrorsInsertTop(false);
    Configuration.SetTopTalkerSort(5);
    Configuration.SetSessionMode(9);
    Configuration.SetSessionTime(5400000);
    Configuration.SetTelchemyInternalizationCode(9);
    Configuration.SetJitterBufferMode(1);
    sheet.reset();
    Open();

    auto* prefs = Show<CSettingsPreferences>("Preferences");
    ASSERT_NE(prefs, nullptr);
    EXPECT_FALSE(Control<QRadioButton>(prefs, 1185)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(prefs, 1186)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(prefs, 1083 + 1)->isChecked()) << "errors at the end";
    EXPECT_FALSE(Control<QCheckBox>(prefs, 1026)->isVisible()) << "reboot: quiet mode only";
    EXPECT_EQ(prefs->Number(CSettingsPreferencesModel::kFileSizeLimit)->text(), "10");
    testkit::SaveSettingsScreenshot(*sheet, "SettingsPreferencesPage");

    auto* endpoints = Show<CSettingsEndpoints>("Endpoints");
    ASSERT_NE(endpoints, nullptr);
    EXPECT_EQ(endpoints->Sort()->currentText(), "By Time");
    EXPECT_EQ(endpoints->Count(CSettingsEndpointsModel::kMaxEndpoints)->text(), "1024");
    // The up-down control writes its position into its box, within its range.
    QSpinBox* spin = endpoints->Spin(CSettingsEndpointsModel::kHistorySize);
    spin->stepUp();
    EXPECT_EQ(endpoints->Count(CSettingsEndpointsModel::kHistorySize)->text(), "9");
    spin->setValue(1000);
    EXPECT_EQ(endpoints->Count(CSettingsEndpointsModel::kHistorySize)->text(), "64");
    // The arrow keys in the box move the position from what the box holds.
    QLineEdit* talkers = endpoints->Count(CSettingsEndpointsModel::kTopTalkers);
    talkers->setFocus();
    QTest::keyClick(talkers, Qt::Key_Down);
    EXPECT_EQ(talkers->text(), "15");
    talkers->setText("64");
    QTest::keyClick(talkers, Qt::Key_Up);
    EXPECT_EQ(talkers->text(), "64") << "the top of the range";
    testkit::SaveSettingsScreenshot(*sheet, "SettingsEndpointsPage");

    auto* advanced = Show<CSettingsAdvanced>("Advanced");
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(Control<QComboBox>(advanced, 1178)->currentText(), "Analyze Network");
    EXPECT_EQ(Control(advanced, 1174)->text(), "01:30:00");
    EXPECT_EQ(Control(advanced, 1179)->text(), "10000000");
    testkit::SaveSettingsScreenshot(*sheet, "SettingsAdvancedPage");

    auto* qos = Show<CSettingsTelchemy>("QoS");
    ASSERT_NE(qos, nullptr);
    EXPECT_TRUE(qos->Region(0)->isChecked()) << "region 9 shows North America";
    EXPECT_EQ(qos->Region(6)->text(), "Austrailia");
    EXPECT_TRUE(Control<QRadioButton>(qos, 1161)->isChecked());
    EXPECT_EQ(qos->Delay(CSettingsTelchemyModel::kOneWayDelay)->text(), "32");
    testkit::SaveSettingsScreenshot(*sheet, "SettingsQoSPage");

    // OK unchanged stores what the pages showed, and notes the region that differs from 9.
    sheet->accept();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(Configuration.GetCaptureMediaFormat(), 56);
    EXPECT_EQ(Configuration.GetTopTalkerSort(), 0);
    EXPECT_EQ(Configuration.GetSessionMode(), 1);
    EXPECT_EQ(Configuration.GetSessionTime(), 5400000);
    EXPECT_EQ(Configuration.GetTelchemyInternalizationCode(), 0);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, "The Internationalization Settings Will Take Effect "
                                            "The Next Time Vantora Is Started.");
    EXPECT_EQ(prompter->Requests()[0].caption, "Vantora");
}

// An options file edited by hand, with values no list holds and numbers out of every range:
// each page opens, shows the lists' first items, and OK refuses the first number out of range
// until it is mended.
TEST_F(SettingsOptionPagesTest, AnOptionsFileWithValuesNoPageHoldsOpensEveryPage) {
    sheet.reset();
    std::ofstream(dir / "Vantora.cfg")
        << "[Configuration]\nTop Talker Sort=-3\nSession Mode=abc\nSession Time=-5\n"
           "Telchemy Internalization Code=-1\nJitter Buffer Mode=7\nCapture Media Format=0\n"
           "Max Endpoints=-1\nEP History Size=99999999999\nJitter Buffer Min Value=-10\n"
           "Early Packet Factor=0\nMax File Count=-2\nConversational Delay Factor=100000\n";
    Configuration.Load(std::string(), 1, dir.Path().string());
    Open();
    auto* prefs = Show<CSettingsPreferences>("Preferences");
    auto* endpoints = Show<CSettingsEndpoints>("Endpoints");
    auto* advanced = Show<CSettingsAdvanced>("Advanced");
    auto* qos = Show<CSettingsTelchemy>("QoS");
    ASSERT_TRUE(prefs && endpoints && advanced && qos);
    EXPECT_EQ(prefs->Fields().mediaFormat, CSettingsPreferencesModel::kNoFormat);
    EXPECT_EQ(endpoints->Sort()->currentText(), "By Time");
    EXPECT_EQ(Control<QComboBox>(advanced, 1178)->currentText(), "Analyze Network");
    EXPECT_TRUE(qos->Region(0)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(qos, 1161)->isChecked()) << "mode 7 is no adaptive buffer";

    // The refusals in the sheet's order; each mended, OK goes on to the next.
    struct Case {
        CSettingsPage* page;
        int field;
        const char* mended;
        const char* text;
    } cases[] = {
        {prefs, 1178, "50", "The early packet factor must be greater than 1% and less that 99%."},
        {endpoints, 1104, "8", "The Endpoint Call History buffer size must be between 1 and 64."},
        {endpoints, 1106, "100",
         "The maximum number of observed endpoints must be between 1 and 65,536."},
        {qos, 1158, "10", "The Jitter Buffer Min must be between 1 and 10000."},
        {qos, 1177, "32", "The one way delay estimate must be between 0 and 250."},
    };
    for (const Case& c : cases) {
        sheet->accept();
        ASSERT_TRUE(sheet->isVisible()) << c.text;
        EXPECT_EQ(prompter->Requests().back().text, c.text);
        EXPECT_EQ(sheet->Tabs()->currentWidget(), c.page);
        Control(c.page, c.field)->setText(c.mended);
    }
    sheet->accept();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(Configuration.GetTopTalkerSort(), 0);
    EXPECT_EQ(Configuration.GetSessionMode(), 1);
    EXPECT_EQ(Configuration.GetTelchemyInternalizationCode(), 0);
    EXPECT_EQ(Configuration.GetJitterBufferMode(), 1);
    EXPECT_EQ(Configuration.GetCaptureMediaFormat(), 56);
    EXPECT_EQ(Configuration.GetMaxEndpoints(), 100);
}

TEST_F(SettingsOptionPagesTest, ARefusedFieldOfAnyPageStoresNoPageAndCancelUndoesThemAll) {
    auto* prefs = Show<CSettingsPreferences>("Preferences");
    auto* endpoints = Show<CSettingsEndpoints>("Endpoints");
    auto* advanced = Show<CSettingsAdvanced>("Advanced");
    auto* qos = Show<CSettingsTelchemy>("QoS");
    Control<QCheckBox>(prefs, 1024)->setChecked(true);
    prefs->Number(CSettingsPreferencesModel::kEarlyFactor)->setText("20");
    endpoints->Count(CSettingsEndpointsModel::kHistorySize)->setText("30");
    Control<QCheckBox>(advanced, 1236)->setChecked(true);
    qos->Region(2)->setChecked(true);

    struct Case {
        CSettingsPage* page;
        int field;
        QString bad;
        QString good;
        const char* caption;
        const char* text;
    } cases[] = {
        {prefs, 1179, "1001", "70", "Preferences Tab Validation Error",
         "The Late packet factor must be greater than 1% and less that 1000%."},
        {endpoints, 1106, "65537", "2000", "Endpoints Tab Validation Error",
         "The maximum number of observed endpoints must be between 1 and 65,536."},
        {advanced, 1177, "1000000", "500", "Missing Parameter",
         "The Max File must be less than 999,999."},
        {qos, 1159, "5", "300", "QoS Tab Validation Error",
         "The Jitter Buffer Max must be between Min and 10000."},
    };
    for (const Case& c : cases)
        Control(c.page, c.field)->setText(c.bad);
    // Each refusal in the sheet's order; mending it shows the next.
    for (const Case& c : cases) {
        const size_t asked = prompter->Requests().size();
        sheet->accept();
        ASSERT_EQ(prompter->Requests().size(), asked + 1) << c.text;
        EXPECT_EQ(prompter->Requests().back().text, c.text);
        EXPECT_EQ(prompter->Requests().back().caption, c.caption);
        EXPECT_EQ(prompter->Requests().back().icon, PromptIcon::Error);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->Tabs()->currentWidget(), c.page);
        EXPECT_TRUE(Control(c.page, c.field)->hasFocus()) << c.text;
        EXPECT_FALSE(Configuration.GetAutoStart()) << "no page stores before all pass";
        EXPECT_EQ(Configuration.GetEPHistorySize(), 8);
        EXPECT_FALSE(Configuration.GetRequireEndSession());
        EXPECT_EQ(Configuration.GetTelchemyInternalizationCode(), 0);
        Control(c.page, c.field)->setText(c.good);
    }
    sheet->reject();
    EXPECT_FALSE(Configuration.GetAutoStart());
    EXPECT_EQ(Configuration.GetEarlyPacketFactor(), 50);
    EXPECT_EQ(Configuration.GetEPHistorySize(), 8);
    EXPECT_EQ(Configuration.GetMaxEndpoints(), 1024);
    EXPECT_FALSE(Configuration.GetRequireEndSession());
    EXPECT_EQ(Configuration.GetMaxFileCount(), 10000);
    EXPECT_EQ(Configuration.GetJitterBufferMaxValue(), 240);
    EXPECT_EQ(Configuration.GetTelchemyInternalizationCode(), 0);
}

TEST_F(SettingsOptionPagesTest, OkStoresEveryPageAndNotesTheChangedRegionOnce) {
    auto* prefs = Show<CSettingsPreferences>("Preferences");
    Control<QRadioButton>(prefs, 1078)->setChecked(true);
    Control<QRadioButton>(prefs, 1186)->setChecked(true);
    prefs->Number(CSettingsPreferencesModel::kLateFactor)->setText("1000");
    auto* endpoints = Show<CSettingsEndpoints>("Endpoints");
    endpoints->Count(CSettingsEndpointsModel::kTopTalkers)->setText("64");
    endpoints->Sort()->setCurrentIndex(2);
    auto* advanced = Show<CSettingsAdvanced>("Advanced");
    Control(advanced, 1174)->setText("00:00:10.500");
    Control<QComboBox>(advanced, 1178)->setCurrentIndex(2);
    Control(advanced, 1177)->setText("500");
    auto* qos = Show<CSettingsTelchemy>("QoS");
    qos->Region(5)->setChecked(true);
    Control<QRadioButton>(qos, 1161)->setChecked(true);
    // The up-down control of the one-way delay stops at 250.
    auto* spin = Control<QSpinBox>(qos, 1242);
    spin->setValue(400);
    EXPECT_EQ(qos->Delay(CSettingsTelchemyModel::kOneWayDelay)->text(), "250");

    sheet->accept();
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(Configuration.GetCallsInsertTop());
    EXPECT_EQ(Configuration.GetCaptureMediaFormat(), 34);
    EXPECT_EQ(Configuration.GetLatePacketFactor(), 1000);
    EXPECT_EQ(Configuration.GetTopTalkerCount(), 64);
    EXPECT_EQ(Configuration.GetTopTalkerSort(), 2);
    EXPECT_EQ(Configuration.GetSessionTime(), 10500);
    EXPECT_EQ(Configuration.GetSessionMode(), 3);
    EXPECT_EQ(Configuration.GetMaxFileCount(), 500);
    EXPECT_EQ(::GetMaxFileCount(), 500) << "the running session's file limit follows at once";
    EXPECT_EQ(Configuration.GetTelchemyInternalizationCode(), 5);
    EXPECT_EQ(Configuration.GetJitterBufferMode(), 1);
    EXPECT_EQ(Configuration.GetConversationalDelayFactor(), 250);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].caption, "Vantora");
}

TEST_F(SettingsOptionPagesTest, QuietModeShowsAndStoresRebootOnFailure) {
    g_QuietMode.store(true);
    sheet.reset();
    Open();
    auto* prefs = Show<CSettingsPreferences>("Preferences");
    auto* reboot = Control<QCheckBox>(prefs, 1026);
    EXPECT_TRUE(reboot->isVisible());
    EXPECT_FALSE(reboot->isChecked());
    reboot->setChecked(true);
    sheet->accept();
    EXPECT_TRUE(Configuration.GetRebootStation());
}

TEST(SettingsOptionPagesScreenshotsTest, ThePagesAlsoShowOnAnXServer) {
    testkit::ExpectPassesOnAnXServer("SettingsOptionPagesTest.EachPageLoads*", 120s);
}

} // namespace
