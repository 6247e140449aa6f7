// What a registration refresh costs after many refreshes of the same address of record. Each
// run first drives `range(0)` refreshes untimed, then times 1000 more: the time of refreshes
// 99,001-100,000 should be that of refreshes 1-1000, and the flows the registration holds
// should not grow with the refreshes.
//
// The messages go the way the IP thread sends them: the flow list is asked for the datagram's
// flow, a new flow is made when it has none, and the list disposes of the flow afterwards.

#include "bench/sip/SipDatagram.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCall.h"
#include "capture/LayerReports.h"
#include "core/Configuration.h"
#include "platform/TimerQueue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kTimedRefreshes = 1000;

const std::string kAor = "sip:alice@192.0.2.99";
const std::string kPhone = "192.0.2.10";
const std::string kRegistrar = "192.0.2.99";

std::string RegisterText(int cseq, bool answer) {
    std::string text = answer ? "SIP/2.0 200 OK\r\n" : "REGISTER sip:192.0.2.99 SIP/2.0\r\n";
    text += "Via: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bK" + std::to_string(cseq) + "\r\n";
    text += "Max-Forwards: 70\r\n";
    text += "From: <" + kAor + ">;tag=a1\r\n";
    text += "To: <" + kAor + ">\r\n";
    text += "Call-ID: reg-1\r\n";
    text += "CSeq: " + std::to_string(cseq) + " REGISTER\r\n";
    text += "Expires: 3600\r\n";
    text += "Content-Length: 0\r\n\r\n";
    return text;
}

void Deliver(const std::string& text, const std::string& source, const std::string& dest,
             int64_t microseconds) {
    DeliverSipDatagram(text, source, dest, microseconds);
}

void Refresh(int cseq) {
    const int64_t at = (10 + 5 * static_cast<int64_t>(cseq)) * 1000000;
    Deliver(RegisterText(cseq, false), kPhone, kRegistrar, at);
    Deliver(RegisterText(cseq, true), kRegistrar, kPhone, at + 50000);
}

void BM_RegistrationRefresh(benchmark::State& state) {
    Configuration.SetDefaults();
    Configuration.SetReplayMode(false);
    Configuration.SetMaxRegistrations(100);
    SetQuietReportingOverride(0);
    ManualClock clock;
    TimerQueue queue{"RefreshBench", clock};
    CDataConnection::SetTimerQueue(&queue);
    const int before = static_cast<int>(state.range(0));
    size_t flows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RegistrationTable().RemoveAll();
        APOList().Clear();
        for (int cseq = 1; cseq <= before; ++cseq)
            Refresh(cseq);
        state.ResumeTiming();
        for (int cseq = before + 1; cseq <= before + kTimedRefreshes; ++cseq)
            Refresh(cseq);
        state.PauseTiming();
        if (auto registration = RegistrationTable().Find(kAor))
            flows = registration->GetFlowCount();
        RegistrationTable().RemoveAll();
        APOList().Clear();
        state.ResumeTiming();
    }
    state.counters["flows_held"] = static_cast<double>(flows);
    state.counters["per_refresh"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTimedRefreshes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    queue.Shutdown();
    CDataConnection::SetTimerQueue(nullptr);
    SetQuietReportingOverride(-1);
}
BENCHMARK(BM_RegistrationRefresh)
    ->Arg(0)
    ->Arg(24000)
    ->Arg(99000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
