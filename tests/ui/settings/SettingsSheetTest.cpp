// The "Configuration Settings" sheet offscreen: its pages in order, each loading the options
// when first shown, refusals that keep the sheet open with nothing stored, Cancel undoing every
// page, and OK storing every shown page with the log following at once.
#include "ui/settings/SettingsSheet.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/ui/mainview/QtTestApp.h"
#include "ui/settings/SettingsCallPage.h"
#include "ui/settings/SettingsLogPage.h"
#include "ui/settings/SettingsProtocolPage.h"

#include "SettingsDialogKit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <fstream>

namespace {

class SettingsSheetTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        Configuration.SetLogFile((dir / "first.log").string());
        sheet = std::make_unique<CSettingsSheet>(nullptr, nullptr);
        sheet->resize(sheet->width(), 480);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }
    void TearDown() override {
        sheet.reset();
        Configuration.SetDefaults();
    }

    template <typename T>
    T* Show(int index) {
        sheet->Tabs()->setCurrentIndex(index);
        QApplication::processEvents();
        return dynamic_cast<T*>(sheet->Tabs()->currentWidget());
    }
    QLineEdit* Edit(QWidget* page, int id) {
        return page->findChild<QLineEdit*>(QString::number(id));
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::TempDir dir;
    std::unique_ptr<CSettingsSheet> sheet;
};

TEST_F(SettingsSheetTest, ShowsItsPagesInOrderEachLoadedWhenFirstShown) {
    EXPECT_EQ(sheet->windowTitle(), "Configuration Settings");
    const QStringList captions = {"Logging", "Calls", "Protocol Filters", "Reports", "SMTP"};
    for (const QString& caption : captions)
        EXPECT_NE(sheet->Page(caption), nullptr) << caption.toStdString();
    // In the sheet's order, whatever pages stand between them.
    for (qsizetype i = 1; i < captions.size(); ++i)
        EXPECT_LT(sheet->Tabs()->indexOf(sheet->Page(captions[i - 1])),
                  sheet->Tabs()->indexOf(sheet->Page(captions[i])));
    EXPECT_EQ(sheet->Tabs()->tabText(sheet->Tabs()->count() - 1), "SMTP");
    // Every tab in sight at the sheet's own width: none behind the scroll buttons.
    const QTabBar* tabs = sheet->Tabs()->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString();
    EXPECT_TRUE(sheet->Pages()[0]->IsLoaded());
    EXPECT_FALSE(sheet->Pages()[1]->IsLoaded());
    auto* log = dynamic_cast<CSettingsLogPage*>(sheet->Pages()[0]);
    EXPECT_EQ(log->Fields(), CSettingsLogPageModel::Load(Configuration));
    testkit::SaveSettingsScreenshot(*sheet, "SettingsLoggingPage");
    // Each constraint kind shows its own controls and stored value.
    auto* constraint = log->findChild<QComboBox*>("1110");
    constraint->setCurrentIndex(2);
    EXPECT_EQ(Edit(log, 1064)->text(), "01:00:00");
    EXPECT_EQ(log->findChild<QLabel*>("1112")->text(), "Every interval of");
    constraint->setCurrentIndex(0);
    EXPECT_FALSE(Edit(log, 1064)->isVisible());
    constraint->setCurrentIndex(1);

    auto* calls = Show<CSettingsCallPage>(1);
    ASSERT_NE(calls, nullptr);
    EXPECT_TRUE(calls->IsLoaded());
    EXPECT_EQ(calls->Box(CSettingsCallPageModel::kMaxCalls)->text(),
              QString::number(Configuration.GetMaxCallsSetting()));
    EXPECT_FALSE(calls->Box(CSettingsCallPageModel::kDisplayTime)->isVisible());
    EXPECT_EQ(calls->Box(CSettingsCallPageModel::kDisplayTime)->text(), "15");
    testkit::SaveSettingsScreenshot(*sheet, "SettingsCallsPage");

    auto* protocols = Show<CSettingsProtocolPage>(2);
    ASSERT_NE(protocols, nullptr);
    EXPECT_EQ(protocols->Box(0)->text(), "Analyze SIP Traffic");
    EXPECT_TRUE(protocols->Box(0)->isChecked());
    testkit::SaveSettingsScreenshot(*sheet, "SettingsProtocolFiltersPage");
}

TEST_F(SettingsSheetTest, ARefusalKeepsTheSheetOpenAndStoresNoPage) {
    auto* log = dynamic_cast<CSettingsLogPage*>(sheet->Pages()[0]);
    log->findChild<QComboBox*>("1109")->setCurrentIndex(1);
    auto* calls = Show<CSettingsCallPage>(1);
    auto* protocols = Show<CSettingsProtocolPage>(2);
    protocols->Box(1)->setChecked(false);
    calls->Box(CSettingsCallPageModel::kMaxRegistrations)->setText("0");
    const int level = Configuration.GetLogLevel();

    sheet->accept();
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text,
              "The maximum registrations field must be between 1 and 50000.");
    EXPECT_EQ(prompter->Requests()[0].caption, "Registrations Tab Validation Error");
    EXPECT_EQ(prompter->Requests()[0].icon, PromptIcon::Error);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->Tabs()->currentWidget(), calls) << "the refusing page is shown";
    EXPECT_TRUE(calls->Box(CSettingsCallPageModel::kMaxRegistrations)->hasFocus());
    // Every page waits for every field to pass.
    EXPECT_EQ(Configuration.GetLogLevel(), level);
    EXPECT_TRUE(Configuration.AnalyzeH323());

    log->findChild<QLineEdit*>("1107")->clear();
    sheet->accept();
    EXPECT_EQ(prompter->Requests().back().caption, "Missing Log File Name");
    EXPECT_EQ(sheet->Tabs()->currentWidget(), log);

    sheet->reject();
    EXPECT_EQ(Configuration.GetLogLevel(), level);
    EXPECT_TRUE(Configuration.AnalyzeH323());
    EXPECT_EQ(Configuration.GetMaxRegistrationsSetting(), CConfiguration::kDefaultMaxRegistrations);
}

TEST_F(SettingsSheetTest, OkStoresTheShownPagesAndTheLogFollowsAtOnce) {
    testkit::ScopedLogCapture capture(LOG_DEBUG);
    auto* log = dynamic_cast<CSettingsLogPage*>(sheet->Pages()[0]);
    log->findChild<QComboBox*>("1109")->setCurrentIndex(5);
    log->findChild<QLineEdit*>("1066")->setText("00:05:00");
    auto* calls = Show<CSettingsCallPage>(1);
    calls->Box(CSettingsCallPageModel::kMaxCalls)->setText("77");
    calls->Box(CSettingsCallPageModel::kCallHistory)->setText("1000");
    const bool sip = Configuration.AnalyzeSIP();

    sheet->accept();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(Configuration.GetLogLevel(), 5);
    EXPECT_EQ(Configuration.GetDumpStatistics(), 300000);
    EXPECT_EQ(Configuration.GetMaxCallsSetting(), 77);
    EXPECT_EQ(Configuration.GetCallHistorySize(), 1000);
    EXPECT_EQ(Configuration.AnalyzeSIP(), sip) << "a page never shown stores nothing";
    EXPECT_EQ(capture.Count("Vantora Options : "), 0);
}

TEST_F(SettingsSheetTest, ANewLogFileIsAskedAboutAndOpenedWithItsBanners) {
    const std::string first = (dir / "first.log").string();
    const std::string second = (dir / "second.log").string();
    const std::string notes = (dir / "notes.txt").string();
    std::ofstream(notes) << "not a log\n";
    ASSERT_TRUE(OpenLogFile(first, true, 4));
    auto* log = dynamic_cast<CSettingsLogPage*>(sheet->Pages()[0]);
    QLineEdit* name = log->findChild<QLineEdit*>("1107");

    // A file that is no log is emptied only after a Yes; No keeps the sheet open.
    name->setText(QString::fromStdString(notes));
    prompter->Script({PromptAnswer::No});
    sheet->accept();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(prompter->Requests().back().caption, "Change Log File");
    EXPECT_NE(prompter->Requests().back().text.find("is not a Vantora log file"),
              std::string::npos);
    EXPECT_EQ(testkit::ReadFile(notes), "not a log\n");
    EXPECT_EQ(Configuration.GetLogFile(), first);

    name->setText(QString::fromStdString(second));
    prompter->Script({PromptAnswer::Yes});
    sheet->accept();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(prompter->Requests().back().text, "Do you want to close the current log file:\n" +
                                                    first + "\nand open the new log file:\n" +
                                                    second + "\nnow?");
    EXPECT_EQ(prompter->Requests().back().caption, "Change Log File");
    EXPECT_EQ(Configuration.GetLogFile(), second);
    EXPECT_EQ(GetLogFileName(), second);
    CloseLogFile();
    EXPECT_NE(testkit::ReadFile(first).find("Closing Application Log"), std::string::npos);
    EXPECT_NE(testkit::ReadFile(second).find("Opening Application Log"), std::string::npos);
}

} // namespace
