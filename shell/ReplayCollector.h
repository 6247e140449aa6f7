#pragma once

#include "platform/MessageBus.h"
#include "shell/ReplayRecordStore.h"
#include "shell/ReplaySummaryFile.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CRTP_Media_Channel;
class CVoIPCall;

// What the replay learnt of one call or registration from the analyzer's messages.
struct ReplayCallEntry {
    std::shared_ptr<CVoIPCall> call;
    bool registration = false;
    uint64_t arrival = 0; // the order in which the analyzer first announced it
    // Every media key the call held at any of its messages: a finished call gives its keys back,
    // so the keys of a call that ended during the replay are known only from these snapshots.
    std::set<std::string> rtpKeys;
    std::set<std::string> rtcpKeys;
    // The call's count of key entries when its keys were read last (GetMediaKeyEntries); until
    // it changes, the keys add nothing to the sets.
    bool keysRead = false;
    uint32_t keyEntries = 0;
};

// Stands where the main view stands in the program: receives what the analyzer posts and keeps
// every call and registration it announced, so that the replay can list them at the end (the
// call lists themselves forget a call once it completes). Once the analyzer has let a call go
// (the collector holds its last reference, so nothing can change it any more), the collector
// keeps only the call's summary lines, in a temporary file: a long replay does not keep every
// call it saw, nor their lines, in memory.
//
// Threads: Deliver runs on the posting thread (the IP thread, a connection timer) and only takes
// a short lock; SweepLetGo runs on a thread of the replay's own, as the view's thread lets calls
// go in the program; the listings are read after the analyzer has stopped.
class CReplayCollector : public ViewMessageSink {
public:
    CReplayCollector();
    ~CReplayCollector() override;

    void Deliver(ViewMessage message) override;

    // Calls and registrations still held, in a stable order: start time, then identifier, then
    // arrival.
    std::vector<ReplayCallEntry> Calls() const;
    std::vector<ReplayCallEntry> Registrations() const;
    // Every call (or registration) announced, let go or held, as summaries in the lists' order;
    // the lists read the summary file, which lives as long as the collector.
    ReplaySummaryList CallSummaries() const;
    ReplaySummaryList RegistrationSummaries() const;
    // False when a summary could not be written: the lists then lack it.
    bool SummariesWhole() const;
    // Summarizes the calls the analyzer has let go and drops them. Returns how many it dropped.
    size_t SweepLetGo();
    // The same for the calls that said they were over since (those the analyzer still holds
    // are looked at again next time, a few dozen times at most): a few lookups where
    // SweepLetGo visits every call held, so that it can run often and an ended call's memory
    // goes about when the program's view would let it go, not a sweep later.
    size_t SweepEnded();
    // Every rogue stream the analyzer listed, ordered by addresses and start.
    std::vector<std::shared_ptr<CRTP_Media_Channel>> RogueStreams() const;
    // How many messages with this number arrived.
    uint64_t Count(unsigned id) const;
    // Keeps the detail texts of every call's and registration's signalling rows in their
    // summaries (set before the run; the texts are held until the end).
    void KeepDetailTexts() { m_detailTexts = true; }

private:
    std::vector<ReplayCallEntry> Sorted(bool registrations) const;
    size_t Summarize(std::vector<ReplayCallEntry> letGo);
    ReplaySummaryList Summaries(bool registrations) const;

    bool m_detailTexts = false;
    mutable std::mutex m_lock;
    // The held calls by address; an entry is dropped from both when its call is summarized.
    std::unordered_map<const CVoIPCall*, ReplayCallEntry> m_entries; // guarded by m_lock
    uint64_t m_arrivals = 0;                                         // guarded by m_lock
    std::unique_ptr<CReplaySummaryFile> m_summaryFile;               // guarded by m_lock
    CReplayRecordStore m_summaries;                                  // guarded by m_lock
    std::unordered_map<unsigned, uint64_t> m_counts;                 // guarded by m_lock
    std::vector<std::shared_ptr<CRTP_Media_Channel>> m_rogues;       // guarded by m_lock
    // The calls that said they were over, some maybe still held elsewhere, with how many
    // times SweepEnded found them so; guarded by m_lock.
    struct EndedCall {
        const CVoIPCall* call = nullptr;
        unsigned looks = 0;
    };
    std::vector<EndedCall> m_ended;
};
