// The "Reports" page without its controls: the rows it loads from a report manager, what each
// row shows, the checks of a row being left in the page's order, the format's extension swap,
// and the stores into the manager (a constraint's value only into the field of its kind).
#include "ui/model/SettingsReports1Model.h"

#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using ReportsModel = CSettingsReports1Model;
namespace fs = std::filesystem;

class SettingsReports1ModelTest : public testing::Test {
protected:
    testkit::TempDir dir;
    CReportManager reports{CReportManager::kLocalMode, TimerClock::Steady(), dir.Path().string()};

    // A ticked summary row as it is shown, with its fields changed by `change`.
    ReportRowFields Shown(int row, void (*change)(ReportRowFields&) = nullptr) {
        ReportRowFields fields =
            ReportsModel::ShowRow(ReportsModel::Load(reports), row, true).fields;
        if (change)
            change(fields);
        return fields;
    }
};

TEST_F(SettingsReports1ModelTest, LoadsEveryRowAndShowsEachKindOfRow) {
    reports.SetReportEnabled(ReportKind::SessionSummary, true);
    reports.SetReportFormat(ReportKind::SessionSummary, kReportFormatTab);
    reports.SetReportConstraint(ReportKind::SessionSummary, kReportByPeriod);
    reports.SetReportPeriodConstraint(ReportKind::SessionSummary, 5400000);
    reports.SetInterval(90);
    reports.SetWatchTrace(true);
    reports.SetWatchTraceHexDump(false);
    reports.SetInternetBrowser("/usr/bin/firefox");
    const ReportsPageSettings settings = ReportsModel::Load(reports);
    ASSERT_EQ(ReportsModel::RowTexts().size(), 14u);
    EXPECT_STREQ(ReportsModel::RowTexts()[0], "Call Summary");
    EXPECT_STREQ(ReportsModel::RowTexts()[10], "CDR");
    EXPECT_STREQ(ReportsModel::RowTexts()[13], "Watch Trace");
    EXPECT_EQ(settings.rows[0].fileName, reports.GetReportFileName(ReportKind::CallSummary));
    EXPECT_EQ(settings.rows[0].fileName.rfind(reports.GetReportDirectory(), 0), 0u);
    EXPECT_TRUE(settings.rows[13].ticked);
    EXPECT_EQ(settings.browser, "/usr/bin/firefox");

    struct Case {
        int row;
        bool ticked;
        bool file, interval, hex, constraint, enabled;
    } cases[] = {
        {-1, false, false, false, false, false, false},
        {0, false, true, false, false, true, false},
        {3, true, true, true, false, true, true},
        {10, true, true, false, false, true, true},
        {11, true, false, false, true, false, false},
        {13, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        const ReportRowView view = ReportsModel::ShowRow(settings, c.row, c.ticked);
        EXPECT_EQ(view.fileShown, c.file) << c.row;
        EXPECT_EQ(view.intervalShown, c.interval) << c.row;
        EXPECT_EQ(view.hexDumpShown, c.hex) << c.row;
        EXPECT_EQ(view.constraintShown, c.constraint) << c.row;
        EXPECT_EQ(view.enabled, c.enabled) << c.row;
    }
    const ReportRowView session = ReportsModel::ShowRow(settings, 3, true);
    EXPECT_EQ(session.fields.format, kReportFormatTab);
    EXPECT_EQ(session.fields.interval, "90");
    EXPECT_EQ(session.fields.constraint, kReportByPeriod);
    EXPECT_EQ(session.fields.value, "01:30:00");
    EXPECT_FALSE(ReportsModel::ShowRow(settings, 13, true).fields.hexDump);
}

TEST_F(SettingsReports1ModelTest, ShowsEachConstraintKindWithItsLabels) {
    struct Case {
        int kind;
        int value;
        ReportConstraintView view;
    } cases[] = {
        {0, 0, {}},
        {1, 25, {true, "When file is", "MB in size", "Enter a value in megabytes.", "25"}},
        {2,
         360000000,
         {true, "Every interval of", "", "Enter an interval in 24 hour format.", "100:00:00"}},
        {3, 0, {true, "At this time", "(Midnight)", "Enter a time in 24 hour format.", "00:00:00"}},
        {3, 45296000, {true, "At this time", "", "Enter a time in 24 hour format.", "12:34:56"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportsModel::ShowConstraint(c.kind, c.value), c.view) << c.kind;
}

TEST_F(SettingsReports1ModelTest, TheFormatSwapsTheExtension) {
    struct Case {
        const char* name;
        int format;
        const char* result;
    } cases[] = {
        {"CallSummary.txt", kReportFormatHtml, "CallSummary.htm"},
        {"CallSummary.htm", kReportFormatTab, "CallSummary.txt"},
        {"CallSummary.htm", kReportFormatText, "CallSummary.txt"},
        {"a.txt.b.txt", kReportFormatHtml, "a.htm.b.htm"},
        {"CallSummary.TXT", kReportFormatHtml, "CallSummary.TXT"},
        {"CallSummary.html", kReportFormatText, "CallSummary.txtl"},
        {"CallSummary", kReportFormatHtml, "CallSummary"},
        {"CallSummary.txt", -1, "CallSummary.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportsModel::NameForFormat(c.name, c.format), c.result) << c.name;
}

TEST_F(SettingsReports1ModelTest, RefusesALeftRowInThePagesOrder) {
    using Fields = ReportRowFields;
    const std::string caption = ReportsModel::kCaption;
    struct Case {
        const char* name;
        int row;
        void (*change)(Fields&);
        int field; // 0: accepted
        const char* text;
    } cases[] = {
        {"as stored", 0, nullptr, 0, ""},
        {"no file name", 0,
         [](Fields& f) {
             f.fileName.clear();
             f.value = "0";
             f.constraint = 1;
         },
         1289, "Please enter a filename for this report"},
        {"outside the report folder", 0, [](Fields& f) { f.fileName = "/etc/cron.d/calls"; }, 1289,
         nullptr},
        {"climbing out of it", 0, [](Fields& f) { f.fileName += "/../../calls.txt"; }, 1289,
         nullptr},
        {"a bare name", 0, [](Fields& f) { f.fileName = "Calls.htm"; }, 0, ""},
        {"no format", 0, [](Fields& f) { f.format = -1; }, 1288, "Please select a report type."},
        {"interval 14", 3, [](Fields& f) { f.interval = "14"; }, 1291,
         "Please enter an report interval Value between 15 and 28,880 seconds (8 hours)."},
        {"interval 28881", 3, [](Fields& f) { f.interval = "28881"; }, 1291,
         "Please enter an report interval Value between 15 and 28,880 seconds (8 hours)."},
        {"interval empty", 3, [](Fields& f) { f.interval.clear(); }, 1291,
         "Please enter an report interval Value between 15 and 28,880 seconds (8 hours)."},
        {"interval 28880", 3, [](Fields& f) { f.interval = "28880"; }, 0, ""},
        {"no constraint", 0, [](Fields& f) { f.constraint = -1; }, 1110,
         "Please select a report Constraint."},
        {"size 0", 0,
         [](Fields& f) {
             f.constraint = 1;
             f.value = "0";
         },
         1064, "The report file size must be between 1 and 2048"},
        {"size -5", 0,
         [](Fields& f) {
             f.constraint = 1;
             f.value = "-5";
         },
         1064, "The report file size must be between 1 and 2048"},
        {"size 2049", 0,
         [](Fields& f) {
             f.constraint = 1;
             f.value = "2049";
         },
         1064, "The report file size must be between 1 and 2048"},
        {"size far too long", 0,
         [](Fields& f) {
             f.constraint = 1;
             f.value = "99999999999999";
         },
         1064, "The report file size must be between 1 and 2048"},
        {"size 2048", 0,
         [](Fields& f) {
             f.constraint = 1;
             f.value = "2048";
         },
         0, ""},
        {"period 00:04:59", 0,
         [](Fields& f) {
             f.constraint = 2;
             f.value = "00:04:59";
         },
         1064, "The report period must be between 00:05:00 and 99:59:59"},
        {"period 100:00:00", 0,
         [](Fields& f) {
             f.constraint = 2;
             f.value = "100:00:00";
         },
         1064, "The report period must be between 00:05:00 and 99:59:59"},
        {"period 99:59:59", 0,
         [](Fields& f) {
             f.constraint = 2;
             f.value = "99:59:59";
         },
         0, ""},
        {"period 5:0:0", 0,
         [](Fields& f) {
             f.constraint = 2;
             f.value = "5:0:0";
         },
         0, ""},
        {"time 24:00:00", 0,
         [](Fields& f) {
             f.constraint = 3;
             f.value = "24:00:00";
         },
         1064, "The report time must be between 00:00:00 and 23:59:59"},
        {"time 23:59:59", 0,
         [](Fields& f) {
             f.constraint = 3;
             f.value = "23:59:59";
         },
         0, ""},
        {"time unreadable is midnight", 0,
         [](Fields& f) {
             f.constraint = 3;
             f.value = "noon";
         },
         0, ""},
        // An unticked row: its name, format and interval are not checked, its value is.
        {"unticked, no name", 3,
         [](Fields& f) {
             f.enabled = f.ticked = false;
             f.fileName.clear();
             f.interval = "1";
         },
         0, ""},
        {"unticked, size 0", 0,
         [](Fields& f) {
             f.enabled = false;
             f.constraint = 1;
             f.value = "0";
         },
         1064, "The report file size must be between 1 and 2048"},
        {"a trace row", 11, [](Fields& f) { f.fileName.clear(); }, 0, ""},
    };
    for (const Case& c : cases) {
        const Fields fields = Shown(c.row, c.change);
        const std::optional<SettingsRefusal> refusal =
            ReportsModel::Check(c.row, fields, reports.GetReportDirectory());
        if (c.field == 0) {
            EXPECT_FALSE(refusal.has_value()) << c.name << ": " << refusal->text;
            continue;
        }
        ASSERT_TRUE(refusal.has_value()) << c.name;
        const std::string text = c.text ? c.text
                                        : "The report file must lie in the report folder " +
                                              reports.GetReportDirectory();
        EXPECT_EQ(*refusal, (SettingsRefusal{c.field, caption, text})) << c.name;
    }
}

TEST_F(SettingsReports1ModelTest, AFolderThatDoesNotExistIsNamedForCreation) {
    const std::string missing = (dir / "new" / "deeper").string();
    ReportRowFields fields = Shown(0);
    fields.fileName = missing + "/Calls.htm";
    EXPECT_EQ(ReportsModel::MissingFolder(0, fields), missing);
    fields.enabled = false;
    EXPECT_EQ(ReportsModel::MissingFolder(0, fields), "") << "an unticked row's name is left alone";
    fields.enabled = true;
    fields.fileName = (dir / "Calls.htm").string();
    EXPECT_EQ(ReportsModel::MissingFolder(0, fields), "");
    fields.fileName = "Calls.htm";
    EXPECT_EQ(ReportsModel::MissingFolder(0, fields), "")
        << "a bare name goes to the report folder";
}

TEST_F(SettingsReports1ModelTest, TheEndpointReportAsksOnlyWhenItsExistingFileWouldBeReplaced) {
    reports.SetReportFileName(ReportKind::EndpointSummary, (dir / "Endpoints.htm").string());
    std::ofstream(dir / "Endpoints.htm") << "old rows";
    const ReportsPageSettings settings = ReportsModel::Load(reports);
    ReportRowFields same = Shown(6);
    EXPECT_FALSE(ReportsModel::AsksToOverwriteEndpointReport(settings, 6, same));
    ReportRowFields renamed = same;
    renamed.fileName = (dir / "Other.htm").string();
    EXPECT_TRUE(ReportsModel::AsksToOverwriteEndpointReport(settings, 6, renamed));
    ReportRowFields reformatted = same;
    reformatted.format = kReportFormatText;
    EXPECT_TRUE(ReportsModel::AsksToOverwriteEndpointReport(settings, 6, reformatted));
    reformatted.ticked = false;
    EXPECT_FALSE(ReportsModel::AsksToOverwriteEndpointReport(settings, 6, reformatted));
    EXPECT_FALSE(ReportsModel::AsksToOverwriteEndpointReport(settings, 0, renamed));
    ReportsPageSettings unique = settings;
    unique.uniqueNames = true;
    EXPECT_FALSE(ReportsModel::AsksToOverwriteEndpointReport(unique, 6, renamed));
    fs::remove(dir / "Endpoints.htm");
    EXPECT_FALSE(ReportsModel::AsksToOverwriteEndpointReport(settings, 6, renamed));
}

TEST_F(SettingsReports1ModelTest, CommittedRowsReachTheManagerOnlyWhenStored) {
    reports.SetReportSizeConstraint(ReportKind::CallSummary, 7);
    reports.SetReportTimeConstraint(ReportKind::CallSummary, 3600000);
    ReportsPageSettings settings = ReportsModel::Load(reports);
    ReportRowFields call = ReportsModel::ShowRow(settings, 0, true).fields;
    call.format = kReportFormatText;
    call.fileName = (dir / "Calls.txt").string();
    call.constraint = kReportByPeriod;
    call.value = "5:0:0";
    ReportsModel::CommitRow(settings, 0, call);
    ReportRowFields session = ReportsModel::ShowRow(settings, 3, true).fields;
    session.interval = "120";
    ReportsModel::CommitRow(settings, 3, session);
    ReportRowFields trace = ReportsModel::ShowRow(settings, 12, true).fields;
    trace.hexDump = false;
    ReportsModel::CommitRow(settings, 12, trace);
    settings.uniqueNames = true;
    settings.browser = "/opt/browser";
    // Nothing reached the manager yet: Cancel would leave it as it is.
    EXPECT_EQ(reports.GetReportFormat(ReportKind::CallSummary), kReportFormatTab);
    EXPECT_FALSE(reports.IsReportEnabled(ReportKind::CallSummary));

    ReportsModel::Store(settings, reports);
    EXPECT_TRUE(reports.IsReportEnabled(ReportKind::CallSummary));
    EXPECT_EQ(reports.GetReportFormat(ReportKind::CallSummary), kReportFormatText);
    EXPECT_EQ(reports.GetReportFileName(ReportKind::CallSummary), (dir / "Calls.txt").string());
    EXPECT_EQ(reports.GetReportConstraint(ReportKind::CallSummary), kReportByPeriod);
    EXPECT_EQ(reports.GetReportPeriodConstraint(ReportKind::CallSummary), 18000000);
    // The other two values of the row stay as they were.
    EXPECT_EQ(reports.GetReportSizeConstraint(ReportKind::CallSummary), 7);
    EXPECT_EQ(reports.GetReportTimeConstraint(ReportKind::CallSummary), 3600000);
    EXPECT_EQ(reports.GetInterval(), 120);
    EXPECT_TRUE(reports.GetErrorTrace());
    EXPECT_FALSE(reports.GetErrorTraceHexDump());
    EXPECT_TRUE(reports.GetEnsureUniqueFileNames());
    EXPECT_EQ(reports.GetInternetBrowser(), "/opt/browser");
    EXPECT_EQ(ReportsModel::Load(reports), settings);
}

TEST_F(SettingsReports1ModelTest, AStoredFormatOutOfRangeShowsNoSelectionAndIsRefusedWhenLeft) {
    reports.SetReportFormat(ReportKind::AlarmSummary, 7);
    reports.SetReportConstraint(ReportKind::AlarmSummary, 9);
    const ReportsPageSettings settings = ReportsModel::Load(reports);
    ReportRowFields fields = ReportsModel::ShowRow(settings, 5, true).fields;
    // A combo box holds no such item: it shows no selection.
    fields.format = fields.format >= 0 && fields.format < 3 ? fields.format : -1;
    fields.constraint = fields.constraint >= 0 && fields.constraint < 4 ? fields.constraint : -1;
    EXPECT_EQ(ReportsModel::Check(5, fields, reports.GetReportDirectory())->text,
              "Please select a report type.");
    fields.format = kReportFormatText;
    EXPECT_EQ(ReportsModel::Check(5, fields, reports.GetReportDirectory())->text,
              "Please select a report Constraint.");
    EXPECT_EQ(ReportsModel::ShowConstraint(9, 0), ReportConstraintView{});
}

} // namespace
