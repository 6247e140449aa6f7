#include "shell/StationStatus.h"

#include "calls/AddressList.h"
#include "calls/DataConnectionList.h"
#include "calls/SipCallList.h"
#include "capture/IPThread.h"
#include "core/ActionItem.h"
#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <algorithm>

namespace {

std::string Thousands64(int64_t value) {
    std::string text;
    FormatThousands64String(value, text);
    return text;
}

std::string Thousands32(int value) {
    std::string text;
    FormatThousandsString(value, text);
    return text;
}

int ToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

StationFigures ReadStationFigures(std::time_t now, bool replaying) {
    StationFigures figures;
    figures.activeSipCalls = static_cast<int64_t>(SipCallList().GetCount());
    figures.activeH323Calls = g_ActiveH323Calls.load(std::memory_order_relaxed);
    figures.activeSkinnyCalls = static_cast<int64_t>(SkinnyAddressList().GetCount());
    figures.completedCalls = g_CallsCompleted.load(std::memory_order_relaxed);
    figures.queuedActions = static_cast<int64_t>(g_ActionQueue.GetCount());
    figures.totalCalls = g_TotalCalls.load(std::memory_order_relaxed);
    figures.totalErrors = g_TotalErrors.load(std::memory_order_relaxed);
    figures.registrations = static_cast<int64_t>(RegistrationConnectionList().GetCount());
    if (replaying) {
        // A replay's session lies in its capture: the span of its packets' times.
        const int64_t first = g_FirstPacketTime.load(std::memory_order_relaxed) / 1000000;
        const int64_t latest =
            std::max(g_LastPacketTime.load(std::memory_order_relaxed) / 1000000, first);
        figures.sessionSeconds = latest - first;
        return figures;
    }
    const int64_t start = g_SessionStartTime.load(std::memory_order_relaxed);
    figures.sessionSeconds = start > 0 ? std::max<int64_t>(now - start, 0) : 0;
    figures.stationSeconds = figures.sessionSeconds;
    return figures;
}

StationLinkState CStationLinks::Snapshot() const {
    std::lock_guard lock(m_lock);
    return m_state;
}

void CStationLinks::SetDaemonConnected(const std::string& address, std::time_t at) {
    std::lock_guard lock(m_lock);
    m_state.daemonConnected = true;
    m_state.daemonAddress = address;
    m_state.daemonConnectedAt = at;
}

void CStationLinks::SetDaemonDown(std::time_t at) {
    std::lock_guard lock(m_lock);
    m_state.daemonConnected = false;
    m_state.daemonDownAt = at;
}

void CStationLinks::SetAggregatorConnected(const std::string& address, std::time_t at) {
    std::lock_guard lock(m_lock);
    m_state.aggregatorConnected = true;
    m_state.aggregatorAddress = address;
    m_state.aggregatorConnectedAt = at;
    ++m_state.nRecentAggregatorConnects;
}

void CStationLinks::SetAggregatorDown(std::time_t at) {
    std::lock_guard lock(m_lock);
    if (m_state.aggregatorConnected) {
        ++m_state.timesLost;
        ++m_state.nRecentAggregatorDisconnects;
        m_state.tsLastAggregatorDisconnect = at;
    }
    m_state.aggregatorConnected = false;
    m_state.aggregatorDownAt = at;
}

void CStationLinks::CountAggregatorAttempt() {
    std::lock_guard lock(m_lock);
    ++m_state.connectionAttempts;
}

void CStationLinks::ResetRecentAggregatorCounts() {
    std::lock_guard lock(m_lock);
    m_state.nRecentAggregatorDisconnects = 0;
    m_state.nRecentAggregatorConnects = 0;
    m_state.tsLastAggregatorDisconnect = 0;
}

void CStationLinks::Reset() {
    std::lock_guard lock(m_lock);
    m_state = StationLinkState{};
}

CStationLinks& StationLinks() {
    static CStationLinks links;
    return links;
}

int GaugeFullScale(int64_t activeCalls) {
    if (activeCalls < 100)
        return 100;
    if (activeCalls < 250)
        return 250;
    if (activeCalls < 500)
        return 500;
    return 1000;
}

std::string StationSessionText(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t days = seconds / 86400;
    const int hours = static_cast<int>(seconds / 3600 % 24);
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int secs = static_cast<int>(seconds % 60);
    if (days > 0)
        return StrFormat("Session: %lldd %02d:%02d:%02d", static_cast<long long>(days), hours,
                         minutes, secs);
    return StrFormat("Session: %02d:%02d:%02d", hours, minutes, secs);
}

std::string StationTimeText(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%H:%M:%S %m-%d-%y", &local);
    return text;
}

void CStationStatus::Reboot(StationTick& tick, std::string line) {
    if (m_rebootAsked || tick.rebootLine)
        return;
    m_rebootAsked = true;
    tick.rebootLine = std::move(line);
}

StationTick CStationStatus::Tick(const StationFigures& f, const StationLinkState& links,
                                 std::time_t now, bool rebootStation) {
    StationTick tick;
    const int64_t gaugeCalls = f.activeSipCalls + f.activeH323Calls;
    tick.gaugeFullScale = GaugeFullScale(gaugeCalls);
    tick.sessionPane = StationSessionText(f.sessionSeconds);
    tick.activeCallsValue = f.activeSipCalls + f.activeH323Calls + f.activeSkinnyCalls;
    tick.activeCalls = Thousands64(tick.activeCallsValue);
    tick.completedCalls = Thousands64(f.completedCalls);
    // The first second of a session has no span yet: the rate counts it as one.
    const int64_t span = std::max<int64_t>(f.sessionSeconds, 1);
    tick.ratePane = StrFormat("Avg. Call Rate: %0.3f/sec",
                              static_cast<double>(f.totalCalls) / static_cast<double>(span));
    tick.reportedCalls = Thousands64(f.reportedCalls);
    tick.queuedCalls = Thousands32(ToInt(f.queuedActions));
    tick.errorsPane = "Errors Detected: " + Thousands64(f.totalErrors);
    tick.attemptedCalls = Thousands64(gaugeCalls + f.totalCalls);
    const int64_t calls = f.totalCalls == 0 ? 1 : f.totalCalls;
    tick.errorRatePane =
        StrFormat("Error Rate: %0.3f%%",
                  100.0 * static_cast<double>(f.totalErrors) / static_cast<double>(calls));
    tick.registeredPane = "Registered: " + Thousands32(ToInt(f.registrations));
    tick.gaugeValue = static_cast<double>(gaugeCalls);

    if (links.aggregatorConnected) {
        tick.aggregatorLine = "Connected on " + links.aggregatorAddress;
        tick.aggregatorLabel = "Connected at:";
        tick.aggregatorTime = StationTimeText(links.aggregatorConnectedAt);
        if (!m_aggregatorLogged) {
            tick.newLines.push_back(StationTimeText(links.aggregatorConnectedAt) +
                                    ": aggr. connect");
            m_aggregatorLogged = true;
        }
    } else {
        tick.aggregatorLine = "Comm. link down";
        if (links.aggregatorDownAt > 0) {
            tick.aggregatorLabel = "Down at:";
            tick.aggregatorTime = StationTimeText(links.aggregatorDownAt);
            if (links.tsLastAggregatorDisconnect > 0 && rebootStation &&
                now - links.tsLastAggregatorDisconnect >= REBOOT_INTERVAL)
                Reboot(tick, "CVantoraView::OnTimer: tsLastAggregatorDisconnect > 0 && "
                             "ts.GetTotalSeconds() >= REBOOT_INTERVAL, Rebooting workstation...");
        } else if (rebootStation && f.stationSeconds >= REBOOT_INTERVAL) {
            Reboot(tick, StrFormat("CVantoraView::OnTimer: ts.GetTotalSeconds(%d) >= "
                                   "REBOOT_INTERVAL, Rebooting workstation...",
                                   ToInt(f.stationSeconds)));
        }
        if (m_aggregatorLogged) {
            tick.newLines.push_back(StationTimeText(links.aggregatorDownAt) + ": aggr. disconnect");
            m_aggregatorLogged = false;
        }
    }

    if (links.timesLost != 0) {
        tick.lostLabel = "Times lost:";
        tick.lost = Thousands32(links.timesLost);
        tick.attemptsLabel = "Attempts:";
        tick.attempts = Thousands32(links.connectionAttempts);
        if ((links.nRecentAggregatorDisconnects > kRebootRecentDisconnects ||
             links.nRecentAggregatorConnects > kRebootRecentConnects) &&
            rebootStation)
            Reboot(tick,
                   StrFormat("CVantoraView::OnTimer: nRecentAggregatorDisconnects(%d) > 10 "
                             "|| nRecentAggregatorConnects(%d) > 100, Rebooting "
                             "workstation...",
                             links.nRecentAggregatorDisconnects, links.nRecentAggregatorConnects));
    }

    if (links.daemonConnected) {
        tick.daemonLine = "Connected on " + links.daemonAddress;
        if (!m_daemonLogged) {
            tick.newLines.push_back(StationTimeText(links.daemonConnectedAt) + ": dmn. connect");
            m_daemonLogged = true;
        }
    } else {
        tick.daemonLine = "Comm. link down";
        if (m_daemonLogged) {
            tick.newLines.push_back(StationTimeText(links.daemonDownAt) + ": dmn. disconnect");
            m_daemonLogged = false;
        }
    }
    tick.pending = Thousands32(ToInt(f.pendingTransactions));
    return tick;
}
