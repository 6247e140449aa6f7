// What a SIP call costs from its INVITE to the 200 OK of its BYE, without media: the seven
// messages parsed, the call made with its endpoints and media keys, and its end (the roll-up,
// the keys and endpoints let go, the call taken off its list). Every call has its own Call-ID
// and parties, so once "Max Endpoints" is reached each new call also pushes an idle endpoint
// out, as in a busy network. `per_call` is the time of one whole call.
//
// The messages go the way the IP thread sends them, one flow each way.

#include "bench/sip/SipDatagram.h"
#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "capture/LayerReports.h"
#include "core/Configuration.h"
#include "core/InstanceCounters.h"
#include "platform/TimerQueue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCallsPerRun = 1000;

const std::string kCaller = "192.0.2.10";
const std::string kCallee = "192.0.2.20";

struct Message {
    std::string text;
    bool fromCaller;
};

std::string Sdp(const std::string& address, int port) {
    return "v=0\r\no=- 1 1 IN IP4 " + address + "\r\ns=-\r\nc=IN IP4 " + address +
           "\r\nt=0 0\r\nm=audio " + std::to_string(port) +
           " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
}

std::string Headers(const std::string& start, int call, int cseq, const std::string& method,
                    bool answered, const std::string& body) {
    const std::string id = std::to_string(call);
    std::string text = start + "\r\n";
    text += "Via: SIP/2.0/UDP " + kCaller + ":5060;branch=z9hG4bK-" + id + "-" +
            std::to_string(cseq) + "\r\n";
    text += "Max-Forwards: 70\r\n";
    text +=
        "From: \"Caller " + id + "\" <sip:caller" + id + "@" + kCaller + ">;tag=f" + id + "\r\n";
    text += "To: <sip:callee" + id + "@" + kCallee + ">" + (answered ? ";tag=t" + id : "") + "\r\n";
    text += "Call-ID: bench-" + id + "@" + kCaller + "\r\n";
    text += "CSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    text += "Contact: <sip:caller" + id + "@" + kCaller + ":5060>\r\n";
    if (!body.empty())
        text += "Content-Type: application/sdp\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return text;
}

std::vector<Message> CallMessages(int call) {
    const std::string uri = "sip:callee" + std::to_string(call) + "@" + kCallee;
    const int port = 10000 + 2 * (call % 20000);
    return {
        {Headers("INVITE " + uri + " SIP/2.0", call, 1, "INVITE", false, Sdp(kCaller, port)), true},
        {Headers("SIP/2.0 100 Trying", call, 1, "INVITE", false, ""), false},
        {Headers("SIP/2.0 180 Ringing", call, 1, "INVITE", true, ""), false},
        {Headers("SIP/2.0 200 OK", call, 1, "INVITE", true, Sdp(kCallee, port + 40000)), false},
        {Headers("ACK " + uri + " SIP/2.0", call, 1, "ACK", true, ""), true},
        {Headers("BYE " + uri + " SIP/2.0", call, 2, "BYE", true, ""), true},
        {Headers("SIP/2.0 200 OK", call, 2, "BYE", true, ""), false},
    };
}

void Deliver(const Message& message, int64_t microseconds) {
    DeliverSipDatagram(message.text, message.fromCaller ? kCaller : kCallee,
                       message.fromCaller ? kCallee : kCaller, microseconds);
}

void BM_CallSetUpAndEnd(benchmark::State& state) {
    Configuration.SetDefaults();
    Configuration.SetReplayMode(true);
    SetQuietReportingOverride(1);
    ManualClock clock;
    TimerQueue queue{"CallSetupBench", clock};
    CDataConnection::SetTimerQueue(&queue);
    int64_t now = 1'000'000;
    int next = 0;
    const int64_t madeBefore = ReadCounter(InstanceCounter::SipCallsCreated);
    const int64_t endedBefore = ReadCounter(InstanceCounter::EndpointsCreated);
    size_t left = 0;
    for (auto _ : state) {
        // New Call-IDs every run: a dialogue that ended is remembered, and a repeat of it is
        // not a new call.
        state.PauseTiming();
        std::vector<std::vector<Message>> calls;
        for (int call = 0; call < kCallsPerRun; ++call)
            calls.push_back(CallMessages(next++));
        state.ResumeTiming();
        for (const auto& messages : calls) {
            for (const Message& message : messages)
                Deliver(message, now += 1000);
        }
        state.PauseTiming();
        left = SipCallList().GetCount();
        SipCallList().Clear();
        APOList().Clear();
        state.ResumeTiming();
    }
    // Each run should make every one of its calls and give each of its two new parties an endpoint.
    const double runs = static_cast<double>(state.iterations()) * kCallsPerRun;
    state.counters["made_per_call"] =
        static_cast<double>(ReadCounter(InstanceCounter::SipCallsCreated) - madeBefore) / runs;
    state.counters["endpoints_per_call"] =
        static_cast<double>(ReadCounter(InstanceCounter::EndpointsCreated) - endedBefore) / runs;
    state.counters["calls_left"] = static_cast<double>(left);
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerRun,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    queue.Shutdown();
    CDataConnection::SetTimerQueue(nullptr);
    SetQuietReportingOverride(-1);
}
BENCHMARK(BM_CallSetUpAndEnd)->Unit(benchmark::kMillisecond);

} // namespace
