// How fast whole SIP messages are parsed (level 3, as the analyzer parses them) and cut out of
// a TCP stream.

#include "sip/Aggregate.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kInvite = "INVITE sip:service@10.0.2.15:5060 SIP/2.0\r\n"
                            "Via: SIP/2.0/UDP 10.0.2.20:5061;rport;branch=z9hG4bK-1966-1-0\r\n"
                            "From: sipp <sip:sipp@10.0.2.20:5061>;tag=1966SIPpTag001\r\n"
                            "To: sut <sip:service@10.0.2.15:5060>\r\n"
                            "Call-ID: 1-1966@10.0.2.20\r\n"
                            "CSeq: 1 INVITE\r\n"
                            "Contact: sip:sipp@10.0.2.20:5061\r\n"
                            "Max-Forwards: 70\r\n"
                            "Subject: Performance Test\r\n"
                            "Content-Type: application/sdp\r\n"
                            "Content-Length: 129\r\n"
                            "\r\n"
                            "v=0\r\n"
                            "o=user1 53655765 2353687637 IN IP4 10.0.2.20\r\n"
                            "s=-\r\n"
                            "c=IN IP4 10.0.2.20\r\n"
                            "t=0 0\r\n"
                            "m=audio 6000 RTP/AVP 0\r\n"
                            "a=rtpmap:0 PCMU/8000\r\n";

void BM_ParseInvite(benchmark::State& state) {
    for (auto _ : state) {
        CSipMessageParser parser;
        auto message = parser.ParseBuffer(kInvite, 3);
        benchmark::DoNotOptimize(message->GetCallID().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kInvite.size()));
}
BENCHMARK(BM_ParseInvite);

void BM_AggregateStream(benchmark::State& state) {
    // Ten messages arriving in segments of 536 bytes.
    std::string stream;
    for (int i = 0; i < 10; ++i)
        stream += kInvite;
    CAggregate aggregate;
    std::string message;
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += 536) {
            aggregate.Append(std::string_view(stream).substr(at, 536));
            while (aggregate.GetNextMessage(message) != 0)
                benchmark::DoNotOptimize(message.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_AggregateStream);

} // namespace
