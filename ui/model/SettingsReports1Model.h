#pragma once

#include "ui/model/SettingsRefusal.h"

#include <array>
#include <optional>
#include <span>
#include <string>

class CReportManager;

// What the "Reports" page edits of one row: a summary report (rows 0 to 10, in the report
// manager's kind order) or a per-call trace (rows 11 to 13). The three roll-over values are
// kept side by side; the constraint kind says which one is in force.
struct ReportRowSettings {
    bool ticked = false; // the report's enabled flag, or the trace flag
    int format = 0;
    std::string fileName;
    int constraint = 0;
    int size = 0;      // megabytes
    int period = 0;    // milliseconds
    int timeOfDay = 0; // milliseconds after midnight
    int interval = 0;  // seconds between Session Summary rows
    bool hexDump = false;
    bool operator==(const ReportRowSettings&) const = default;
};

// Everything the page edits, held apart from the report manager until the sheet's OK, so that
// Cancel leaves the manager as it was and OK stores only what passed every check.
struct ReportsPageSettings {
    static constexpr int kRowCount = 14;
    std::array<ReportRowSettings, kRowCount> rows;
    bool overwritePrompt = true;
    bool uniqueNames = false;
    std::string browser;
    bool operator==(const ReportsPageSettings&) const = default;
};

// The controls of the shown row as the operator left them. `enabled` is whether the row was
// ticked when it was shown: its controls were enabled then, and only then are the file name,
// the format and the interval checked.
struct ReportRowFields {
    bool ticked = false;
    bool enabled = false;
    int format = 0; // -1: nothing selected
    std::string fileName;
    std::string interval;
    int constraint = 0; // -1: nothing selected
    std::string value;
    bool hexDump = false;
    bool operator==(const ReportRowFields&) const = default;
};

// What the report settings and limitations show for a row.
struct ReportRowView {
    bool fileShown = false;       // format, file name and "..."
    bool intervalShown = false;   // interval label, box and "seconds"
    bool hexDumpShown = false;    // "Include Hex Decode"
    bool constraintShown = false; // the constraint group
    bool enabled = false;         // the shown controls of rows 0 to 10
    ReportRowFields fields;
    bool operator==(const ReportRowView&) const = default;
};

// The constraint's value box and its three labels for a kind ("None" hides them).
struct ReportConstraintView {
    bool visible = false;
    std::string label1;
    std::string label2;
    std::string hint;
    std::string value;
    bool operator==(const ReportConstraintView&) const = default;
};

// The "Reports" page without its controls: the rows of the list, what a row shows, the checks
// in the page's order, and the stores into the report manager.
class CSettingsReports1Model {
public:
    enum Control : int {
        kList = 1073,
        kFormatLabel = 1097,
        kFormat = 1288,
        kFileNameLabel = 1098,
        kFileName = 1289,
        kBrowseFile = 1290,
        kHexDump = 1146,
        kIntervalLabel = 1096,
        kInterval = 1291,
        kSeconds = 1095,
        kConstraintLabel = 1165,
        kConstraint = 1110,
        kLabel1 = 1112,
        kValue = 1064,
        kLabel2 = 1114,
        kHint = 1115,
        kOverwritePrompt = 1286,
        kUniqueNames = 1241,
        kBrowser = 1102,
        kBrowseBrowser = 1103,
    };
    static constexpr int kSessionRow = 3;
    static constexpr int kEndpointRow = 6;
    static constexpr int kFirstTraceRow = 11;
    static constexpr int kMinimumInterval = 15;
    static constexpr int kMaximumInterval = 28880;
    static constexpr int kMaximumSize = 2048;
    static constexpr int kMinimumPeriod = 300000;
    static constexpr int kMaximumPeriod = 359999000;
    static constexpr int kLastTimeOfDay = 86399000;
    static constexpr const char* kCaption = "Reports Tab Validation Error";

    static std::span<const char* const> RowTexts();
    static std::span<const char* const> FormatItems();
    static std::span<const char* const> ConstraintItems();

    static ReportsPageSettings Load(CReportManager& reports);
    // Stores every row and the three preferences into the manager.
    static void Store(const ReportsPageSettings& settings, CReportManager& reports);

    // What the page shows for `row` (-1: none), `ticked` being the row's check box now.
    static ReportRowView ShowRow(const ReportsPageSettings& settings, int row, bool ticked);
    static ReportConstraintView ShowConstraint(int kind, int value);
    // The value held for a kind of the row's constraint (0 for "None").
    static int StoredConstraintValue(const ReportRowSettings& row, int kind);
    // The file name after a change of format: ".txt" becomes ".htm" for HTML, ".htm" becomes
    // ".txt" for the two text forms, every occurrence, case-sensitive.
    static std::string NameForFormat(const std::string& fileName, int format);

    // The checks of a row being left, in the page's order: the file name (there, and a bare
    // name or one inside `reportFolder`, the only names the report settings file is read back
    // with), then (after the folder question) the format, the interval, the constraint kind and
    // its value.
    static std::optional<SettingsRefusal> CheckFileName(int row, const ReportRowFields& fields,
                                                        const std::string& reportFolder);
    static std::optional<SettingsRefusal> CheckValues(int row, const ReportRowFields& fields);
    static std::optional<SettingsRefusal> Check(int row, const ReportRowFields& fields,
                                                const std::string& reportFolder);
    // The folder of the file name that does not exist yet, when the row's name is checked;
    // empty when there is nothing to create.
    static std::string MissingFolder(int row, const ReportRowFields& fields);
    // Whether leaving the Endpoint Summary must ask before its existing file is replaced.
    static bool AsksToOverwriteEndpointReport(const ReportsPageSettings& settings, int row,
                                              const ReportRowFields& fields);
    // Takes the checked fields into the row: the constraint's value only into the field of its
    // kind.
    static void CommitRow(ReportsPageSettings& settings, int row, const ReportRowFields& fields);

    static bool IsSummaryRow(int row) { return row >= 0 && row < kFirstTraceRow; }
    static bool IsTraceRow(int row) {
        return row >= kFirstTraceRow && row < ReportsPageSettings::kRowCount;
    }
};
