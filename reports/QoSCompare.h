#pragma once

#include "reports/QoSCompareReportRow.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CCallSummary;
class CReportManager;

// Sets each call this probe finishes beside the same call as another probe measured it: holds
// the other probe's call summaries, and when a local call finishes with a counterpart among them
// queues one QoS Compare Summary row of the pair (side 1 this probe, side 2 the other) and lets
// the counterpart go. A call is found by its Call-ID, an H.323 call by its conference id; two
// held summaries of one call are taken oldest first. At most `maxSummaries` are held: the
// oldest is let go to make room, and counted.
//
// Threads: summaries arrive on the thread that reads them, finished calls on the thread that
// completes them; the held summaries and the counts are guarded by one lock.
class CQoSCompare {
public:
    static constexpr size_t kDefaultMaxSummaries = 10000;

    struct Counts {
        int64_t held = 0;               // summaries waiting for their call now
        int64_t rows = 0;               // pairs queued as rows
        int64_t withoutCounterpart = 0; // finished calls no summary matched
        int64_t letGo = 0;              // summaries let go, unmatched, to make room
        int64_t withoutKey = 0;         // summaries refused for want of a Call-ID
    };

    // `localName` names this probe's side where its summary names none (`reportedBy` is empty
    // for the calls this probe measures). The rows go to `reports`' QoS Compare Summary.
    CQoSCompare(std::string localName, CReportManager& reports,
                size_t maxSummaries = kDefaultMaxSummaries);

    // Holds a call as the other probe measured it, named by its `reportedBy`; false, and
    // nothing held, for a summary without a Call-ID.
    bool AddPeerSummary(const CCallSummary& summary);
    // A call of this probe finished: true when its counterpart was found and the row queued.
    bool CompareFinishedCall(const CCallSummary& local);

    Counts GetCounts() const;

private:
    // A held call: the figures of its side of a row, and what finds it.
    struct HeldCall {
        CQoSCompareReportRow::SideFigures figures;
        std::string key;
    };
    using Held = std::list<HeldCall>; // oldest first

    void LetGo(Held::iterator call);

    const std::string m_localName;
    CReportManager& m_reports;
    const size_t m_maxSummaries;

    mutable std::mutex m_lock;
    Held m_held;                                                          // guarded by m_lock
    std::unordered_map<std::string, std::vector<Held::iterator>> m_byKey; // guarded by m_lock
    Counts m_counts;                                                      // guarded by m_lock
};

// The comparison finished calls are handed to; none unless one was set.
void SetQoSCompare(std::shared_ptr<CQoSCompare> compare);
std::shared_ptr<CQoSCompare> GetQoSCompare();
