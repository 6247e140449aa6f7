#include "tests/core/RecordingReports.h"

#include "platform/StrFormat.h"

namespace testkit {

namespace {
int Number(ReportKind kind) {
    return static_cast<int>(kind);
}
} // namespace

void RecordingReports::OpenReport(ReportKind kind, int value) {
    Note(StrFormat("open %d %d", Number(kind), value));
}

void RecordingReports::WriteReportLine(ReportKind kind, const std::string& line) {
    Note(StrFormat("write %d %s", Number(kind), line.c_str()));
}

void RecordingReports::CloseReport(ReportKind kind) {
    Note(StrFormat("close %d", Number(kind)));
}

void RecordingReports::RestartReportTimer(ReportKind kind) {
    Note(StrFormat("restart %d", Number(kind)));
}

void RecordingReports::ResetReportFileName(ReportKind kind) {
    Note(StrFormat("reset %d", Number(kind)));
}

std::vector<std::string> RecordingReports::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void RecordingReports::Clear() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

bool RecordingReports::WaitForCount(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_calls.size() >= count; });
}

void RecordingReports::Note(std::string call) {
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    m_arrived.notify_all();
}

} // namespace testkit
