#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

// What the peer fabric did for the process's runs, as the stop of a quiet run logs it: the
// NOTIFY requests that went out, the calls they reported, and the call summaries posted to and
// received from other peers. Any thread may count.
struct PeeringTotalsRecord {
    std::atomic<int64_t> notifysSent{0};
    std::atomic<int64_t> callsReported{0};
    std::atomic<int64_t> callSummariesPosted{0};
    std::atomic<int64_t> callSummariesReceived{0};
    std::atomic<int64_t> optionsSent{0};
};
PeeringTotalsRecord& PeeringTotals();

// Counts one peer message that leaves: a NOTIFY, and among them those that carry a call or
// watch summary (each reports one call).
void CountOutgoingPeerMessage(const std::string_view& text);
