// "&Reports..." as the program's window reaches it during a replay: the sheet opens on the
// Reports page, its OK saves the report settings file and the running Call Summary follows a
// new format at once: its file is closed and the next one is written in the new form. What the
// page saved is what the program writes at its next start.
#include "SettingsDialogKit.h"
#include "capture/PCapAdapters.h"
#include "core/Configuration.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "shell/AppGlobals.h"
#include "shell/FrameCommands.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/FrameDialogs.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/settings/SettingsReports1.h"
#include "ui/settings/SettingsSheet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Picks an item of a drop-down list as the operator does.
void Pick(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

class ReportsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        // The window asks for no adapter: this test replays only.
        NoCaptureAdapters = 1;
        g_QuietMode.store(false);
        testkit::ResetReportManager(LocalReports(), dir.Path());
        LocalReports().SetOverwritePrompt(false);
        InstallSettingsDialogs();
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        window.reset();
        QApplication::processEvents();
        SetFrameDialogs({});
        testkit::ResetReportManager(LocalReports(), dir.Path());
        Configuration.SetDefaults();
        NoCaptureAdapters = 0;
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_INFO};
    testkit::TempDir dir;
    CVantoraDoc doc;
    std::shared_ptr<CMainFrameWindow> window;
};

TEST_F(ReportsWindowTest, ANewFormatDuringAReplayWritesTheNextFileInThatForm) {
    CReportManager& reports = LocalReports();
    reports.SetReportEnabled(ReportKind::CallSummary, true);
    reports.SetReportFormat(ReportKind::CallSummary, kReportFormatHtml);
    reports.SetReportFileName(ReportKind::CallSummary, "CallSummary.htm");
    // The replay's run goes on after the end of the file, as a live run would.
    Configuration.SetStopAnalyzerOnImportEOF(false);
    testkit::ScopedQueueWriter writer;
    ASSERT_TRUE(writer.Started());
    window = std::make_shared<CMainFrameWindow>(false);
    ASSERT_TRUE(window->Create(doc));
    CMainFrame* frame = window->GetFrame();

    doc.ImportCaptureFile(testkit::SharedTestData("wiki__sip-rtp-g711.pcap").string(), nullptr);
    ASSERT_TRUE(doc.IsRunning());
    ASSERT_TRUE(testkit::DrainActionQueue());
    const fs::path html = dir / "Reports" / "CallSummary.htm";
    const fs::path text = dir / "Reports" / "CallSummary.txt";
    ASSERT_TRUE(reports.IsReportOpen(ReportKind::CallSummary));
    EXPECT_EQ(reports.GetReportCurrentFileName(ReportKind::CallSummary), html.string());
    EXPECT_NE(testkit::ReadFile(html).find("<table>"), std::string::npos);

    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->GetAction(ID_REPORTS)->isEnabled()) << "the run's reports may change";
    bool onReports = false;
    testkit::WhenModal<CSettingsSheet>([&onReports](CSettingsSheet& sheet) {
        auto* page = dynamic_cast<CSettingsReports1*>(sheet.Tabs()->currentWidget());
        onReports = page != nullptr;
        if (!page) {
            sheet.reject();
            return;
        }
        page->List()->setCurrentRow(0);
        QApplication::processEvents();
        Pick(page->findChild<QComboBox*>("1288"), kReportFormatText);
        testkit::SaveSettingsScreenshot(sheet, "SettingsReportsPageFromTheMenu");
        QTest::mouseClick(sheet.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    ASSERT_TRUE(frame->RunCommand(ID_REPORTS));
    ASSERT_TRUE(onReports);
    EXPECT_EQ(reports.GetReportFormat(ReportKind::CallSummary), kReportFormatText);
    EXPECT_EQ(reports.GetReportFileName(ReportKind::CallSummary), text.string());
    const std::string saved = testkit::ReadFile(dir / Configuration.GetReportsFile());
    EXPECT_NE(saved.find("Call Summary=1"), std::string::npos) << saved;

    // The file of the old form was closed with its trailer; the next is open in the new form.
    ASSERT_TRUE(testkit::DrainActionQueue());
    EXPECT_NE(testkit::ReadFile(html).find("</html>"), std::string::npos);
    EXPECT_TRUE(reports.IsReportOpen(ReportKind::CallSummary));
    EXPECT_EQ(reports.GetReportCurrentFileName(ReportKind::CallSummary), text.string());
    EXPECT_EQ(reports.GetActiveReportFormatForTest(ReportKind::CallSummary), kReportFormatText);
    const std::string next = testkit::ReadFile(text);
    EXPECT_FALSE(next.empty());
    EXPECT_EQ(next.find("<"), std::string::npos) << next;
    EXPECT_TRUE(doc.IsRunning());
    doc.StopAnalyzer(false);
}

TEST_F(ReportsWindowTest, WhatThePageSavedIsWhatTheProgramWritesAtItsNextStart) {
    window = std::make_shared<CMainFrameWindow>(false);
    ASSERT_TRUE(window->Create(doc));
    CMainFrame* frame = window->GetFrame();
    // The Endpoint Summary, ticked and switched to HTML: opened at once, as it is whether or not
    // a run is active, and written by the next start in that form.
    testkit::WhenModal<CSettingsSheet>([](CSettingsSheet& sheet) {
        auto* page = dynamic_cast<CSettingsReports1*>(sheet.Tabs()->currentWidget());
        if (!page) {
            sheet.reject();
            return;
        }
        page->List()->item(6)->setCheckState(Qt::Checked);
        page->List()->setCurrentRow(6);
        QApplication::processEvents();
        Pick(page->findChild<QComboBox*>("1288"), kReportFormatHtml);
        QTest::mouseClick(sheet.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    {
        testkit::ScopedQueueWriter writer;
        ASSERT_TRUE(writer.Started());
        ASSERT_TRUE(frame->RunCommand(ID_REPORTS));
        ASSERT_TRUE(testkit::DrainActionQueue());
        EXPECT_TRUE(LocalReports().IsEndpointReportOpen());
        LocalReports().CloseReport(ReportKind::EndpointSummary);
    }
    const fs::path html = dir / "Reports" / "EndpointSummary.htm";
    ASSERT_TRUE(fs::exists(html));
    fs::remove(html);
    window.reset();

    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {"-q"}, dir.Path(), dir / "program.out"));
    std::string said;
    EXPECT_TRUE(testkit::WaitForText(html, "<table>", 60s, &said))
        << said << testkit::ReadFile(dir / "program.out");
    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_NE(testkit::ReadFile(html).find("Vantora Endpoint Summary Report"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "Reports" / "EndpointSummary.txt"));
}

} // namespace
