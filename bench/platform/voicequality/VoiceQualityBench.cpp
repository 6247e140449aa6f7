// Packets per second through the voice-quality library: thousands of live streams, fed
// round-robin (as the IP thread sees interleaved calls), from one or several threads.

#include "platform/voicequality/VQmon.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

class Streams {
public:
    explicit Streams(int count) {
        VQmonInitParams params{};
        VQmonSAInitializeEx(1'000'000, 0, &params);
        VQmonEndpointDesc endpoint{};
        VQmonJitterBufferDesc buffer{};
        buffer.mode = VQMON_JB_ADAPTIVE;
        buffer.minDelay = 10;
        buffer.nominalDelay = 60;
        buffer.maxDelay = 240;
        for (int i = 0; i < count; ++i) {
            endpoint.ssrc = static_cast<uint32_t>(i);
            m_handles.push_back(
                VQmonSAVoiceStreamCreateByEndpointDesc(&endpoint, i % 2 ? 0 : 8, &buffer, 0));
        }
    }
    ~Streams() {
        for (uint32_t handle : m_handles) {
            VQmonSAVoiceStreamDestroy(handle);
        }
        VQmonSACleanup();
    }
    const std::vector<uint32_t>& Handles() const { return m_handles; }

private:
    std::vector<uint32_t> m_handles;
};

Streams* g_streams = nullptr;

// Each thread feeds its own share of the streams; one packet in 50 is lost and one in 20
// arrives 15 ms late, so every path of the jitter buffer and loss model is taken.
void FeedStreams(benchmark::State& state) {
    const int streamCount = static_cast<int>(state.range(0));
    if (state.thread_index() == 0) {
        g_streams = new Streams(streamCount);
    }
    // Every thread enters the loop together, after thread 0 made the streams.
    uint32_t arrival = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    int64_t packets = 0;
    for (auto _ : state) {
        const auto& handles = g_streams->Handles();
        const size_t threads = static_cast<size_t>(state.threads());
        for (size_t i = static_cast<size_t>(state.thread_index()); i < handles.size();
             i += threads) {
            if (sequence % 50 == 7) {
                continue;
            }
            const uint32_t late = sequence % 20 == 3 ? 15'000 : 0;
            benchmark::DoNotOptimize(
                VQmonSAVoiceStreamPacketRcv(handles[i], arrival + late, sequence, timestamp, 2, 0));
            ++packets;
        }
        arrival += 20'000;
        ++sequence;
        timestamp += 160;
        if (sequence % 1500 == 0) {
            for (size_t i = static_cast<size_t>(state.thread_index()); i < handles.size();
                 i += threads) {
                VQmonSAVoiceStreamUpdateMetrics(handles[i], nullptr);
            }
        }
    }
    state.SetItemsProcessed(packets);
    state.counters["packets_per_second"] =
        benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
    if (state.thread_index() == 0) {
        delete g_streams;
        g_streams = nullptr;
    }
}

} // namespace

BENCHMARK(FeedStreams)->Arg(1000)->Arg(5000)->Threads(1)->UseRealTime();
BENCHMARK(FeedStreams)->Arg(5000)->Threads(4)->UseRealTime();
