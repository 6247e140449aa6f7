// The flow list's cost per datagram: finding a known flow among many (calls in progress), and a
// scan of distinct 5-tuples that makes a new flow for every datagram.
#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/PacketParameters.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Flows of a many-call capture: one address pair, a port pair per stream.
FlowKey StreamKey(uint32_t index) {
    return FlowKey{0x7F000001, 0x7F000001, static_cast<uint16_t>(26060 + 2 * (index % 20000)),
                   static_cast<uint16_t>(36060 + 2 * (index / 20000)), 17};
}

void BM_FindKnownFlow(benchmark::State& state) {
    CAPOList flows;
    const auto count = static_cast<uint32_t>(state.range(0));
    for (uint32_t i = 0; i < count; ++i) {
        auto flow = std::make_shared<CAPO>(StreamKey(i), &DefaultPacketParameters);
        flows.Add(flow);
        flows.Dispose(flow, false, 1);
    }
    uint32_t next = 0;
    for (auto _ : state) {
        std::shared_ptr<CAPO> flow = flows.Find(StreamKey(next));
        benchmark::DoNotOptimize(flow.get());
        flows.Dispose(flow, false, 1);
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindKnownFlow)->Arg(1000)->Arg(10000)->Arg(100000);

// Every datagram a new flow that the layer does not keep: looked up, made, and let go.
void BM_ScanOfNewFlows(benchmark::State& state) {
    CAPOList flows;
    uint32_t next = 0;
    for (auto _ : state) {
        const FlowKey key{0x0A000001, 0x0A000000 + (next & 0xFFFF), 40000,
                          static_cast<uint16_t>(1 + (next >> 16)), 6};
        std::shared_ptr<CAPO> flow = flows.Find(key);
        const bool created = !flow;
        if (created)
            flow = std::make_shared<CAPO>(key, &DefaultPacketParameters);
        flows.Dispose(flow, created, 0);
        ++next;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanOfNewFlows);

} // namespace
