#pragma once

#include <atomic>
#include <cstdint>

// Process-wide H.323 traffic figures and the faults the analyzers met, zeroed with the other
// statistics. Any thread may read them; the IP thread raises them.
struct H323AnalyzerStatistics {
    std::atomic<int64_t> h225Packets{0}; // Q.931 messages of call signalling
    std::atomic<int64_t> h225Bytes{0};
    std::atomic<int64_t> h245Packets{0}; // H.245 messages, own connection or tunnelled
    std::atomic<int64_t> h245Bytes{0};
    std::atomic<int64_t> rasPackets{0};
    std::atomic<int64_t> rasBytes{0};
    // Faults: protocol faults reported on a message (malformed headers, elements and values),
    // messages whose ASN.1 did not decode, calls started from a message other than their first
    // (replay only), and new calls refused by the limits or the call filter.
    std::atomic<int64_t> protocolFaults{0};
    std::atomic<int64_t> decodeErrors{0};
    std::atomic<int64_t> missedCalls{0};
    std::atomic<int64_t> refusedByLimit{0};
    std::atomic<int64_t> refusedByFilter{0};

    void Reset();
};

H323AnalyzerStatistics& H323Statistics();

inline void Bump(std::atomic<int64_t>& counter, int64_t by = 1) {
    counter.fetch_add(by, std::memory_order_relaxed);
}
