// The station view's figures without a window: the gauge's full scale, the session, rate and
// error-rate panes, the link lines and the "Session Information" lines, and the watchdog that
// restarts the workstation only with "Reboot Station" on.
#include "shell/StationStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::time_t kNow = 1'800'000'000;

TEST(StationStatusTest, TheGaugesFullScale) {
    struct Case {
        int64_t calls;
        int scale;
    } const cases[] = {{0, 100},   {99, 100},  {100, 250},  {249, 250},
                       {250, 500}, {499, 500}, {500, 1000}, {1200, 1000}};
    for (const Case& c : cases)
        EXPECT_EQ(GaugeFullScale(c.calls), c.scale) << c.calls;
    // The gauge counts SIP and H.323 calls; a value above the full scale stays above it.
    StationFigures figures;
    figures.activeSipCalls = 1000;
    figures.activeH323Calls = 200;
    figures.activeSkinnyCalls = 5;
    CStationStatus status;
    const StationTick tick = status.Tick(figures, {}, kNow, false);
    EXPECT_EQ(tick.gaugeFullScale, 1000);
    EXPECT_EQ(tick.gaugeValue, 1200.0);
    EXPECT_EQ(tick.activeCalls, "1,205");
    EXPECT_EQ(tick.activeCallsValue, 1205);
}

TEST(StationStatusTest, TheSessionPane) {
    struct Case {
        int64_t seconds;
        const char* text;
    } const cases[] = {{0, "Session: 00:00:00"},
                       {59, "Session: 00:00:59"},
                       {3600 * 23 + 61, "Session: 23:01:01"},
                       {86400 + 7200, "Session: 1d 02:00:00"},
                       {86400 * 12 + 5, "Session: 12d 00:00:05"},
                       {-4, "Session: 00:00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(StationSessionText(c.seconds), c.text) << c.seconds;
}

TEST(StationStatusTest, TheCountersAndRates) {
    struct Case {
        const char* name;
        int64_t totalCalls;
        int64_t totalErrors;
        int64_t seconds;
        const char* rate;
        const char* errorRate;
        const char* attempted; // the 3 active SIP and H.323 calls and the total
    } const cases[] = {
        {"nothing yet", 0, 0, 0, "Avg. Call Rate: 0.000/sec", "Error Rate: 0.000%", "3"},
        {"errors before any call", 0, 3, 10, "Avg. Call Rate: 0.000/sec", "Error Rate: 300.000%",
         "3"},
        {"a first second", 5, 1, 0, "Avg. Call Rate: 5.000/sec", "Error Rate: 20.000%", "8"},
        {"a run", 1234567, 1, 1000, "Avg. Call Rate: 1234.567/sec", "Error Rate: 0.000%",
         "1,234,570"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationFigures figures;
        figures.totalCalls = c.totalCalls;
        figures.totalErrors = c.totalErrors;
        figures.sessionSeconds = c.seconds;
        figures.activeSipCalls = 2;
        figures.activeH323Calls = 1;
        figures.completedCalls = 1234567;
        figures.queuedActions = 12345;
        figures.registrations = 7;
        CStationStatus status;
        const StationTick tick = status.Tick(figures, {}, kNow, false);
        EXPECT_EQ(tick.ratePane, c.rate);
        EXPECT_EQ(tick.errorRatePane, c.errorRate);
        EXPECT_EQ(tick.completedCalls, "1,234,567");
        EXPECT_EQ(tick.queuedCalls, "12,345");
        EXPECT_EQ(tick.registeredPane, "Registered: 7");
        EXPECT_EQ(tick.attemptedCalls, c.attempted);
    }
}

std::vector<std::string> Lines(CStationStatus& status, const StationLinkState& links) {
    return status.Tick({}, links, kNow, false).newLines;
}

TEST(StationStatusTest, EachLinkChangeIsListedOnce) {
    CStationStatus status;
    StationLinkState links;
    StationTick tick = status.Tick({}, links, kNow, false);
    EXPECT_EQ(tick.aggregatorLine, "Comm. link down");
    EXPECT_EQ(tick.daemonLine, "Comm. link down");
    EXPECT_EQ(tick.aggregatorLabel, "");
    EXPECT_TRUE(tick.newLines.empty());

    links.daemonConnected = true;
    links.daemonAddress = "127.0.0.1:5061";
    links.daemonConnectedAt = kNow - 5;
    tick = status.Tick({}, links, kNow, false);
    EXPECT_EQ(tick.daemonLine, "Connected on 127.0.0.1:5061");
    ASSERT_EQ(tick.newLines.size(), 1u);
    EXPECT_EQ(tick.newLines[0], StationTimeText(kNow - 5) + ": dmn. connect");
    EXPECT_TRUE(Lines(status, links).empty());

    links.aggregatorConnected = true;
    links.aggregatorAddress = "10.0.0.9:5060";
    links.aggregatorConnectedAt = kNow - 3;
    tick = status.Tick({}, links, kNow, false);
    EXPECT_EQ(tick.aggregatorLine, "Connected on 10.0.0.9:5060");
    EXPECT_EQ(tick.aggregatorLabel, "Connected at:");
    EXPECT_EQ(tick.aggregatorTime, StationTimeText(kNow - 3));
    EXPECT_EQ(tick.newLines,
              std::vector<std::string>{StationTimeText(kNow - 3) + ": aggr. connect"});

    links.aggregatorConnected = false;
    links.aggregatorDownAt = kNow - 1;
    links.timesLost = 1;
    links.connectionAttempts = 4;
    links.daemonConnected = false;
    links.daemonDownAt = kNow;
    tick = status.Tick({}, links, kNow, false);
    EXPECT_EQ(tick.aggregatorLabel, "Down at:");
    EXPECT_EQ(tick.lostLabel, "Times lost:");
    EXPECT_EQ(tick.lost, "1");
    EXPECT_EQ(tick.attemptsLabel, "Attempts:");
    EXPECT_EQ(tick.attempts, "4");
    EXPECT_EQ(tick.newLines,
              (std::vector<std::string>{StationTimeText(kNow - 1) + ": aggr. disconnect",
                                        StationTimeText(kNow) + ": dmn. disconnect"}));
    EXPECT_TRUE(Lines(status, links).empty());
}

TEST(StationStatusTest, TheWatchdogRestartsOnlyWithRebootStationOn) {
    struct Case {
        const char* name;
        bool rebootStation;
        int64_t sessionSeconds;
        StationLinkState links;
        const char* line; // "" when it does not restart
    };
    StationLinkState lost;
    lost.aggregatorDownAt = kNow - 1800;
    lost.tsLastAggregatorDisconnect = kNow - 1800;
    StationLinkState lostRecently = lost;
    lostRecently.tsLastAggregatorDisconnect = kNow - 1799;
    StationLinkState flapping;
    flapping.aggregatorConnected = true;
    flapping.timesLost = 11;
    flapping.nRecentAggregatorDisconnects = 11;
    flapping.nRecentAggregatorConnects = 12;
    StationLinkState connected;
    connected.aggregatorConnected = true;
    const Case cases[] = {
        {"off, never connected", false, 100000, {}, ""},
        {"off, lost long ago", false, 100000, lost, ""},
        {"off, flapping", false, 100, flapping, ""},
        {"on, never connected, young session", true, 1799, {}, ""},
        {"on, never connected, session of 1800",
         true,
         1800,
         {},
         "CVantoraView::OnTimer: "
         "ts.GetTotalSeconds(1800) >= REBOOT_INTERVAL, Rebooting workstation..."},
        {"on, lost 1800 seconds ago", true, 5, lost,
         "CVantoraView::OnTimer: "
         "tsLastAggregatorDisconnect > 0 && ts.GetTotalSeconds() >= REBOOT_INTERVAL, "
         "Rebooting workstation..."},
        {"on, lost 1799 seconds ago", true, 100000, lostRecently, ""},
        {"on, flapping", true, 5, flapping,
         "CVantoraView::OnTimer: "
         "nRecentAggregatorDisconnects(11) > 10 || nRecentAggregatorConnects(12) > 100, "
         "Rebooting workstation..."},
        {"on, connected", true, 100000, connected, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationFigures figures;
        figures.sessionSeconds = c.sessionSeconds;
        figures.stationSeconds = c.sessionSeconds;
        CStationStatus status;
        const StationTick tick = status.Tick(figures, c.links, kNow, c.rebootStation);
        EXPECT_EQ(tick.rebootLine.value_or(""), c.line);
        // Asked once: a restart the system refused is not asked for every second.
        EXPECT_FALSE(status.Tick(figures, c.links, kNow, c.rebootStation).rebootLine);
    }
}

TEST(StationStatusTest, AReplaysCaptureTimesNeverRestartTheStation) {
    // Two days of capture replayed in a minute: the span shown is the capture's, the watchdog
    // counts the station's own minute.
    StationFigures figures;
    figures.sessionSeconds = 2 * 86400;
    figures.stationSeconds = 0;
    CStationStatus status;
    const StationTick tick = status.Tick(figures, {}, kNow, true);
    EXPECT_EQ(tick.sessionPane, "Session: 2d 00:00:00");
    EXPECT_FALSE(tick.rebootLine);
}

TEST(StationStatusTest, TheLinkRecordCountsLossesAndItsResets) {
    CStationLinks links;
    links.CountAggregatorAttempt();
    links.SetAggregatorDown(kNow - 10); // never up: no loss
    EXPECT_EQ(links.Snapshot().timesLost, 0);
    links.SetAggregatorConnected("a:1", kNow - 9);
    links.SetAggregatorDown(kNow - 8);
    StationLinkState state = links.Snapshot();
    EXPECT_EQ(state.timesLost, 1);
    EXPECT_EQ(state.connectionAttempts, 1);
    EXPECT_EQ(state.nRecentAggregatorConnects, 1);
    EXPECT_EQ(state.nRecentAggregatorDisconnects, 1);
    EXPECT_EQ(state.tsLastAggregatorDisconnect, kNow - 8);
    links.ResetRecentAggregatorCounts();
    state = links.Snapshot();
    EXPECT_EQ(state.nRecentAggregatorConnects, 0);
    EXPECT_EQ(state.tsLastAggregatorDisconnect, 0);
    EXPECT_EQ(state.timesLost, 1);
}

} // namespace
