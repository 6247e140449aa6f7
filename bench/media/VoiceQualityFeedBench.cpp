// How fast a stream's voice-quality wrapper takes packets and answers for its figures: the
// per-packet feed the RTP analyzer makes for every audio packet, and the look a report or the
// end of a call takes.

#include "core/Configuration.h"
#include "media/AlarmThresholds.h"
#include "media/AudioQOS.h"
#include "media/RTP_Media_Channel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kStart = 1480171979000000;
constexpr int kG711Ulaw = 0;

class Streams {
public:
    explicit Streams(int count) {
        Configuration.SetDefaults();
        g_AlarmThresholds.SetDefaults();
        StartVoiceQuality();
        m_first.SetTime(kStart);
        for (int i = 0; i < count; ++i) {
            auto channel = std::make_unique<CRTP_Audio_Media_Channel>();
            channel->voiceQuality.CreateStream("10.0.0.1", 5000 + 2 * i, "10.0.0.2", 4000,
                                               0x10000000u + static_cast<uint32_t>(i), 0, kG711Ulaw,
                                               0);
            m_channels.push_back(std::move(channel));
        }
    }
    ~Streams() {
        m_channels.clear();
        StopVoiceQuality();
    }
    // One packet to every stream; one in 50 is lost and one in 20 arrives 15 ms late.
    int64_t FeedRound(uint16_t sequence) {
        int64_t taken = 0;
        if (sequence % 50 == 7)
            return 0;
        const int64_t late = sequence % 20 == 3 ? 15000 : 0;
        CClock_Time arrival;
        arrival.SetTime(kStart + 20000 * int64_t{sequence} + late);
        const uint32_t offset = CAudioQOS::ArrivalOffset(arrival, m_first);
        for (auto& channel : m_channels)
            taken += channel->voiceQuality.AudioPacketReceived(channel.get(), offset, sequence,
                                                               160u * sequence, 2, arrival, 0);
        return taken;
    }
    void Look() {
        VQmonStreamMetrics metrics{};
        for (auto& channel : m_channels)
            benchmark::DoNotOptimize(channel->voiceQuality.PeekQOSInfo(metrics));
    }

private:
    CClock_Time m_first;
    std::vector<std::unique_ptr<CRTP_Audio_Media_Channel>> m_channels;
};

void BM_VoiceQualityFeed(benchmark::State& state) {
    Streams streams(static_cast<int>(state.range(0)));
    uint16_t sequence = 0;
    int64_t taken = 0;
    for (auto _ : state)
        taken += streams.FeedRound(sequence++);
    state.SetItemsProcessed(taken);
}
BENCHMARK(BM_VoiceQualityFeed)->Arg(1)->Arg(1000);

// The figures of every stream brought up to date after 5 s of packets, as a listing reads them.
void BM_VoiceQualityLook(benchmark::State& state) {
    Streams streams(static_cast<int>(state.range(0)));
    for (uint16_t sequence = 0; sequence < 250; ++sequence)
        streams.FeedRound(sequence);
    for (auto _ : state)
        streams.Look();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VoiceQualityLook)->Arg(1000);

} // namespace
