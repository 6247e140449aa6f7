// The Endpoint Summary's own steps: the file lives across analyzer runs, so the program's
// start-up opens it and the program's close ends it, with a row for every endpoint still listed.
#include "shell/VantoraDoc.h"

#include "calls/Endpoint.h"
#include "core/ActionItem.h"
#include "core/Log.h"
#include "reports/ReportManager.h"
#include "shell/AppGlobals.h"
#include "shell/QueueDrain.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto kServedPause = 100ms;
// Rounds without a single item leaving the queue: a Queue Writer thread that is stuck cannot
// hang the close.
constexpr int kServedStalledRounds = 20;

} // namespace

void CVantoraDoc::OpenEndpointReport() {
    if (!LocalReports().IsReportEnabled(ReportKind::EndpointSummary) ||
        LocalReports().IsEndpointReportOpen())
        return;
    LocalReports().QueueOpenReport(ReportKind::EndpointSummary, 1);
}

void CVantoraDoc::CloseEndpointReport() {
    if (!LocalReports().IsEndpointReportOpen())
        return;
    // Quiet and station mode end the file without rows.
    if (!g_QuietMode.load())
        EndpointList().WriteReportRows();
    LocalReports().QueueCloseEndpointReport();
    // The rows and the trailer are written before the process ends: the report manager would
    // otherwise end the file itself, and the queued rows would be lost.
    if (!WaitWhileQueueMoves(g_ActionQueue, kServedPause, kServedStalledRounds, [] {}))
        LogWarning("CanCloseFrame: %d report items were not written; the close goes on.",
                   static_cast<int>(g_ActionQueue.GetCount()));
}
