#pragma once

#include "core/ActionItem.h"

#include <optional>
#include <string>

class CVantoraDoc;

// The command numbers of the main frame's menus and toolbar.
enum FrameCommand : unsigned {
    ID_START_ANALYZER = 32771,
    ID_STOP_ANALYZER = 32772,
    ID_UNLOCK_CALL = 32778,
    ID_SETTINGS = 32782,
    ID_PAUSE_ANALYZER = 32788,
    ID_DISPLAY_FILTERS = 32787,
    ID_WATCHES = 32789,
    ID_SELECT_ADAPTER = 32790,
    ID_CAPTURE_CALL = 32799,
    ID_FILE_REPLAY_CALL = 32800,
    ID_CAPTURE_ERRORS = 32802,
    ID_CAPTURE_WATCHES = 32803,
    ID_FILE_IMPORT_CAPTURE = 32805,
    ID_CAPTURE_MEDIA = 32806,
    ID_RECORD_CALL = 32811,
    ID_RECORD_WATCHES = 32812,
    ID_SETTINGS_SUMMARY = 32814,
    ID_ALERTS_AND_ALARMS = 32816,
    ID_REPORTS = 32817,
    ID_VIEW_LOG_FILE = 32818,
    ID_VIEW_CALL_REPORT = 32819,
    ID_VIEW_ERROR_REPORT = 32820,
    ID_VIEW_WATCH_REPORT = 32821,
    ID_VIEW_SESSION_REPORT = 32822,
    ID_VIEW_CDR_REPORT = 32823,
    ID_VIEW_ALERT_REPORT = 32824,
    ID_VIEW_ALARM_REPORT = 32825,
    ID_VIEW_ENDPOINT_REPORT = 32827,
    ID_PEER_DETAILS = 32828,
    ID_VIEW_ROGUE_AUDIO_REPORT = 32830,
    ID_VIEW_ROGUE_VIDEO_REPORT = 32831,
    ID_VIEW_RTCPXR_REPORT = 32837,
    ID_START_PEERING = 32838,
    ID_STOP_PEERING = 32839,
    ID_CALL_FILTERS = 32847,
    ID_REMOTE_SOFTWARE_UPDATES = 32848,
    ID_PLAYBACK_G711_ALAW = 32850,
    ID_PLAYBACK_G711_ULAW = 32851,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_TOPICS = 57667,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// What the enable rules read: the run state and the frame's flags.
struct FrameCommandState {
    bool running = false;           // an analyzer run is active
    bool replay = false;            // the run replays or imports a file
    bool noCaptureAdapters = false; // no usable capture adapter
    bool captureErrors = false;     // the options' capture and record toggles
    bool captureWatches = false;
    bool captureMedia = false;
    bool recordWatches = false;
    bool hasPeerObject = false;   // the document serves the peer fabric
    bool peerViewVisible = false; // the frame's peer view is open

    // The run state and toggles as they are now.
    static FrameCommandState Current();
};

// Whether the menu item or button of a frame command is enabled, resp. checked. The commands
// whose dialogs do not exist yet (the reports sheet and peering) are greyed; "&Peer Details"
// only while the document serves the peer fabric (checked while the peer view is open);
// "Select &Adapter..." only while no run is active; the report viewers have their own rule
// (IsReportViewerEnabled).
bool IsFrameCommandEnabled(unsigned id, const FrameCommandState& state);
bool IsFrameCommandChecked(unsigned id, const FrameCommandState& state);

// The report kind that a viewer command opens.
std::optional<ReportKind> ReportViewerKind(unsigned id);
// A viewer is enabled when its report is selected and the file it writes now exists.
bool IsReportViewerEnabled(ReportKind kind);

// The frame's Stop Analyzer command: stops an active run and, after a run that recorded, posts
// UM_START_IMPORT to the frame so that the recording just made is replayed when the options
// ask for it.
void StopAnalyzerCommand(CVantoraDoc* document);

// The frame's Start Analyzer command; 0 when the run did not start.
int StartAnalyzerCommand(CVantoraDoc* document);
