#include "ui/model/SettingsSummaryRows.h"

#include "core/Configuration.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"
#include "reports/ReportManager.h"

#include <array>

namespace {

constexpr std::array<const char*, 6> kLevelNames = {"All",         "Trace",    "Debug",
                                                    "Information", "Warnings", "Errors"};

struct ReportName {
    ReportKind kind;
    const char* name;
};

constexpr std::array<ReportName, 11> kReportNames{{
    {ReportKind::CallSummary, "Call Summary"},
    {ReportKind::ErrorSummary, "Error Summary"},
    {ReportKind::WatchSummary, "Watch Summary"},
    {ReportKind::SessionSummary, "Session Summary"},
    {ReportKind::AlertSummary, "Alert Summary"},
    {ReportKind::AlarmSummary, "Alarm Summary"},
    {ReportKind::EndpointSummary, "Endpoint Summary"},
    {ReportKind::RogueAudioSummary, "Rogue Audio Summary"},
    {ReportKind::RogueVideoSummary, "Rogue Video Summary"},
    {ReportKind::RtcpXrSummary, "RTCP XR Summary"},
    {ReportKind::Cdr, "Call Data Records"},
}};

const char* YesNo(bool value) {
    return value ? "Yes" : "No";
}

std::string LevelName(int level) {
    if (level >= 0 && level < static_cast<int>(kLevelNames.size()))
        return kLevelNames[static_cast<size_t>(level)];
    return StrFormat("Unknown (%d)", level);
}

std::string DumpText(int period) {
    if (period < 1)
        return "Disabled";
    char buffer[32];
    return FormatMillisecondsOfDay(static_cast<uint32_t>(period), buffer, sizeof buffer, true);
}

} // namespace

std::vector<SettingsSummaryRow> SettingsSummaryRows(const CConfiguration& options,
                                                    const CReportManager& reports,
                                                    const std::vector<std::string>& watches) {
    char thousands[32];
    std::vector<SettingsSummaryRow> rows = {
        {"Log File Name", options.GetLogFile()},
        {"Logging Verbosity", LevelName(options.GetLogLevel())},
        {"Reset Log File", YesNo(options.GetResetLogFile())},
        {"Statistic Dump", DumpText(options.GetDumpStatistics())},
        {},
        {"Recording Watches", YesNo(options.GetRecordWatches())},
        {"Capture Errors", YesNo(options.GetCaptureErrors())},
        {"Capture Watches", YesNo(options.GetCaptureWatches())},
        {"Capture Watch Media", YesNo(options.GetCaptureMedia())},
        {"Persistent Watches", YesNo(options.GetPersistentWatches())},
        {"Case-sensitive searches", YesNo(options.GetCaseSensitiveWatchSearches())},
        {},
        {"Maximum Calls",
         FormatThousands(options.GetMaxCallsSetting(), thousands, sizeof thousands)},
        {"Timeouts (start/idle/stop)",
         StrFormat("%d/%d/%d", options.GetCallStartupTimeout(), options.GetCallIdleTimeoutBoth(),
                   options.GetCallShutdownTimeout())},
        {"Display Time", StrFormat("%d", options.GetDisplayTime())},
        {},
    };
    std::vector<std::string> enabled;
    for (const ReportName& report : kReportNames)
        if (reports.IsReportEnabled(report.kind))
            enabled.emplace_back(report.name);
    if (reports.GetCallTrace())
        enabled.emplace_back("Call Trace");
    if (reports.GetErrorTrace())
        enabled.emplace_back("Error Trace");
    if (reports.GetWatchTrace())
        enabled.emplace_back("Watch Trace");
    if (enabled.empty())
        enabled.emplace_back("None Selected");
    for (size_t i = 0; i < enabled.size(); ++i)
        rows.push_back({i == 0 ? "Reports" : "", enabled[i]});
    rows.push_back({});
    if (watches.empty())
        rows.push_back({"Watches", "None"});
    for (size_t i = 0; i < watches.size(); ++i)
        rows.push_back({i == 0 ? "Watches" : "", watches[i]});
    return rows;
}
