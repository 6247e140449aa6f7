#pragma once

#include "platform/MessageBus.h"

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
};

// Stands where the main view stands in the program: receives what the analyzer posts and keeps
// every call and registration it announced, so that the replay can list them at the end (the
// call lists themselves forget a call once it completes).
//
// Threads: Deliver runs on the posting thread (the IP thread, a connection timer) and only takes
// a short lock; the listings are read after the analyzer has stopped.
class CReplayCollector : public ViewMessageSink {
public:
    void Deliver(ViewMessage message) override;

    // Calls and registrations in a stable order: start time, then identifier, then arrival.
    std::vector<ReplayCallEntry> Calls() const;
    std::vector<ReplayCallEntry> Registrations() const;
    // Every rogue stream the analyzer listed, ordered by addresses and start.
    std::vector<std::shared_ptr<CRTP_Media_Channel>> RogueStreams() const;
    // How many messages with this number arrived.
    uint64_t Count(unsigned id) const;

private:
    std::vector<ReplayCallEntry> Sorted(bool registrations) const;

    mutable std::mutex m_lock;
    std::unordered_map<const CVoIPCall*, size_t> m_index;      // guarded by m_lock
    std::vector<ReplayCallEntry> m_entries;                    // guarded by m_lock
    std::unordered_map<unsigned, uint64_t> m_counts;           // guarded by m_lock
    std::vector<std::shared_ptr<CRTP_Media_Channel>> m_rogues; // guarded by m_lock
};
