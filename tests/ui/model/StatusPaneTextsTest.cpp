#include "ui/model/StatusPaneTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr int64_t kSecond = 1000000;
// 2026-01-01 00:00:00 UTC, as calendar seconds and as a capture time.
constexpr int64_t kDay = 1767225600;
constexpr int64_t kCaptureDay = kDay * kSecond;

struct PaneCase {
    const char* name;
    StatusPaneFigures figures;
    std::string session;
    std::string callsCompleted;
    std::optional<std::string> callRate;
    std::string errors;
    std::string errorRate;
    std::string registered;
};

StatusPaneFigures Live(int64_t start, int64_t end, int64_t now) {
    StatusPaneFigures figures;
    figures.sessionStart = start;
    figures.sessionEnd = end;
    figures.now = now;
    return figures;
}

StatusPaneFigures Replay(int64_t first, int64_t latest) {
    StatusPaneFigures figures;
    figures.replaying = true;
    figures.firstCaptureTime = first;
    figures.latestCaptureTime = latest;
    // The wall clock plays no part in a replay.
    figures.now = kDay + 999999;
    return figures;
}

StatusPaneFigures With(StatusPaneFigures figures, int64_t firstCall, int64_t calls, int64_t errors,
                       int64_t registrations) {
    figures.firstCallTime = firstCall;
    figures.totalCalls = calls;
    figures.totalErrors = errors;
    figures.registrations = registrations;
    return figures;
}

TEST(StatusPaneTextsTest, PanesOfLiveAndReplayedRuns) {
    const PaneCase cases[] = {
        {"before the first start", Live(0, 0, kDay), "Session: 00:00:00", "Calls Completed: 0",
         std::nullopt, "Errors Detected: 0", "Error Rate: 0.000%", "Registered: 0"},
        {"a live run of 1 day 2 hours", With(Live(kDay, 0, kDay + 93600), 0, 0, 0, 0),
         "Session: 1d 02:00:00", "Calls Completed: 0", std::nullopt, "Errors Detected: 0",
         "Error Rate: 0.000%", "Registered: 0"},
        {"an ended live run keeps its length",
         With(Live(kDay, kDay + 3725, kDay + 90000), kDay + 5, 200, 3, 1234), "Session: 01:02:05",
         "Calls Completed: 200", "Avg. Call Rate: 0.002/sec", "Errors Detected: 3",
         "Error Rate: 1.500%", "Registered: 1,234"},
        {"three errors and no call", With(Live(kDay, 0, kDay + 10), 0, 0, 3, 0),
         "Session: 00:00:10", "Calls Completed: 0", std::nullopt, "Errors Detected: 3",
         "Error Rate: 300.000%", "Registered: 0"},
        {"a live call rate counts to now",
         With(Live(kDay, 0, kDay + 100), kDay + 20, 4000, 1000, 0), "Session: 00:01:40",
         "Calls Completed: 4,000", "Avg. Call Rate: 50.000/sec", "Errors Detected: 1,000",
         "Error Rate: 25.000%", "Registered: 0"},
        {"a first call in the last second counts as one second",
         With(Live(kDay, 0, kDay + 7), kDay + 7, 2, 0, 0), "Session: 00:00:07",
         "Calls Completed: 2", "Avg. Call Rate: 2.000/sec", "Errors Detected: 0",
         "Error Rate: 0.000%", "Registered: 0"},
        {"a replay within one second lasts one second",
         With(Replay(kCaptureDay + 100000, kCaptureDay + 900000), kDay, 1, 0, 0),
         "Session: 00:00:01", "Calls Completed: 1", "Avg. Call Rate: 1.000/sec",
         "Errors Detected: 0", "Error Rate: 0.000%", "Registered: 0"},
        {"a replay of one packet has no latest time of its own", Replay(kCaptureDay + 100000, 0),
         "Session: 00:00:01", "Calls Completed: 0", std::nullopt, "Errors Detected: 0",
         "Error Rate: 0.000%", "Registered: 0"},
        {"a replay counts whole capture seconds",
         With(Replay(kCaptureDay + 900000, kCaptureDay + 34 * kSecond + 100000), kDay + 4, 3, 1, 2),
         "Session: 00:00:34", "Calls Completed: 3", "Avg. Call Rate: 0.100/sec",
         "Errors Detected: 1", "Error Rate: 33.333%", "Registered: 2"},
        {"a replay spanning ten years",
         With(Replay(kCaptureDay, kCaptureDay + int64_t{315360000} * kSecond), kDay, 1000000, 0, 7),
         "Session: 3650d 00:00:00", "Calls Completed: 1,000,000", "Avg. Call Rate: 0.003/sec",
         "Errors Detected: 0", "Error Rate: 0.000%", "Registered: 7"},
    };
    for (const PaneCase& test : cases) {
        SCOPED_TRACE(test.name);
        const StatusPaneTexts texts = MakeStatusPaneTexts(test.figures);
        EXPECT_EQ(texts.session, test.session);
        EXPECT_EQ(texts.callsCompleted, test.callsCompleted);
        EXPECT_EQ(texts.callRate, test.callRate);
        EXPECT_EQ(texts.errors, test.errors);
        EXPECT_EQ(texts.errorRate, test.errorRate);
        EXPECT_EQ(texts.registered, test.registered);
    }
}

TEST(StatusPaneTextsTest, ActiveCallsPane) {
    EXPECT_EQ(ActiveCallsPaneText(0), "Active Calls: 0");
    EXPECT_EQ(ActiveCallsPaneText(1500), "Active Calls: 1500");
}

} // namespace
