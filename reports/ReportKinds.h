#pragma once

#include "core/ActionItem.h"

// What each report kind is called and how it tells of itself: the names of its settings keys,
// its default file, its timer ids in the local and the peer manager, and its log lines.
struct ReportKindInfo {
    ReportKind kind;
    const char* name;        // settings key and message word ("Call Summary")
    const char* defaultFile; // "CallSummary.txt"
    int localTimerId;
    int peerTimerId;
    const char* title;         // header banner and HTML title
    const char* alreadyClosed; // warning of a close without a file
    const char* badPath;
    const char* cannotCreate;
    const char* timerError; // one %d: the system error
};

const ReportKindInfo& ReportKindOf(ReportKind kind);
inline const ReportKindInfo& ReportKindOf(int index) {
    return ReportKindOf(static_cast<ReportKind>(index));
}

// Every kind, in index order.
inline constexpr ReportKind kAllReportKinds[kReportKindCount] = {
    ReportKind::CallSummary,
    ReportKind::ErrorSummary,
    ReportKind::WatchSummary,
    ReportKind::SessionSummary,
    ReportKind::AlertSummary,
    ReportKind::AlarmSummary,
    ReportKind::EndpointSummary,
    ReportKind::RogueAudioSummary,
    ReportKind::RogueVideoSummary,
    ReportKind::RtcpXrSummary,
    ReportKind::Cdr,
    ReportKind::QosCompareSummary,
};

inline constexpr int ReportIndex(ReportKind kind) {
    return static_cast<int>(kind);
}
