#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>

class CAPO;

// Where a flow stands in its list's half-open connections: the neighbours and the capture time
// (microseconds) of the datagram that listed it. Guarded by the list's lock.
struct HalfOpenLink {
    CAPO* older = nullptr;
    CAPO* newer = nullptr;
    int64_t since = 0;
    bool listed = false;
};

// The TCP flows of a flow list that hold reassembly state but have not yet carried one whole
// message, oldest first: a chain through the flows themselves, so that listing, settling and
// dropping a connection allocate nothing, however many a flood opens. Not thread-safe: the flow
// list's lock guards it, except OldestSince.
class HalfOpenConnections {
public:
    static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

    // Lists the flow as the newest; a listed flow stays where it is.
    void Append(CAPO& flow, int64_t since);
    // Takes the flow out; a flow not listed is left alone.
    void Unlink(CAPO& flow);
    // Takes every flow out.
    void Clear();
    CAPO* Oldest() const { return m_oldest; }
    size_t Size() const { return m_size; }
    // The listing time of the oldest, kNone when none is listed. Any thread, without the lock:
    // the IP thread asks it for every frame, and only a time past the age limit takes the lock.
    int64_t OldestSince() const { return m_oldestSince.load(std::memory_order_relaxed); }

private:
    void PublishOldest();

    CAPO* m_oldest = nullptr;
    CAPO* m_newest = nullptr;
    size_t m_size = 0;
    std::atomic<int64_t> m_oldestSince{kNone};
};
