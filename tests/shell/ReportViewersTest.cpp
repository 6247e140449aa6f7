// How the main frame shows a report: the enable rule of the viewer commands, the text viewer or
// the configured browser, and the messages when the browser is missing.
#include "shell/ReportViewers.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"
#include "shell/FrameCommands.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr ReportKind kKind = ReportKind::CallSummary;

class ReportViewersTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    CReportManager& reports = LocalReports();

    void SetUp() override {
        reports.SetReportBaseFolder(dir.Path().string());
        reports.SetReportFormat(kKind, kReportFormatHtml);
        reports.SetInternetBrowser("");
    }
    void TearDown() override {
        if (reports.IsReportOpen(kKind))
            reports.CloseReport(kKind);
        reports.SetReportEnabled(kKind, false);
        reports.SetReportFormat(kKind, kReportFormatHtml);
        reports.SetInternetBrowser("");
    }
    // The report selected and its file written, as a run leaves it.
    void OpenReport() {
        reports.SetReportEnabled(kKind, true);
        ASSERT_EQ(reports.Open(kKind), 1);
    }
    fs::path WriteBrowser(bool executable) {
        const fs::path browser = dir / "browser";
        std::ofstream(browser) << "#!/bin/sh\nexit 0\n";
        fs::permissions(browser, executable ? fs::perms::owner_all
                                            : fs::perms::owner_read | fs::perms::owner_write);
        return browser;
    }
};

TEST_F(ReportViewersTest, AViewerNeedsItsReportSelectedAndItsCurrentFileWritten) {
    EXPECT_FALSE(IsReportViewerEnabled(kKind));
    reports.SetReportEnabled(kKind, true);
    // Selected, but no file of this run yet.
    EXPECT_FALSE(IsReportViewerEnabled(kKind));
    OpenReport();
    EXPECT_TRUE(IsReportViewerEnabled(kKind));
    reports.SetReportEnabled(kKind, false);
    EXPECT_FALSE(IsReportViewerEnabled(kKind));
}

TEST_F(ReportViewersTest, ATextReportOpensInTheTextViewerWithoutABrowser) {
    reports.SetReportFormat(kKind, kReportFormatText);
    OpenReport();
    const ReportViewerPlan plan = PlanReportViewer(kKind);
    EXPECT_EQ(plan.kind, ReportViewerPlan::Kind::TextViewer);
    EXPECT_EQ(plan.file, reports.GetReportCurrentFileName(kKind));
    EXPECT_TRUE(fs::exists(plan.file));
}

TEST_F(ReportViewersTest, AnHtmlReportWithoutABrowserSaysSo) {
    OpenReport();
    const ReportViewerPlan plan = PlanReportViewer(kKind);
    EXPECT_EQ(plan.kind, ReportViewerPlan::Kind::Refused);
    EXPECT_EQ(plan.text, "There is no Internet browser configured.\n\nPlease go to the Edit | "
                         "Settings | Reports page to configure this option.");
    EXPECT_EQ(plan.caption, "Cannot View Call Summary Report");
}

TEST_F(ReportViewersTest, ABrowserThatIsNoProgramIsNotStarted) {
    OpenReport();
    const std::string missing =
        "The Internet browser configured does not exist.\n\nPlease go to the Options | Settings | "
        "Preferences page to configure this option.";
    for (const fs::path& browser : {dir / "missing", WriteBrowser(false), dir.Path()}) {
        reports.SetInternetBrowser(browser.string());
        const ReportViewerPlan plan = PlanReportViewer(kKind);
        EXPECT_EQ(plan.kind, ReportViewerPlan::Kind::Refused) << browser;
        EXPECT_EQ(plan.text, missing) << browser;
    }
}

TEST_F(ReportViewersTest, AnHtmlReportGoesToTheBrowserAsOneUrlArgument) {
    OpenReport();
    const fs::path browser = WriteBrowser(true);
    reports.SetInternetBrowser(browser.string());
    const ReportViewerPlan plan = PlanReportViewer(kKind);
    ASSERT_EQ(plan.kind, ReportViewerPlan::Kind::Browser);
    EXPECT_EQ(plan.program, browser.string());
    EXPECT_EQ(plan.url, FileUrl(reports.GetReportCurrentFileName(kKind)));
    EXPECT_EQ(plan.url.rfind("file:///", 0), 0u) << plan.url;
}

TEST(ReportViewerUrl, EscapesWhatAUrlCannotHold) {
    EXPECT_EQ(FileUrl("/var/reports/a b/r#1;x.html"), "file:///var/reports/a%20b/r%231%3Bx.html");
}

TEST(ReportViewerCommands, EachViewerCommandOpensItsOwnReport) {
    EXPECT_EQ(ReportViewerKind(ID_VIEW_CALL_REPORT), ReportKind::CallSummary);
    EXPECT_EQ(ReportViewerKind(ID_VIEW_CDR_REPORT), ReportKind::Cdr);
    EXPECT_EQ(ReportViewerKind(ID_VIEW_RTCPXR_REPORT), ReportKind::RtcpXrSummary);
    EXPECT_EQ(ReportViewerKind(ID_VIEW_ROGUE_VIDEO_REPORT), ReportKind::RogueVideoSummary);
    EXPECT_EQ(ReportViewerKind(ID_START_ANALYZER), std::nullopt);
    EXPECT_STREQ(ReportViewerCaption(ReportKind::RogueAudioSummary),
                 "Cannot View RogueAudio Summary Report");
}

} // namespace
