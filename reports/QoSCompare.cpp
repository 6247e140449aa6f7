#include "reports/QoSCompare.h"

#include "platform/TextEscaping.h"
#include "reports/CallSummary.h"
#include "reports/ReportManager.h"

namespace {

// What finds the call again on the other probe: its protocol and the identifier that the
// record's `callId` holds (the Call-ID of a SIP call, the conference id of an H.323 call).
// Empty when the call has none. The other probe's record was read from its tab-separated report,
// which holds the identifier as its cell escaper wrote it, so the key is the escaped identifier
// on both sides: a Call-ID with a control byte or a byte that is not UTF-8 finds its call too.
std::string CompareKey(const CCallSummary& summary) {
    const std::string& id = summary[CCallSummary::callId];
    if (id.empty())
        return {};
    return summary[CCallSummary::protocol] + '\n' + EscapeTsvCell(id);
}

std::mutex g_compareLock;
std::shared_ptr<CQoSCompare> g_compare; // guarded by g_compareLock

} // namespace

CQoSCompare::CQoSCompare(std::string localName, CReportManager& reports, size_t maxSummaries)
    : m_localName(std::move(localName)), m_reports(reports),
      m_maxSummaries(maxSummaries == 0 ? 1 : maxSummaries) {}

bool CQoSCompare::AddPeerSummary(const CCallSummary& summary) {
    const std::string key = CompareKey(summary);
    std::lock_guard guard(m_lock);
    if (key.empty()) {
        ++m_counts.withoutKey;
        return false;
    }
    if (m_held.size() >= m_maxSummaries) {
        LetGo(m_held.begin());
        ++m_counts.letGo;
    }
    m_byKey[key].push_back(
        m_held.insert(m_held.end(), {CQoSCompareReportRow::FiguresOf(summary), key}));
    return true;
}

bool CQoSCompare::CompareFinishedCall(const CCallSummary& local) {
    const std::string key = CompareKey(local);
    CQoSCompareReportRow row;
    {
        std::lock_guard guard(m_lock);
        const auto found = key.empty() ? m_byKey.end() : m_byKey.find(key);
        if (found == m_byKey.end()) {
            ++m_counts.withoutCounterpart;
            return false;
        }
        CQoSCompareReportRow::SideFigures side1 = CQoSCompareReportRow::FiguresOf(local);
        std::string& name = side1[CQoSCompareReportRow::kPeerNameFigure];
        if (name.empty())
            name = m_localName;
        const Held::iterator counterpart = found->second.front();
        row.Fill(side1, counterpart->figures);
        LetGo(counterpart);
        ++m_counts.rows;
    }
    m_reports.QueueReportRow(ReportKind::QosCompareSummary,
                             [row](int format) { return row.Line(format); });
    return true;
}

CQoSCompare::Counts CQoSCompare::GetCounts() const {
    std::lock_guard guard(m_lock);
    Counts counts = m_counts;
    counts.held = static_cast<int64_t>(m_held.size());
    return counts;
}

// The calls of one key are held oldest first, so the one let go is the first of its key.
void CQoSCompare::LetGo(Held::iterator call) {
    const auto entry = m_byKey.find(call->key);
    entry->second.erase(entry->second.begin());
    if (entry->second.empty())
        m_byKey.erase(entry);
    m_held.erase(call);
}

void SetQoSCompare(std::shared_ptr<CQoSCompare> compare) {
    std::lock_guard guard(g_compareLock);
    g_compare = std::move(compare);
}

std::shared_ptr<CQoSCompare> GetQoSCompare() {
    std::lock_guard guard(g_compareLock);
    return g_compare;
}
