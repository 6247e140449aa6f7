#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The station view's figures and texts without a toolkit: what one tick of its one-second
// timer reads, what it writes into the form and the status bar, the link-change lines of its
// "Session Information" list and the watchdog's decision to restart the workstation. The Qt
// form (shell/gui/VantoraView) only shows them.

// The counters one tick reads (each may be one update old).
struct StationFigures {
    int64_t activeSipCalls = 0;
    int64_t activeH323Calls = 0;
    int64_t activeSkinnyCalls = 0;
    int64_t completedCalls = 0;
    int64_t reportedCalls = 0; // call-summary events sent to peers
    int64_t queuedActions = 0; // items in the "Action Queue"
    int64_t totalCalls = 0;
    int64_t totalErrors = 0;
    int64_t pendingTransactions = 0;
    int64_t registrations = 0;
    // The session's span as shown: now less the session's start, or in a replay the span of
    // its capture times.
    int64_t sessionSeconds = 0;
    // How long the station itself has run the session (wall-clock seconds; 0 in a replay): the
    // watchdog's measure, which a replay's capture times must never reach.
    int64_t stationSeconds = 0;
};

// The process's counters as they stand; `replaying` when the run (the one going on, or the
// last one) replays a capture.
StationFigures ReadStationFigures(std::time_t now, bool replaying);

// The state of the station's links to the aggregator and to the daemon, which the view only
// reads. Times are calendar seconds, 0 while unset.
struct StationLinkState {
    bool aggregatorConnected = false;
    bool daemonConnected = false;
    int timesLost = 0;
    int connectionAttempts = 0;
    int nRecentAggregatorDisconnects = 0;
    int nRecentAggregatorConnects = 0;
    std::time_t aggregatorConnectedAt = 0;
    std::time_t aggregatorDownAt = 0;
    std::time_t tsLastAggregatorDisconnect = 0;
    std::string aggregatorAddress;
    std::time_t daemonConnectedAt = 0;
    std::time_t daemonDownAt = 0;
    std::string daemonAddress;
};

// The process-wide link record; any thread may change it.
class CStationLinks {
public:
    StationLinkState Snapshot() const;
    void SetDaemonConnected(const std::string& address, std::time_t at);
    void SetDaemonDown(std::time_t at);
    void SetAggregatorConnected(const std::string& address, std::time_t at);
    void SetAggregatorDown(std::time_t at);
    void CountAggregatorAttempt();
    // The frame's settings and reports commands start the watchdog's counts afresh.
    void ResetRecentAggregatorCounts();
    // Back to a station that never connected (tests, a new run of the program).
    void Reset();

private:
    mutable std::mutex m_lock;
    StationLinkState m_state; // guarded by m_lock
};

CStationLinks& StationLinks();

// The full scale of the active-calls gauge: 100 below 100 calls, then 250, 500 and 1000.
int GaugeFullScale(int64_t activeCalls);
// "Session: %Dd %H:%M:%S" with at least one whole day in it, else "Session: %H:%M:%S".
std::string StationSessionText(int64_t seconds);
// The view's times: "%H:%M:%S %m-%d-%y" in local time.
std::string StationTimeText(std::time_t at);

// One tick's texts, control by control.
struct StationTick {
    std::string activeCalls;    // 1262
    std::string completedCalls; // 1015
    std::string reportedCalls;  // 1016
    std::string queuedCalls;    // 1024
    std::string attemptedCalls; // 1017
    std::string pending;        // 1023
    int gaugeFullScale = 100;   // 1263
    double gaugeValue = 0.0;
    int64_t activeCallsValue = 0; // the process-wide active-calls value
    // Status bar panes 1 to 5.
    std::string sessionPane;
    std::string ratePane;
    std::string errorsPane;
    std::string errorRatePane;
    std::string registeredPane;
    std::string aggregatorLine;  // 1018
    std::string aggregatorLabel; // 1265 "Connected at:" / "Down at:", empty before either
    std::string aggregatorTime;  // 1020
    std::string lostLabel;       // 1266
    std::string lost;            // 1021
    std::string attemptsLabel;   // 1267
    std::string attempts;        // 1022
    std::string daemonLine;      // 1019
    // Appended to "Session Information", in order.
    std::vector<std::string> newLines;
    // Set when the watchdog restarts the workstation: the line it logs first.
    std::optional<std::string> rebootLine;
};

// The seconds of a lost aggregator link (or of a session that never had one) after which a
// station with "Reboot Station" on restarts, and the counts of recent link changes that make
// it restart at once.
inline constexpr int64_t REBOOT_INTERVAL = 1800;
inline constexpr int kRebootRecentDisconnects = 10;
inline constexpr int kRebootRecentConnects = 100;

// The state the timer keeps between ticks: whether each link's connect is in the list, and
// whether the watchdog asked for its restart already (it asks once: a restart the system
// refuses is not asked for again every second).
class CStationStatus {
public:
    StationTick Tick(const StationFigures& figures, const StationLinkState& links, std::time_t now,
                     bool rebootStation);

    bool IsAggregatorConnectLogged() const { return m_aggregatorLogged; }
    bool IsDaemonConnectLogged() const { return m_daemonLogged; }
    bool IsRebootAsked() const { return m_rebootAsked; }

private:
    void Reboot(StationTick& tick, std::string line);

    bool m_aggregatorLogged = false;
    bool m_daemonLogged = false;
    bool m_rebootAsked = false;
};
