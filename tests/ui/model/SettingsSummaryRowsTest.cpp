// The rows of "Current Settings": each option's text, the reports and the watches.
#include "ui/model/SettingsSummaryRows.h"

#include "core/Configuration.h"
#include "reports/ReportManager.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<SettingsSummaryRow>;

TEST(SettingsSummaryRowsTest, ShowsTheOptionsTheReportsAndTheWatches) {
    CConfiguration options;
    options.SetLogFile("probe.log");
    options.SetLogLevel(4);
    options.SetResetLogFile(true);
    options.SetDumpStatistics(300000);
    options.SetRecordWatches(true);
    options.SetCaptureErrors(false);
    options.SetCaptureWatches(true);
    options.SetCaptureMedia(false);
    options.SetPersistentWatches(true);
    options.SetCaseSensitiveWatchSearches(false);
    options.SetMaxCalls(12345);
    options.SetCallStartupTimeout(30);
    options.SetCallIdleTimeoutBoth(60);
    options.SetCallShutdownTimeout(90);
    options.SetDisplayTime(15);
    testkit::TempDir dir;
    CReportManager reports(CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string());
    for (int kind = 0; kind < kReportKindCount; ++kind)
        reports.SetReportEnabled(static_cast<ReportKind>(kind), false);
    reports.SetCallTrace(false);
    reports.SetErrorTrace(false);
    reports.SetWatchTrace(false);

    const Rows head = {
        {"Log File Name", "probe.log"},
        {"Logging Verbosity", "Warnings"},
        {"Reset Log File", "Yes"},
        {"Statistic Dump", "00:05:00:000"},
        {},
        {"Recording Watches", "Yes"},
        {"Capture Errors", "No"},
        {"Capture Watches", "Yes"},
        {"Capture Watch Media", "No"},
        {"Persistent Watches", "Yes"},
        {"Case-sensitive searches", "No"},
        {},
        {"Maximum Calls", "12,345"},
        {"Timeouts (start/idle/stop)", "30/60/90"},
        {"Display Time", "15"},
        {},
    };
    Rows none = head;
    none.insert(none.end(), {{"Reports", "None Selected"}, {}, {"Watches", "None"}});
    EXPECT_EQ(SettingsSummaryRows(options, reports, {}), none);
    EXPECT_EQ(none[18].setting, "Watches");

    reports.SetReportEnabled(ReportKind::ErrorSummary, true);
    Rows one = head;
    one.insert(one.end(), {{"Reports", "Error Summary"}, {}, {"Watches", "alice"}, {"", "bob"}});
    EXPECT_EQ(SettingsSummaryRows(options, reports, {"alice", "bob"}), one);

    reports.SetReportEnabled(ReportKind::Cdr, true);
    reports.SetReportEnabled(ReportKind::QosCompareSummary, true);
    reports.SetWatchTrace(true);
    Rows three = head;
    three.insert(three.end(), {{"Reports", "Error Summary"},
                               {"", "Call Data Records"},
                               {"", "Watch Trace"},
                               {},
                               {"Watches", "None"}});
    EXPECT_EQ(SettingsSummaryRows(options, reports, {}), three);

    struct Case {
        int level;
        int dump;
        const char* levelText;
        const char* dumpText;
    } cases[] = {{0, 0, "All", "Disabled"},
                 {1, -5, "Trace", "Disabled"},
                 {5, 1, "Errors", "00:00:00:001"},
                 {7, 3723004, "Unknown (7)", "01:02:03:004"}};
    for (const Case& c : cases) {
        options.SetLogLevel(c.level);
        options.SetDumpStatistics(c.dump);
        const Rows rows = SettingsSummaryRows(options, reports, {});
        EXPECT_EQ(rows[1].value, c.levelText);
        EXPECT_EQ(rows[3].value, c.dumpText);
    }
}

} // namespace
