// The main view's share of the Network Monitor: each refresh writes its figures into the
// panel and keeps the high-water marks.
#include "ui/mainview/MainView.h"

#include "ui/mainview/NetworkMonitorPane.h"
#include "ui/model/NetworkMonitorStatistics.h"

#include <ctime>

void CMainView::UpdateNetworkStatistics() {
    if (m_networkPane == nullptr)
        return;
    const int64_t runSeconds =
        static_cast<int64_t>(std::time(nullptr) - m_networkPane->GetRunStartTime());
    HighWaterMarks marks = LoadHighWaterMarks();
    const NetworkMonitorUpdate update = MakeNetworkMonitorUpdate(
        CollectNetworkMonitorFigures(g_DisplayStatistics, m_snapshot, m_replaying, runSeconds,
                                     m_elapsedCaptureTime),
        marks);
    if (!update.updated)
        return;
    StoreHighWaterMarks(marks);
    m_networkPane->Update(update);
}
