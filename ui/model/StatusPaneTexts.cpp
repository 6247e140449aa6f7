#include "ui/model/StatusPaneTexts.h"

#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <algorithm>

namespace {

constexpr int64_t kMicroseconds = 1000000;

std::string Thousands(int64_t value) {
    std::string text;
    FormatThousands64String(value, text);
    return text;
}

// A replay's latest packet time in whole seconds. The first packet of a run sets only the
// first time, so a trace of one packet has no latest time of its own: it ends where it began.
int64_t LatestReplaySecond(const StatusPaneFigures& figures) {
    return std::max(figures.latestCaptureTime, figures.firstCaptureTime) / kMicroseconds;
}

} // namespace

int64_t SessionSeconds(const StatusPaneFigures& figures) {
    if (figures.replaying) {
        const int64_t first = figures.firstCaptureTime / kMicroseconds;
        int64_t latest = LatestReplaySecond(figures);
        if (latest == first)
            ++latest;
        return latest - first;
    }
    if (figures.sessionStart == 0)
        return 0;
    const int64_t end = figures.sessionEnd != 0 ? figures.sessionEnd : figures.now;
    return std::max<int64_t>(end - figures.sessionStart, 0);
}

int64_t CallRateSeconds(const StatusPaneFigures& figures) {
    const int64_t first = figures.firstCallTime;
    int64_t until = figures.now;
    if (figures.replaying) {
        until = LatestReplaySecond(figures);
        if (until == first)
            ++until;
    }
    return std::max<int64_t>(until - first, 1);
}

StatusPaneTexts MakeStatusPaneTexts(const StatusPaneFigures& figures) {
    StatusPaneTexts texts;
    texts.session = "Session: " + FormatSessionDuration(SessionSeconds(figures));
    texts.callsCompleted = "Calls Completed: " + Thousands(figures.totalCalls);
    if (figures.firstCallTime != 0)
        texts.callRate = StrFormat("Avg. Call Rate: %0.3f/sec",
                                   static_cast<double>(figures.totalCalls) /
                                       static_cast<double>(CallRateSeconds(figures)));
    texts.errors = "Errors Detected: " + Thousands(figures.totalErrors);
    const int64_t calls = figures.totalCalls <= 0 ? 1 : figures.totalCalls;
    texts.errorRate = StrFormat("Error Rate: %0.3f%%", static_cast<double>(figures.totalErrors) /
                                                           static_cast<double>(calls) * 100.0);
    texts.registered = "Registered: " + Thousands(figures.registrations);
    return texts;
}

std::string ActiveCallsPaneText(int64_t activeCalls) {
    return StrFormat("Active Calls: %d", static_cast<int>(activeCalls));
}
