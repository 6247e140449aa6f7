#include "shell/FrameCommands.h"

#include "capture/PCapAdapters.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "platform/MessageBus.h"
#include "reports/ReportManager.h"
#include "shell/VantoraDoc.h"

#include <array>
#include <filesystem>
#include <utility>

namespace {

constexpr std::array<std::pair<unsigned, ReportKind>, 11> kReportViewers{{
    {ID_VIEW_CALL_REPORT, ReportKind::CallSummary},
    {ID_VIEW_ERROR_REPORT, ReportKind::ErrorSummary},
    {ID_VIEW_WATCH_REPORT, ReportKind::WatchSummary},
    {ID_VIEW_SESSION_REPORT, ReportKind::SessionSummary},
    {ID_VIEW_ALERT_REPORT, ReportKind::AlertSummary},
    {ID_VIEW_ALARM_REPORT, ReportKind::AlarmSummary},
    {ID_VIEW_ENDPOINT_REPORT, ReportKind::EndpointSummary},
    {ID_VIEW_ROGUE_AUDIO_REPORT, ReportKind::RogueAudioSummary},
    {ID_VIEW_ROGUE_VIDEO_REPORT, ReportKind::RogueVideoSummary},
    {ID_VIEW_RTCPXR_REPORT, ReportKind::RtcpXrSummary},
    {ID_VIEW_CDR_REPORT, ReportKind::Cdr},
}};

bool IsRecordingMode(int mode) {
    return mode == CAPTURE_MODE_ANALYZE_AND_RECORD || mode == CAPTURE_MODE_RECORD;
}

} // namespace

FrameCommandState FrameCommandState::Current() {
    FrameCommandState state;
    state.running = g_AnalyzerRunning.load();
    state.replay = g_ReplayMode.load();
    state.noCaptureAdapters = NoCaptureAdapters != 0;
    state.captureErrors = Configuration.GetCaptureErrors();
    state.captureWatches = Configuration.GetCaptureWatches();
    state.captureMedia = Configuration.GetCaptureMedia();
    state.recordWatches = Configuration.GetRecordWatches();
    return state;
}

bool IsFrameCommandEnabled(unsigned id, const FrameCommandState& state) {
    switch (id) {
    case ID_START_ANALYZER:
        return !state.noCaptureAdapters && !state.running;
    case ID_STOP_ANALYZER:
        return state.running;
    case ID_PAUSE_ANALYZER:
        return state.running;
    case ID_FILE_REPLAY_CALL:
    case ID_FILE_IMPORT_CAPTURE:
        return !state.running || state.replay;
    case ID_SETTINGS:
    // The Reports page edits the reports of a run too: the sheet's OK re-applies them.
    case ID_REPORTS:
    case ID_SETTINGS_SUMMARY:
    case ID_ALERTS_AND_ALARMS:
    case ID_DISPLAY_FILTERS:
    // The station view has no state of its own for it; greyed while no dialog was handed over.
    case ID_WATCHES:
    case ID_REMOTE_SOFTWARE_UPDATES:
        return true;
    case ID_PEER_DETAILS:
        return state.hasPeerObject;
    case ID_SELECT_ADAPTER:
        return !state.running;
    // Their dialogs and the peer fabric are not built yet.
    case ID_CALL_FILTERS:
    case ID_START_PEERING:
    case ID_STOP_PEERING:
    case ID_HELP_TOPICS:
    case ID_UNLOCK_CALL:
        return false;
    default:
        return true;
    }
}

bool IsFrameCommandChecked(unsigned id, const FrameCommandState& state) {
    switch (id) {
    case ID_CAPTURE_ERRORS:
        return state.captureErrors;
    case ID_CAPTURE_WATCHES:
        return state.captureWatches;
    case ID_CAPTURE_MEDIA:
        return state.captureMedia;
    case ID_RECORD_WATCHES:
        return state.recordWatches;
    case ID_PEER_DETAILS:
        return state.peerViewVisible;
    default:
        return false;
    }
}

std::optional<ReportKind> ReportViewerKind(unsigned id) {
    for (const auto& [command, kind] : kReportViewers)
        if (command == id)
            return kind;
    return std::nullopt;
}

bool IsReportViewerEnabled(ReportKind kind) {
    if (!LocalReports().IsReportEnabled(kind))
        return false;
    std::error_code error;
    const std::string current = LocalReports().GetReportCurrentFileName(kind);
    return !current.empty() && std::filesystem::is_regular_file(current, error);
}

int StartAnalyzerCommand(CVantoraDoc* document) {
    return document ? document->StartAnalyzer() : 0;
}

void StopAnalyzerCommand(CVantoraDoc* document) {
    LogInfo("CMainFrame::OnStopAnalyzer:  Stop analyzer called.");
    const bool running = g_AnalyzerRunning.load();
    const bool autoReplay = running && !g_ReplayMode.load() && IsRecordingMode(CaptureMode.load());
    if (running && document)
        document->StopAnalyzer(false);
    if (autoReplay)
        MessageBus::PostFrameMessage(UM_START_IMPORT);
}
