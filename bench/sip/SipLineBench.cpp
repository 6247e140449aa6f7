// How fast the header-line classes read typical lines of an INVITE and its responses.

#include "sip/SipHeaderTable.h"
#include "sip/SipMessageLine.h"
#include "sip/StartLines.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kInvite = {
    "Via: SIP/2.0/UDP 10.0.2.20:5061;rport;branch=z9hG4bK-1966-1-0",
    "From: sipp <sip:sipp@10.0.2.20:5061>;tag=1966SIPpTag001",
    "To: sut <sip:service@10.0.2.15:5060>",
    "Call-ID: 1-1966@10.0.2.20",
    "CSeq: 1 INVITE",
    "Contact: sip:sipp@10.0.2.20:5061",
    "Max-Forwards: 70",
    "Subject: Performance Test",
    "Content-Type: application/sdp",
    "Content-Length: 129",
    "Allow: INVITE, ACK, BYE, CANCEL, OPTIONS, MESSAGE, INFO, UPDATE, REGISTER, REFER, NOTIFY",
    "Record-Route: <sip:10.0.2.15;lr;ftag=1966SIPpTag001>",
    "User-Agent: FreeSWITCH-mod_sofia/1.10.7-release~64bit",
    "Authorization: Digest username=\"1001\", realm=\"user\", nonce=\"113e25a8\", "
    "uri=\"sip:172.168.0.228;transport=tcp\", response=\"a4c93aef72747c3ee8b7b801d07b995a\", "
    "algorithm=MD5",
};

void BM_HeaderLines(benchmark::State& state) {
    std::size_t bytes = 0;
    for (const std::string& text : kInvite)
        bytes += text.size();
    for (auto _ : state) {
        for (const std::string& text : kInvite) {
            const SipHeaderEntry* entry = FindSipHeader(text);
            auto line = entry->create(text);
            benchmark::DoNotOptimize(line->ParseLine());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kInvite.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_HeaderLines);

// Finding a line's header entry: the table's hash probe, and beside it a walk through the table
// comparing each name (the way a name was found before), over the same lines.
void BM_FindHeader(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& text : kInvite)
            benchmark::DoNotOptimize(FindSipHeader(text));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kInvite.size()));
}
BENCHMARK(BM_FindHeader);

void BM_FindHeaderByWalk(benchmark::State& state) {
    const auto table = GetSipHeaderTable();
    for (auto _ : state) {
        for (const std::string& text : kInvite) {
            const SipHeaderEntry* found = nullptr;
            for (const SipHeaderEntry& entry : table) {
                if (IsSipHeader(text, entry.longName, entry.compactName)) {
                    found = &entry;
                    break;
                }
            }
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kInvite.size()));
}
BENCHMARK(BM_FindHeaderByWalk);

void BM_RequestLine(benchmark::State& state) {
    for (auto _ : state) {
        CRequestHeaderLine line;
        benchmark::DoNotOptimize(line.ParseLine("INVITE sip:service@10.0.2.15:5060 SIP/2.0"));
    }
}
BENCHMARK(BM_RequestLine);

} // namespace
