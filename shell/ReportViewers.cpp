#include "shell/ReportViewers.h"

#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"

#include <filesystem>

#include <unistd.h>

namespace {

constexpr const char* kNoBrowser = "There is no Internet browser configured.\n\nPlease go to the "
                                   "Edit | Settings | Reports page to configure this option.";
constexpr const char* kBrowserMissing =
    "The Internet browser configured does not exist.\n\nPlease go to the Options | Settings | "
    "Preferences page to configure this option.";

bool IsUnreservedUrlCharacter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

const char* ReportViewerCaption(ReportKind kind) {
    switch (kind) {
    case ReportKind::CallSummary:
        return "Cannot View Call Summary Report";
    case ReportKind::ErrorSummary:
        return "Cannot View Error Summary Report";
    case ReportKind::WatchSummary:
        return "Cannot View Watch Summary Report";
    case ReportKind::SessionSummary:
        return "Cannot View Session Summary Report";
    case ReportKind::AlertSummary:
        return "Cannot View Alert Summary Report";
    case ReportKind::AlarmSummary:
        return "Cannot View Alarm Summary Report";
    case ReportKind::EndpointSummary:
        return "Cannot View Endpoint Summary Report";
    case ReportKind::RogueAudioSummary:
        return "Cannot View RogueAudio Summary Report";
    case ReportKind::RogueVideoSummary:
        return "Cannot View RogueVideo Summary Report";
    case ReportKind::RtcpXrSummary:
        return "Cannot View RTCPXR Summary Report";
    case ReportKind::Cdr:
        return "Cannot View CDR Report";
    case ReportKind::QosCompareSummary:
        break;
    }
    return "Vantora";
}

bool IsExecutableFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) &&
           access(path.c_str(), X_OK) == 0;
}

std::string FileUrl(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    const std::string text = error ? path : absolute.string();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : text) {
        if (IsUnreservedUrlCharacter(c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0x0F];
        }
    }
    return url;
}

ReportViewerPlan PlanReportViewer(ReportKind kind) {
    CReportManager& reports = LocalReports();
    ReportViewerPlan plan;
    plan.file = reports.GetReportCurrentFileName(kind);
    if (reports.GetReportFormat(kind) != kReportFormatHtml) {
        plan.kind = ReportViewerPlan::Kind::TextViewer;
        return plan;
    }
    const std::string browser = reports.GetInternetBrowser();
    plan.caption = ReportViewerCaption(kind);
    if (browser.empty()) {
        plan.text = kNoBrowser;
        return plan;
    }
    // A browser path from the settings is started only when it is a program.
    if (!IsExecutableFile(browser)) {
        plan.text = kBrowserMissing;
        return plan;
    }
    plan.kind = ReportViewerPlan::Kind::Browser;
    plan.program = browser;
    plan.url = FileUrl(plan.file);
    return plan;
}
