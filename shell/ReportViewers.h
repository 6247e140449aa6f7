#pragma once

#include "core/ActionItem.h"

#include <string>

// How the main frame shows a report file: a text or tab-separated report in the desktop's text
// viewer, an HTML report in the browser the report settings name (started with the file's URL
// as its one argument, never through a shell), or a message when the browser is missing.
struct ReportViewerPlan {
    enum class Kind { TextViewer, Browser, Refused };
    Kind kind = Kind::Refused;
    std::string file;    // the report's current file
    std::string program; // Browser: the configured browser
    std::string url;     // Browser: the file's URL
    std::string text;    // Refused: the message and its caption
    std::string caption;
};

ReportViewerPlan PlanReportViewer(ReportKind kind);

// The caption of a viewer's message boxes ("Cannot View Call Summary Report", ...).
const char* ReportViewerCaption(ReportKind kind);

// Whether `path` names a regular file that this process may execute: a program that the
// settings name is started only then.
bool IsExecutableFile(const std::string& path);

// The file: URL of a local path (made absolute).
std::string FileUrl(const std::string& path);
