// Frames per second of real captures through the IP thread's layers (IPv4, UDP, TCP with its
// reassembly, TPKT, SIP over TCP), each run on a fresh flow list as a new session would.
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/LayerReports.h"
#include "capture/TPKTLayer.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"
#include "tests/capture/PcapFrames.h"
#include "tests/kit/TestPaths.h"

#include <benchmark/benchmark.h>

namespace {

short Keep(CPacket*, CAPO*) {
    return 1;
}

void ReplayCapture(benchmark::State& state, const char* name) {
    const auto frames = testkit::ReadPcapFrames(testkit::SharedTestData(name));
    if (frames.empty()) {
        state.SkipWithError("capture not found");
        return;
    }
    SetQuietReportingOverride(1);
    for (uint8_t type : {3, 5, 9})
        SetUDPAnalyzer(type, &Keep);
    SetTPKTAnalyzer(11, &Keep);
    SetTPKTAnalyzer(13, &Keep);
    for (auto _ : state) {
        CAPOList flows;
        for (const auto& frame : frames) {
            CClock_Time time;
            time.SetTime(frame.microseconds);
            benchmark::DoNotOptimize(AnalyzeIPFrame(frame.bytes.data(),
                                                    static_cast<int>(frame.bytes.size()), time, 0,
                                                    flows, static_cast<int>(frame.wireLength)));
        }
        DataQueue().Flush();
    }
    ResetUDPAnalyzers();
    SetTPKTAnalyzer(11, nullptr);
    SetTPKTAnalyzer(13, nullptr);
    SetQuietReportingOverride(-1);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
    state.SetLabel("items/s = frames per second");
}

void BM_H323CallWithMedia(benchmark::State& state) {
    ReplayCapture(state, "wiki__rtp_example.raw.pcap");
}
BENCHMARK(BM_H323CallWithMedia);

void BM_SipCallOverTcp(benchmark::State& state) {
    ReplayCapture(state, "heplify__sip_ipv4_tcp.pcap");
}
BENCHMARK(BM_SipCallOverTcp);

void BM_SipCallsOverUdp(benchmark::State& state) {
    ReplayCapture(state, "wiki__sip-rtp-g711.pcap");
}
BENCHMARK(BM_SipCallsOverUdp);

} // namespace
