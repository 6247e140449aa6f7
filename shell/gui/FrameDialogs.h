#pragma once

#include <functional>

class CVantoraDoc;
class QWidget;

// The dialogs behind the frame's settings commands. They live in libraries above the frame's
// (the settings pages and dialogs, the main view's display filters), so the program hands them
// to the frame before start-up builds it. A command whose dialog was not handed over stays
// greyed.
struct FrameDialogs {
    // "Select &Adapter...": true after OK (the adapters, the filter and the address filters are
    // stored and saved).
    std::function<bool(QWidget* parent)> selectAdapter;
    // "&Settings...": the "Configuration Settings" sheet; true after OK (its pages stored).
    std::function<bool(QWidget* parent, CVantoraDoc& document)> settings;
    // "&Reports...": the same sheet opened on its Reports page, which it always holds.
    std::function<bool(QWidget* parent, CVantoraDoc& document)> reports;
    // "Recording Settings", before a run that records starts; true after OK (the recording
    // options stored), false after Cancel, which ends the start.
    std::function<bool(QWidget* parent, int captureMode)> recording;
    // "&Settings Summary...": "Current Settings", modal; `wait` false only opens it (start-up
    // goes on meanwhile).
    std::function<void(QWidget* parent, bool wait)> settingsSummary;
    // "Display &Filters...".
    std::function<void(QWidget* parent)> displayFilters;
    // "A&lerts && Alarms...": the "Alerts and Alarms" sheet; true after OK (the thresholds
    // record and the trap options hold what its pages set).
    std::function<bool(QWidget* parent)> alertsAndAlarms;
    // "&Watches..." and "&Call Filters..." (commands of the main view): the editors of the
    // watch and call filter lists, which store and save what they edit on OK.
    std::function<void(QWidget* parent)> watches;
    std::function<void(QWidget* parent)> callFilters;
    // "&Peer Details": makes the peer view over the document's local peer, a window of its own
    // that the frame keeps (one at most), shows and hides; after each message of the peer
    // fabric and each tick the frame hands it to `peersChanged`, so that its rows follow the
    // peers.
    std::function<QWidget*(QWidget* parent, CVantoraDoc& document)> peerView;
    std::function<void(QWidget* view)> peersChanged;
    // "&Remote Software Updates...": the update's file, whose name the local peer publishes.
    std::function<void(QWidget* parent, CVantoraDoc& document)> remoteUpdates;
};

// User-interface thread, before the frame is made (or between tests).
void SetFrameDialogs(FrameDialogs dialogs);
const FrameDialogs& GetFrameDialogs();
