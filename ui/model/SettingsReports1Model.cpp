#include "ui/model/SettingsReports1Model.h"

#include "core/SystemHelpers.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"
#include "reports/ReportFileNames.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {


constexpr std::array<const char*, ReportsPageSettings::kRowCount> kRowTexts = {
    "Call Summary",
    "Error Summary",
    "Watch Summary",
    "Session Summary",
    "Alert Summary",
    "Alarm Summary",
    "Endpoint Summary",
    "Rogue Audio Summary",
    "Rogue Video Summary",
    "RTCP XR Summary",
    "CDR",
    "Call Trace",
    "Error Trace",
    "Watch Trace"};
constexpr std::array<const char*, 3> kFormatItems = {"HTML", "Formatted Ascii", "Tab Delimited"};
constexpr std::array<const char*, 4> kReportConstraintItems = {"None", "By Size", "At Interval",
                                                               "Time of Day"};

ReportKind ReportKindOfRow(int row) {
    return kAllReportKinds[static_cast<size_t>(row)];
}

// A decimal number as the page reads one: leading digits after an optional sign, 0 for text
// that is no number, held within an int.
int ReadReportNumber(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

uint32_t ReadReportTime(const std::string& text) {
    return ParseTimeOfDay(text.c_str());
}

std::string ReportHoursMinutesSeconds(int milliseconds) {
    char buffer[32];
    return FormatMillisecondsOfDay(static_cast<uint32_t>(std::max(0, milliseconds)), buffer,
                                   sizeof buffer, false);
}

std::string ReplaceInReportName(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The folder of a file name: the text before its last "/".
std::string ReportFolderOf(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash);
}

} // namespace

std::span<const char* const> CSettingsReports1Model::RowTexts() {
    return kRowTexts;
}

std::span<const char* const> CSettingsReports1Model::FormatItems() {
    return kFormatItems;
}

std::span<const char* const> CSettingsReports1Model::ConstraintItems() {
    return kReportConstraintItems;
}

ReportsPageSettings CSettingsReports1Model::Load(CReportManager& reports) {
    ReportsPageSettings settings;
    for (int row = 0; row < kFirstTraceRow; ++row) {
        const ReportKind kind = ReportKindOfRow(row);
        ReportRowSettings& line = settings.rows[static_cast<size_t>(row)];
        line.ticked = reports.IsReportEnabled(kind);
        line.format = reports.GetReportFormat(kind);
        line.fileName = reports.GetReportFileName(kind);
        line.constraint = reports.GetReportConstraint(kind);
        line.size = reports.GetReportSizeConstraint(kind);
        line.period = reports.GetReportPeriodConstraint(kind);
        line.timeOfDay = reports.GetReportTimeConstraint(kind);
        if (row == kSessionRow)
            line.interval = reports.GetInterval();
    }
    auto& rows = settings.rows;
    rows[11].ticked = reports.GetCallTrace();
    rows[11].hexDump = reports.GetCallTraceHexDump();
    rows[12].ticked = reports.GetErrorTrace();
    rows[12].hexDump = reports.GetErrorTraceHexDump();
    rows[13].ticked = reports.GetWatchTrace();
    rows[13].hexDump = reports.GetWatchTraceHexDump();
    settings.overwritePrompt = reports.GetOverwritePrompt();
    settings.uniqueNames = reports.GetEnsureUniqueFileNames();
    settings.browser = reports.GetInternetBrowser();
    return settings;
}

void CSettingsReports1Model::Store(const ReportsPageSettings& settings, CReportManager& reports) {
    for (int row = 0; row < kFirstTraceRow; ++row) {
        const ReportKind kind = ReportKindOfRow(row);
        const ReportRowSettings& line = settings.rows[static_cast<size_t>(row)];
        reports.SetReportEnabled(kind, line.ticked);
        reports.SetReportFormat(kind, line.format);
        reports.SetReportFileName(kind, line.fileName);
        reports.SetReportConstraint(kind, line.constraint);
        reports.SetReportSizeConstraint(kind, line.size);
        reports.SetReportPeriodConstraint(kind, line.period);
        reports.SetReportTimeConstraint(kind, line.timeOfDay);
        if (row == kSessionRow)
            reports.SetInterval(line.interval);
    }
    const auto& rows = settings.rows;
    reports.SetCallTrace(rows[11].ticked);
    reports.SetCallTraceHexDump(rows[11].hexDump);
    reports.SetErrorTrace(rows[12].ticked);
    reports.SetErrorTraceHexDump(rows[12].hexDump);
    reports.SetWatchTrace(rows[13].ticked);
    reports.SetWatchTraceHexDump(rows[13].hexDump);
    reports.SetInternetBrowser(settings.browser);
    reports.SetOverwritePrompt(settings.overwritePrompt);
    reports.SetEnsureUniqueFileNames(settings.uniqueNames);
}

ReportRowView CSettingsReports1Model::ShowRow(const ReportsPageSettings& settings, int row,
                                              bool ticked) {
    ReportRowView view;
    view.fields.ticked = ticked;
    if (IsTraceRow(row)) {
        view.hexDumpShown = true;
        view.fields.hexDump = settings.rows[static_cast<size_t>(row)].hexDump;
        return view;
    }
    if (!IsSummaryRow(row))
        return view;
    const ReportRowSettings& line = settings.rows[static_cast<size_t>(row)];
    view.fileShown = true;
    view.constraintShown = true;
    view.intervalShown = row == kSessionRow;
    view.enabled = ticked;
    view.fields.enabled = ticked;
    view.fields.format = line.format;
    view.fields.fileName = line.fileName;
    if (view.intervalShown)
        view.fields.interval = StrFormat("%d", line.interval);
    view.fields.constraint = line.constraint;
    view.fields.value =
        ShowConstraint(line.constraint, StoredConstraintValue(line, line.constraint)).value;
    return view;
}

ReportConstraintView CSettingsReports1Model::ShowConstraint(int kind, int value) {
    switch (kind) {
    case kReportBySize:
        return {true, "When file is", "MB in size", "Enter a value in megabytes.",
                StrFormat("%d", value)};
    case kReportByPeriod:
        return {true, "Every interval of", "", "Enter an interval in 24 hour format.",
                ReportHoursMinutesSeconds(value)};
    case kReportByTimeOfDay:
        return {true, "At this time", value == 0 ? "(Midnight)" : "",
                "Enter a time in 24 hour format.", ReportHoursMinutesSeconds(value)};
    default:
        return {};
    }
}

int CSettingsReports1Model::StoredConstraintValue(const ReportRowSettings& row, int kind) {
    switch (kind) {
    case kReportBySize:
        return row.size;
    case kReportByPeriod:
        return row.period;
    case kReportByTimeOfDay:
        return row.timeOfDay;
    default:
        return 0;
    }
}

std::string CSettingsReports1Model::NameForFormat(const std::string& fileName, int format) {
    if (format == kReportFormatHtml)
        return ReplaceInReportName(fileName, ".txt", ".htm");
    if (format == kReportFormatText || format == kReportFormatTab)
        return ReplaceInReportName(fileName, ".htm", ".txt");
    return fileName;
}

std::optional<SettingsRefusal>
CSettingsReports1Model::CheckFileName(int row, const ReportRowFields& fields,
                                      const std::string& reportFolder) {
    if (!IsSummaryRow(row) || !fields.enabled)
        return std::nullopt;
    if (fields.fileName.empty())
        return SettingsRefusal{kFileName, kCaption, "Please enter a filename for this report"};
    // The report settings file is read back with no name outside the report folder (it could
    // write over any file): a name the next start would drop is refused here.
    if (!IsBareFileName(fields.fileName) && !IsPathInsideFolder(fields.fileName, reportFolder))
        return SettingsRefusal{
            kFileName, kCaption,
            StrFormat("The report file must lie in the report folder %s", reportFolder.c_str())};
    return std::nullopt;
}

std::string CSettingsReports1Model::MissingFolder(int row, const ReportRowFields& fields) {
    if (!IsSummaryRow(row) || !fields.enabled)
        return {};
    const std::string folder = ReportFolderOf(fields.fileName);
    if (folder.empty() || FileExists(folder))
        return {};
    return folder;
}

std::optional<SettingsRefusal> CSettingsReports1Model::CheckValues(int row,
                                                                   const ReportRowFields& fields) {
    if (!IsSummaryRow(row))
        return std::nullopt;
    if (fields.enabled && (fields.format < 0 || fields.format >= 3))
        return SettingsRefusal{kFormat, kCaption, "Please select a report type."};
    if (row == kSessionRow && fields.enabled) {
        const int interval = ReadReportNumber(fields.interval);
        if (interval < kMinimumInterval || interval > kMaximumInterval)
            return SettingsRefusal{kInterval, kCaption,
                                   "Please enter an report interval Value between 15 and 28,880 "
                                   "seconds (8 hours)."};
    }
    if (fields.enabled && (fields.constraint < 0 || fields.constraint > 3))
        return SettingsRefusal{kConstraint, kCaption, "Please select a report Constraint."};
    // The value of the chosen kind is checked whether or not the row is ticked.
    switch (fields.constraint) {
    case kReportBySize: {
        const int size = fields.value.size() > 9 ? 0 : ReadReportNumber(fields.value);
        if (size < 1 || size > kMaximumSize)
            return SettingsRefusal{kValue, kCaption,
                                   "The report file size must be between 1 and 2048"};
        break;
    }
    case kReportByPeriod: {
        const uint32_t period = ReadReportTime(fields.value);
        if (period < static_cast<uint32_t>(kMinimumPeriod) ||
            period > static_cast<uint32_t>(kMaximumPeriod))
            return SettingsRefusal{kValue, kCaption,
                                   "The report period must be between 00:05:00 and 99:59:59"};
        break;
    }
    case kReportByTimeOfDay:
        // Text the parser cannot read is midnight.
        if (ReadReportTime(fields.value) > static_cast<uint32_t>(kLastTimeOfDay))
            return SettingsRefusal{kValue, kCaption,
                                   "The report time must be between 00:00:00 and 23:59:59"};
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<SettingsRefusal> CSettingsReports1Model::Check(int row, const ReportRowFields& fields,
                                                             const std::string& reportFolder) {
    if (auto refusal = CheckFileName(row, fields, reportFolder))
        return refusal;
    return CheckValues(row, fields);
}

bool CSettingsReports1Model::AsksToOverwriteEndpointReport(const ReportsPageSettings& settings,
                                                           int row, const ReportRowFields& fields) {
    if (row != kEndpointRow || !fields.ticked || !settings.overwritePrompt || settings.uniqueNames)
        return false;
    const ReportRowSettings& stored = settings.rows[static_cast<size_t>(row)];
    if (fields.fileName == stored.fileName && fields.format == stored.format)
        return false;
    return !stored.fileName.empty() && FileExists(stored.fileName);
}

void CSettingsReports1Model::CommitRow(ReportsPageSettings& settings, int row,
                                       const ReportRowFields& fields) {
    if (row < 0 || row >= ReportsPageSettings::kRowCount)
        return;
    ReportRowSettings& line = settings.rows[static_cast<size_t>(row)];
    line.ticked = fields.ticked;
    if (IsTraceRow(row)) {
        line.hexDump = fields.hexDump;
        return;
    }
    if (fields.format >= 0 && fields.format < 3)
        line.format = fields.format;
    line.fileName = fields.fileName;
    if (row == kSessionRow)
        line.interval = ReadReportNumber(fields.interval);
    switch (fields.constraint) {
    case kReportBySize:
        line.constraint = kReportBySize;
        line.size = ReadReportNumber(fields.value);
        break;
    case kReportByPeriod:
        line.constraint = kReportByPeriod;
        line.period = static_cast<int>(ReadReportTime(fields.value));
        break;
    case kReportByTimeOfDay:
        line.constraint = kReportByTimeOfDay;
        line.timeOfDay = static_cast<int>(ReadReportTime(fields.value));
        break;
    case 0:
        line.constraint = 0;
        break;
    default:
        break;
    }
}
