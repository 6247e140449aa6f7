#include "bench/replay/ReplayComparison.h"

#include "reports/CallSummary.h"
#include "reports/CallSummaryReportFile.h"
#include "reports/QoSCompare.h"
#include "reports/ReportManager.h"
#include "shell/ReplayReport.h"

#include <filesystem>

namespace {

std::string BaseName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

ReplayComparison::~ReplayComparison() {
    if (m_compare)
        SetQoSCompare(nullptr);
}

bool ReplayComparison::Start(const std::string& file, const std::string& capture,
                             std::string& error) {
    auto compare = std::make_shared<CQoSCompare>(BaseName(capture), g_LocalReports);
    const std::string fileName = BaseName(file);
    int64_t read = 0;
    const auto take = [&](CCallSummary& summary) {
        if (summary[CCallSummary::reportedBy].empty())
            summary[CCallSummary::reportedBy] = fileName;
        compare->AddPeerSummary(summary);
        ++read;
    };
    if (!ReadCallSummaryReport(file, take, m_linesSkipped, error))
        return false;
    m_file = file;
    m_callsRead = read;
    m_compare = std::move(compare);
    SetQoSCompare(m_compare);
    if (g_LocalReports.IsReportEnabled(ReportKind::QosCompareSummary)) {
        g_LocalReports.QueueOpenReport(ReportKind::QosCompareSummary);
        m_reportOpened = true;
    }
    return true;
}

void ReplayComparison::Finish() {
    if (m_reportOpened)
        g_LocalReports.QueueCloseReport(ReportKind::QosCompareSummary);
    SetQoSCompare(nullptr);
}

void ReplayComparison::PrintFigures(std::FILE* out) const {
    if (!m_compare)
        return;
    const CQoSCompare::Counts counts = m_compare->GetCounts();
    std::fprintf(out, "Compared with: %s\n", ReplayField(m_file).c_str());
    std::fprintf(out, "Compare calls read: %lld\n", static_cast<long long>(m_callsRead));
    std::fprintf(out, "Compare lines skipped: %lld\n", static_cast<long long>(m_linesSkipped));
    std::fprintf(out, "Compare calls without Call-ID: %lld\n",
                 static_cast<long long>(counts.withoutKey));
    std::fprintf(out, "Compare rows: %lld\n", static_cast<long long>(counts.rows));
    std::fprintf(out, "Compare calls without counterpart: %lld\n",
                 static_cast<long long>(counts.withoutCounterpart));
    std::fprintf(out, "Compare calls let go unmatched: %lld\n",
                 static_cast<long long>(counts.letGo));
    std::fprintf(out, "Compare calls left unmatched: %lld\n", static_cast<long long>(counts.held));
}
