// Frames per second through the IPv4 and UDP layers: an RTP stream on a kept flow (the common
// case of a call in progress), many such streams interleaved, and untyped datagrams that run
// every detector.
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/Packet.h"
#include "capture/UDPLayer.h"
#include "core/Clock_Time.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Frame(uint16_t sourcePort, uint8_t firstPayloadByte, size_t payload) {
    std::vector<uint8_t> frame = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x08, 0x00};
    const size_t total = 20 + 8 + payload;
    std::vector<uint8_t> ip = {0x45,
                               0,
                               static_cast<uint8_t>(total >> 8),
                               static_cast<uint8_t>(total),
                               0,
                               0,
                               0,
                               0,
                               64,
                               17,
                               0,
                               0,
                               127,
                               0,
                               0,
                               1,
                               127,
                               0,
                               0,
                               2};
    frame.insert(frame.end(), ip.begin(), ip.end());
    const size_t udp = 8 + payload;
    std::vector<uint8_t> header = {
        static_cast<uint8_t>(sourcePort >> 8), static_cast<uint8_t>(sourcePort), 0x75, 0x30,
        static_cast<uint8_t>(udp >> 8),        static_cast<uint8_t>(udp),        0,    0};
    frame.insert(frame.end(), header.begin(), header.end());
    std::vector<uint8_t> body(payload, 0xD5);
    body[0] = firstPayloadByte;
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

short Keep(CPacket*, CAPO*) {
    return 1;
}

void BM_RtpOnKeptFlow(benchmark::State& state) {
    SetUDPAnalyzer(3, &Keep);
    CAPOList flows;
    const auto frame = Frame(20000, 0x80, 172);
    CClock_Time time;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), time, 0, flows));
        // The flow's rows would be taken by the media channel; keep the bench's memory flat.
        if (auto flow = flows.Find("127.0.0.1", 20000, "127.0.0.2", 30000, 17)) {
            flow->ClearPackets();
            flows.Dispose(flow, false, 1);
        }
    }
    ResetUDPAnalyzers();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RtpOnKeptFlow);

// Takes the datagram's rows as a media channel would, and keeps the flow.
short TakeRowsAndKeep(CPacket*, CAPO* flow) {
    flow->ClearPackets();
    return 1;
}

// Many calls' streams at once, their datagrams interleaved: the flows and their slots no longer
// stay in the cache, as in a capture of a thousand calls.
void BM_RtpOnManyKeptFlows(benchmark::State& state) {
    SetUDPAnalyzer(3, &TakeRowsAndKeep);
    CAPOList flows;
    std::vector<std::vector<uint8_t>> frames;
    for (int64_t i = 0; i < state.range(0); ++i)
        frames.push_back(Frame(static_cast<uint16_t>(16384 + 2 * i), 0x80, 172));
    CClock_Time time;
    size_t next = 0;
    for (auto _ : state) {
        const auto& frame = frames[next];
        benchmark::DoNotOptimize(
            AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), time, 0, flows));
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    ResetUDPAnalyzers();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RtpOnManyKeptFlows)->Arg(1000)->Arg(10000);

void BM_UntypedDatagramRunsEveryDetector(benchmark::State& state) {
    CAPOList flows;
    const auto frame = Frame(40000, 0x00, 200);
    CClock_Time time;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), time, 0, flows));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UntypedDatagramRunsEveryDetector);

} // namespace
