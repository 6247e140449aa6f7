#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The status bar panes that a refresh of the main view writes (panes 1 and 3 to 7; pane 2, the
// active calls, is written with the rows).
inline constexpr int kSessionPane = 1;
inline constexpr int kActiveCallsPane = 2;
inline constexpr int kCallsCompletedPane = 3;
inline constexpr int kCallRatePane = 4;
inline constexpr int kErrorsPane = 5;
inline constexpr int kErrorRatePane = 6;
inline constexpr int kRegisteredPane = 7;

// What the pane texts of one refresh are made of.
struct StatusPaneFigures {
    bool replaying = false;
    // Live: the session's start and end (calendar seconds; 0 while unset or running) and now.
    int64_t sessionStart = 0;
    int64_t sessionEnd = 0;
    int64_t now = 0;
    // Replay: the capture times (microseconds) of the run's first and latest packet.
    int64_t firstCaptureTime = 0;
    int64_t latestCaptureTime = 0;
    // The start time (calendar seconds) of the run's first call; 0 until one is seen.
    int64_t firstCallTime = 0;
    int64_t totalCalls = 0;
    int64_t totalErrors = 0;
    int64_t registrations = 0;
};

struct StatusPaneTexts {
    std::string session;
    std::string callsCompleted;
    // Empty until the run's first call: the pane keeps what it shows.
    std::optional<std::string> callRate;
    std::string errors;
    std::string errorRate;
    std::string registered;
};

// The session's length in whole seconds: live from the session times, in a replay from the
// capture times of its first and latest packet (at least one second).
int64_t SessionSeconds(const StatusPaneFigures& figures);
// The seconds over which the calls are averaged, from the first call to now (live) or to the
// latest packet (replay); never under one.
int64_t CallRateSeconds(const StatusPaneFigures& figures);

StatusPaneTexts MakeStatusPaneTexts(const StatusPaneFigures& figures);

std::string ActiveCallsPaneText(int64_t activeCalls);
