#include "tests/reports/ReportTestKit.h"

#include "core/ActionItem.h"
#include "core/QueueWriterThread.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "tests/kit/TestPaths.h"

#include <atomic>
#include <thread>

namespace testkit {

ReportTime FixedReportTime() {
    ReportTime time;
    time.year = 2012;
    time.month = 12;
    time.day = 15;
    time.hour = 23;
    time.minute = 1;
    time.second = 2;
    return time;
}

void ResetReportManager(CReportManager& manager, const std::filesystem::path& base) {
    for (ReportKind kind : kAllReportKinds) {
        if (manager.IsReportOpen(kind))
            manager.CloseReport(kind);
    }
    manager.SetReportBaseFolder(base.string());
    for (ReportKind kind : kAllReportKinds) {
        manager.SetReportEnabled(kind, false);
        manager.SetReportFormat(kind, kReportFormatTab);
        manager.SetReportConstraint(kind, kReportBySize);
        manager.SetReportSizeConstraint(kind, 10);
        manager.SetReportPeriodConstraint(kind, 3600000);
        manager.SetReportTimeConstraint(kind, 300000);
        manager.ResetReportFileName(kind);
    }
    manager.SetCallTrace(false);
    manager.SetErrorTrace(false);
    manager.SetWatchTrace(false);
    manager.SetOverwritePrompt(true);
    manager.SetEnsureUniqueFileNames(false);
    manager.SetResetFileNames(true);
    manager.SetInterval(60);
    manager.SetLocalTimeSource(&FixedReportTime);
}

ScopedQueueWriter::ScopedQueueWriter() {
    g_ActionQueue.Start();
    m_started = StartQueueWriterThread(m_thread, g_ActionQueue);
}

ScopedQueueWriter::~ScopedQueueWriter() {
    m_thread.Stop();
    g_ActionQueue.Flush();
}

namespace {

// Counts the items that reach it: an item put behind others tells when they are done.
class QueueMarker : public ReportManagerActions {
public:
    void OpenReport(ReportKind, int) override {}
    void WriteReportLine(ReportKind, const std::string&) override {}
    void CloseReport(ReportKind) override {}
    void RestartReportTimer(ReportKind) override {}
    void ResetReportFileName(ReportKind) override { ++reached; }
    std::atomic<int> reached{0};
};

} // namespace

bool DrainActionQueue() {
    static QueueMarker marker;
    const int target = marker.reached.load() + 1;
    g_ActionQueue.Put(std::make_unique<CActionItem>(CActionItem::kResetReportFileName, &marker));
    return WaitUntil([&] { return marker.reached.load() >= target; });
}

bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

bool FileEndsWith(const std::filesystem::path& path, const std::string& tail) {
    const std::string content = ReadFile(path);
    return content.size() >= tail.size() &&
           content.compare(content.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace testkit
