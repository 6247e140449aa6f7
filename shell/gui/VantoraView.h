#pragma once

#include "shell/StationStatus.h"

#include <QWidget>

#include <ctime>
#include <functional>
#include <map>

class CMainFrame;
class CVantoraDoc;
class QGroupBox;
class QLabel;
class QListWidget;
class QTimer;

// The station view: the window of quiet and station mode ("-q", "-beacon@host:port n") on a
// machine with a display. A small form that sums up the run: the call counters, a gauge of
// the active calls, the aggregator and daemon link lines, the "Session Information" list of
// link changes; its one-second timer also keeps the frame's status bar current while a run is
// active, and carries the station's watchdog. The texts come from CStationStatus.
class CVantoraView : public QWidget {
public:
    // The form's controls by number.
    static constexpr int kActiveCalls = 1262;
    static constexpr int kCompletedCalls = 1015;
    static constexpr int kReportedCalls = 1016;
    static constexpr int kQueuedCalls = 1024;
    static constexpr int kAttemptedCalls = 1017;
    static constexpr int kPendingTransactions = 1023;
    static constexpr int kGauge = 1263;
    static constexpr int kAggregator = 1018;
    static constexpr int kAggregatorTimeLabel = 1265;
    static constexpr int kAggregatorTime = 1020;
    static constexpr int kLostLabel = 1266;
    static constexpr int kLost = 1021;
    static constexpr int kAttemptsLabel = 1267;
    static constexpr int kAttempts = 1022;
    static constexpr int kDaemon = 1019;
    static constexpr int kSessionInformation = 1264;

    CVantoraView(CMainFrame& frame, QWidget* parent = nullptr);

    // The gauge (a moving-scale read-out) in its place on the form, and how a tick shows the
    // active calls on it with its full scale.
    using GaugeShow = std::function<void(int fullScale, double value)>;
    void SetGauge(QWidget* gauge, GaugeShow show);
    QWidget* Gauge() const { return m_gauge; }

    // One tick of the timer; the timer runs it each second while the analyzer runs.
    void Tick();
    // The clock of the ticks (calendar seconds); the system's unless a test sets its own.
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

    QLabel* Text(int controlId) const;
    QListWidget* SessionInformation() const { return m_sessionList; }
    const CStationStatus& Status() const { return m_status; }
    int GetTickCount() const { return m_ticks; }
    // Widens the frame to its status bar when a pane outgrew it.
    void FitFrame();

private:
    QLabel* AddText(int controlId, const char* initial);
    QGroupBox* MakeCallStatistics();
    QGroupBox* MakeConnectionInformation();

    CMainFrame& m_frame;
    CVantoraDoc& m_document;
    CStationStatus m_status;
    std::map<int, QLabel*> m_texts;
    QWidget* m_gaugeSlot = nullptr;
    QWidget* m_gauge = nullptr;
    GaugeShow m_showGauge;
    QListWidget* m_sessionList = nullptr;
    QTimer* m_timer = nullptr;
    std::function<std::time_t()> m_clock;
    int m_ticks = 0;
    bool m_replaying = false;
};
