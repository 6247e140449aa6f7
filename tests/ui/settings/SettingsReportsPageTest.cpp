// The "Reports" and "SMTP" pages of the "Configuration Settings" sheet offscreen: the sheet
// opened from "&Reports..." shows the Reports page, a row shows its own controls, the format
// swaps the extension, the constraint kind shows its stored value, a refused row stays
// selected, a missing folder is offered for creation, OK stores into the local report manager
// and Cancel leaves it as it was; the SMTP password stays masked and out of the options file.
#include "ui/settings/SettingsReports1.h"
#include "ui/settings/SettingsSheet.h"
#include "ui/settings/SettingsSmtpPage.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/SecretProtection.h"
#include "core/Statistics.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"

#include "SettingsDialogKit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SettingsReportsPageTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        testkit::ResetReportManager(LocalReports(), dir.Path());
        LocalReports().SetInternetBrowser("");
    }
    void TearDown() override {
        sheet.reset();
        testkit::ResetReportManager(LocalReports(), dir.Path());
        LocalReports().SetInternetBrowser("");
        Configuration.SetDefaults();
    }
    CSettingsReports1* OpenOnReports() {
        sheet =
            std::make_unique<CSettingsSheet>(nullptr, nullptr, CSettingsSheet::Opening::Reports);
        sheet->resize(sheet->width(), 620);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return dynamic_cast<CSettingsReports1*>(sheet->Tabs()->currentWidget());
    }
    template <typename T = QWidget>
    T* Control(QWidget* page, int id) {
        return page->findChild<T*>(QString::number(id));
    }
    void Select(CSettingsReports1* page, int row) {
        page->List()->setCurrentRow(row);
        QApplication::processEvents();
    }
    // As the operator picks an item of a drop-down list.
    void Pick(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::TempDir dir;
    std::unique_ptr<CSettingsSheet> sheet;
};

TEST_F(SettingsReportsPageTest, OpensOnTheReportsPageWithNoReportShown) {
    CSettingsReports1* page = OpenOnReports();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sheet->Tabs()->tabText(sheet->Tabs()->currentIndex()), "Reports");
    EXPECT_EQ(sheet->Tabs()->indexOf(page), 3);
    EXPECT_EQ(sheet->Tabs()->tabText(sheet->Tabs()->count() - 1), "SMTP");
    EXPECT_FALSE(sheet->Pages()[0]->IsLoaded()) << "the Logging page was never shown";
    ASSERT_EQ(page->List()->count(), 14);
    EXPECT_EQ(page->List()->item(9)->text(), "RTCP XR Summary");
    EXPECT_EQ(page->CurrentReport(), -1);
    for (int id : {1288, 1289, 1290, 1146, 1291, 1110, 1064})
        EXPECT_FALSE(Control(page, id)->isVisible()) << id;
    EXPECT_TRUE(Control<QCheckBox>(page, 1286)->isChecked());
    testkit::SaveSettingsScreenshot(*sheet, "SettingsReportsPage");

    // A trace shows only its hex-dump box; a summary hides it again.
    LocalReports().SetCallTraceHexDump(false);
    Select(page, 11);
    EXPECT_TRUE(Control(page, 1146)->isVisible());
    EXPECT_TRUE(Control<QCheckBox>(page, 1146)->isChecked()) << "loaded when the page opened";
    EXPECT_FALSE(Control(page, 1289)->isVisible());
    EXPECT_FALSE(Control(page, 1110)->isVisible());
    Select(page, 1);
    EXPECT_FALSE(Control(page, 1146)->isVisible());
    EXPECT_TRUE(Control(page, 1289)->isVisible());
    EXPECT_FALSE(Control(page, 1291)->isVisible());
    EXPECT_FALSE(Control(page, 1289)->isEnabled()) << "the row is not ticked";
    Select(page, 3);
    EXPECT_TRUE(Control(page, 1291)->isVisible());
    EXPECT_EQ(Control<QLineEdit>(page, 1291)->text(), "60");
    EXPECT_EQ(Control<QLabel>(page, 1112)->text(), "When file is");
    EXPECT_EQ(Control<QLabel>(page, 1114)->text(), "MB in size");
    testkit::SaveSettingsScreenshot(*sheet, "SettingsReportsPageSession");
}

TEST_F(SettingsReportsPageTest, DuringARunOnlyTheReportsCommandHoldsTheReportsPage) {
    struct Case {
        bool running;
        CSettingsSheet::Opening opening;
        bool reports;
        const char* shown; // the page shown first
    } cases[] = {
        {false, CSettingsSheet::Opening::Settings, true, "Logging"},
        {true, CSettingsSheet::Opening::Settings, false, "Logging"},
        {false, CSettingsSheet::Opening::Reports, true, "Reports"},
        {true, CSettingsSheet::Opening::Reports, true, "Reports"},
    };
    for (const Case& c : cases) {
        g_AnalyzerRunning.store(c.running);
        CSettingsSheet opened(nullptr, nullptr, c.opening);
        g_AnalyzerRunning.store(false);
        EXPECT_EQ(opened.Page("Reports") != nullptr, c.reports) << c.running;
        EXPECT_EQ(opened.Tabs()->tabText(opened.Tabs()->currentIndex()), c.shown) << c.running;
        EXPECT_NE(opened.Page("SMTP"), nullptr);
    }
}

TEST_F(SettingsReportsPageTest, TheFormatSwapsTheNameAndTheKindShowsItsStoredValue) {
    LocalReports().SetReportEnabled(ReportKind::CallSummary, true);
    LocalReports().SetReportFileName(ReportKind::CallSummary, (dir / "CallSummary.txt").string());
    LocalReports().SetReportPeriodConstraint(ReportKind::CallSummary, 7200000);
    CSettingsReports1* page = OpenOnReports();
    Select(page, 0);
    auto* name = Control<QLineEdit>(page, 1289);
    EXPECT_TRUE(name->isEnabled());
    Pick(Control<QComboBox>(page, 1288), 0);
    EXPECT_EQ(name->text().toStdString(), (dir / "CallSummary.htm").string());
    Pick(Control<QComboBox>(page, 1288), 2);
    EXPECT_EQ(name->text().toStdString(), (dir / "CallSummary.txt").string());

    auto* value = Control<QLineEdit>(page, 1064);
    value->setText("77");
    Pick(Control<QComboBox>(page, 1110), 2);
    EXPECT_EQ(value->text(), "02:00:00") << "the stored period, not the typed size";
    Pick(Control<QComboBox>(page, 1110), 3);
    EXPECT_EQ(value->text(), "00:05:00");
    EXPECT_EQ(Control<QLabel>(page, 1114)->text(), "");
    Pick(Control<QComboBox>(page, 1110), 0);
    EXPECT_FALSE(value->isVisible());
}

// Answers the next file dialog with `path`, as the operator types it and presses its button.
void ChooseInTheNextFileDialog(const std::string& path, QStringList* offered) {
    testkit::WhenModal<QFileDialog>([path, offered](QFileDialog& files) {
        *offered = files.nameFilters();
        files.selectNameFilter("All Files (*)");
        if (auto* name = files.findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(path));
        else
            files.selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(&files, "accept", Qt::DirectConnection);
    });
}

TEST_F(SettingsReportsPageTest, TheFileButtonsPutTheChosenPathsInTheirBoxes) {
    LocalReports().SetReportEnabled(ReportKind::Cdr, true);
    CSettingsReports1* page = OpenOnReports();
    Select(page, 10);
    QStringList offered;
    const std::string report = (dir / "Reports" / "Records.htm").string();
    ChooseInTheNextFileDialog(report, &offered);
    QTest::mouseClick(Control<QPushButton>(page, 1290), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(page, 1289)->text().toStdString(), report);
    EXPECT_EQ(offered,
              (QStringList{"HTML Files (*.htm *.html)", "Text Files (*.txt)", "All Files (*)"}));
    const std::string browser = (dir / "browser").string();
    std::ofstream(browser) << "#!/bin/sh\n";
    ChooseInTheNextFileDialog(browser, &offered);
    QTest::mouseClick(Control<QPushButton>(page, 1103), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(page, 1102)->text().toStdString(), browser);
}

TEST_F(SettingsReportsPageTest, ARefusedRowStaysSelectedAndAMissingFolderIsOffered) {
    LocalReports().SetReportEnabled(ReportKind::ErrorSummary, true);
    CSettingsReports1* page = OpenOnReports();
    Select(page, 1);
    Control<QLineEdit>(page, 1064)->setText("2049");
    Select(page, 2);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, "The report file size must be between 1 and 2048");
    EXPECT_EQ(prompter->Requests()[0].caption, "Reports Tab Validation Error");
    EXPECT_EQ(prompter->Requests()[0].icon, PromptIcon::Error);
    EXPECT_EQ(page->CurrentReport(), 1);
    EXPECT_EQ(page->List()->currentRow(), 1);
    EXPECT_TRUE(Control(page, 1064)->hasFocus());

    // A folder that does not exist: No keeps the row, Yes makes it and the row is left.
    const fs::path folder = dir / "Reports" / "kept" / "errors";
    Control<QLineEdit>(page, 1064)->setText("2048");
    Control<QLineEdit>(page, 1289)
        ->setText(QString::fromStdString((folder / "Errors.txt").string()));
    prompter->Script({PromptAnswer::No});
    Select(page, 2);
    EXPECT_EQ(prompter->Requests().back().caption, "Create New Directory");
    EXPECT_EQ(prompter->Requests().back().text,
              "The specified path does not exist.\nWould you like to create this directory now?");
    EXPECT_EQ(page->CurrentReport(), 1);
    EXPECT_TRUE(Control(page, 1289)->hasFocus());
    EXPECT_FALSE(fs::exists(folder));
    prompter->Script({PromptAnswer::Yes});
    Select(page, 2);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(page->CurrentReport(), 2);
    // Kept in the page, not yet in the manager.
    EXPECT_EQ(page->Settings().rows[1].size, 2048);
    EXPECT_EQ(LocalReports().GetReportSizeConstraint(ReportKind::ErrorSummary), 10);

    // A name that the report settings file would not be read back with is refused.
    Select(page, 1);
    Control<QLineEdit>(page, 1289)->setText(QString::fromStdString((dir / "Errors.txt").string()));
    Select(page, 2);
    EXPECT_EQ(prompter->Requests().back().text, "The report file must lie in the report folder " +
                                                    LocalReports().GetReportDirectory());
    EXPECT_EQ(page->CurrentReport(), 1);
    Control<QLineEdit>(page, 1289)->setText("Errors.txt");
    Select(page, 2);
    EXPECT_EQ(page->CurrentReport(), 2);

    // The sheet's OK refuses the shown row the same way, with nothing stored.
    Control<QLineEdit>(page, 1064)->setText("0");
    sheet->accept();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(prompter->Requests().back().text, "The report file size must be between 1 and 2048");
    EXPECT_EQ(LocalReports().GetReportFileName(ReportKind::ErrorSummary),
              (dir / "Reports" / "ErrorSummary.txt").string());
}

TEST_F(SettingsReportsPageTest, StoredValuesOutOfRangeShowNoSelectionAndAreKeptUnlessChanged) {
    // As a hand-edited Reports.cfg may leave them.
    LocalReports().SetReportFormat(ReportKind::AlarmSummary, 7);
    LocalReports().SetReportConstraint(ReportKind::AlarmSummary, 9);
    LocalReports().SetReportFormat(ReportKind::AlertSummary, -3);
    LocalReports().SetReportEnabled(ReportKind::AlertSummary, true);
    CSettingsReports1* page = OpenOnReports();
    Select(page, 5);
    EXPECT_EQ(Control<QComboBox>(page, 1288)->currentIndex(), -1);
    EXPECT_EQ(Control<QComboBox>(page, 1110)->currentIndex(), -1);
    EXPECT_FALSE(Control(page, 1064)->isVisible());
    // Not ticked: nothing to refuse, and nothing of it changes.
    Select(page, 4);
    EXPECT_EQ(page->CurrentReport(), 4);
    EXPECT_TRUE(prompter->Requests().empty());
    // Ticked: the missing format is refused when the row is left.
    Select(page, 6);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, "Please select a report type.");
    EXPECT_EQ(page->CurrentReport(), 4);
    Pick(Control<QComboBox>(page, 1288), 1);
    sheet->accept();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(LocalReports().GetReportFormat(ReportKind::AlertSummary), kReportFormatText);
    EXPECT_EQ(LocalReports().GetReportFormat(ReportKind::AlarmSummary), 7);
    EXPECT_EQ(LocalReports().GetReportConstraint(ReportKind::AlarmSummary), 9);
}

TEST_F(SettingsReportsPageTest, OkStoresIntoTheManagerAndCancelLeavesItAsItWas) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"cancel", false}, {"ok", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSettingsReports1* page = OpenOnReports();
        // Tick the Alarm Summary without showing it, change the Session Summary's interval and
        // leave it, untick the watch trace's hex dump and the unique names.
        page->List()->item(5)->setCheckState(Qt::Checked);
        Select(page, 3);
        page->List()->item(3)->setCheckState(Qt::Checked);
        Select(page, 13);
        Select(page, 3);
        Control<QLineEdit>(page, 1291)->setText("300");
        Select(page, 13);
        Control<QCheckBox>(page, 1146)->setChecked(false);
        Control<QLineEdit>(page, 1102)->setText("/usr/bin/browser");
        if (c.ok)
            sheet->accept();
        else
            sheet->reject();
        EXPECT_EQ(LocalReports().IsReportEnabled(ReportKind::AlarmSummary), c.ok);
        EXPECT_EQ(LocalReports().IsReportEnabled(ReportKind::SessionSummary), c.ok);
        EXPECT_EQ(LocalReports().GetInterval(), c.ok ? 300 : 60);
        EXPECT_EQ(LocalReports().GetWatchTraceHexDump(), !c.ok);
        EXPECT_EQ(LocalReports().GetInternetBrowser(), c.ok ? "/usr/bin/browser" : "");
        sheet.reset();
    }
}

TEST_F(SettingsReportsPageTest, TheSmtpPasswordIsMaskedAndNeverWrittenInClear) {
    testkit::ScopedLogCapture capture(LOG_TRACE);
    SetSecretKeyFile((dir / "secret.key").string());
    Configuration.SetSMTPServer("mail.example.org");
    CSettingsSheet settings(nullptr, nullptr);
    settings.resize(640, 480);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    auto* smtp = dynamic_cast<CSettingsSmtpPage*>(settings.Page("SMTP"));
    ASSERT_NE(smtp, nullptr);
    settings.Tabs()->setCurrentWidget(smtp);
    QApplication::processEvents();
    EXPECT_EQ(Control<QLineEdit>(smtp, 1175)->text(), "mail.example.org");
    auto* password = Control<QLineEdit>(smtp, 1177);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(password, "Hunter2!");
    EXPECT_NE(password->displayText(), "Hunter2!");
    Control<QLineEdit>(smtp, 1176)->setText("probe@example.org");
    Control<QPlainTextEdit>(smtp, 1178)->setPlainText("ops@example.org, noc@example.org");
    testkit::SaveSettingsScreenshot(settings, "SettingsSmtpPage");
    settings.accept();
    ASSERT_EQ(settings.result(), QDialog::Accepted);
    EXPECT_EQ(Configuration.GetSMTPPassword(), "Hunter2!");
    EXPECT_EQ(Configuration.GetSMTPRecipients(), "ops@example.org, noc@example.org");
    ASSERT_EQ(Configuration.Save(), 1);
    const std::string saved = testkit::ReadFile(Configuration.GetOptionsFilePath());
    EXPECT_NE(saved.find("SMTP Account=probe@example.org"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SMTP Password=vsec1:"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Hunter2!"), std::string::npos);
    Configuration.LogOptions();
    EXPECT_EQ(capture.Count("Hunter2!"), 0);
    SetSecretKeyFile("");
}

} // namespace
