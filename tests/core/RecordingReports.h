#pragma once

#include "core/ActionItem.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace testkit {

// A report manager that only notes each operation, as "open 3 1", "write 11 text", "close 0",
// "restart 5" or "reset 7" (kind number, then the value or line).
class RecordingReports : public ReportManagerActions {
public:
    void OpenReport(ReportKind kind, int value) override;
    void WriteReportLine(ReportKind kind, const std::string& line) override;
    void CloseReport(ReportKind kind) override;
    void RestartReportTimer(ReportKind kind) override;
    void ResetReportFileName(ReportKind kind) override;

    std::vector<std::string> Calls() const;
    void Clear();
    // Waits until at least `count` operations have arrived; false when the time runs out.
    bool WaitForCount(size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    void Note(std::string call);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<std::string> m_calls; // guarded by m_mutex
};

} // namespace testkit
