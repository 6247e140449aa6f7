// How fast the RTP analyzer takes G.711 packets of calls' announced streams: one call, and many
// calls whose packets interleave as the IP thread sees them. Each call's channels are made by
// its first packet, so the figures include what a call costs to start.

#include "calls/AddressList.h"
#include "calls/SipCall.h"
#include "capture/APO.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "core/Configuration.h"
#include "core/TrafficLog.h"
#include "media/AlarmThresholds.h"
#include "media/AudioQOS.h"
#include "media/MediaRollupSink.h"
#include "media/RTPAnalyzer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kStart = 1480171979000000;

// A G.711 u-law datagram of 20 ms.
std::vector<uint8_t> G711(uint16_t sequence, uint32_t timestamp, uint32_t ssrc) {
    std::vector<uint8_t> bytes(12 + 160, 0xFF);
    bytes[0] = 0x80;
    bytes[1] = 0;
    bytes[2] = static_cast<uint8_t>(sequence >> 8);
    bytes[3] = static_cast<uint8_t>(sequence);
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
        bytes[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    return bytes;
}

std::string Address(int call) {
    return "10.1." + std::to_string(call / 250) + "." + std::to_string(call % 250 + 1);
}

// `count` SIP calls, each announcing one audio stream to 10.0.0.2 and owning its flow; with
// `checked`, the audio alarm rows are on, so that the streams' loss, burst, interval and jitter
// samples are checked against their thresholds.
class Calls {
public:
    explicit Calls(int count, bool checked = false) {
        Configuration.SetDefaults();
        g_AlarmThresholds.SetDefaults();
        for (const AlarmRow row : {AlarmRow::AudioPacketLoss, AlarmRow::AudioBurstLoss,
                                   AlarmRow::AudioJitter, AlarmRow::AudioInterval})
            g_AlarmThresholds.SetEnabled(row, checked);
        InstallMediaSupport();
        StartVoiceQuality();
        RtpCounters().Reset();
        TrafficLogBudget().Reset();
        RTPAddressList().ClearUnlocked();
        CPayloadMap payloads;
        payloads.SetAt(0, 0);
        for (int i = 0; i < count; ++i) {
            auto call = std::make_shared<CSipCall>();
            call->AddRTPMediaKey("10.0.0.2", 4000 + 2 * i, MEDIA_DEST_AUDIO, payloads);
            auto flow = std::make_shared<CAPO>(Address(i).c_str(), 5000, "10.0.0.2", 4000 + 2 * i,
                                               17, &m_parameters);
            flow->SetType(FLOW_RTP);
            m_calls.push_back(std::move(call));
            m_flows.push_back(std::move(flow));
        }
    }
    ~Calls() {
        m_flows.clear();
        m_calls.clear();
        RTPAddressList().ClearUnlocked();
        UninstallMediaSupport();
        StopVoiceQuality();
    }
    // One packet to every call's stream, as the capture would interleave them.
    int64_t SendRound(uint16_t sequence) {
        int64_t taken = 0;
        for (size_t i = 0; i < m_flows.size(); ++i) {
            const std::vector<uint8_t> bytes =
                G711(sequence, 160u * sequence, 0x10000000u + static_cast<uint32_t>(i));
            CPacket packet(bytes.data(), bytes.size());
            CClock_Time time;
            time.SetTime(kStart + 20000 * int64_t{sequence} + static_cast<int64_t>(i));
            packet.SetCaptureTime(time);
            ++m_flows[i]->totalDatagrams;
            taken += RTP_Analyzer(&packet, m_flows[i].get()) == 1 ? 1 : 0;
        }
        return taken;
    }

private:
    CPacketParameters m_parameters;
    std::vector<std::shared_ptr<CSipCall>> m_calls;
    std::vector<std::shared_ptr<CAPO>> m_flows;
};

// Packets of streams under way: the first round, which starts the streams, is not timed.
void SendRounds(benchmark::State& state, bool checked) {
    Calls calls(static_cast<int>(state.range(0)), checked);
    uint16_t sequence = 0;
    calls.SendRound(sequence++);
    int64_t taken = 0;
    for (auto _ : state)
        taken += calls.SendRound(sequence++);
    state.SetItemsProcessed(taken);
}

void BM_RtpAnalysis(benchmark::State& state) {
    SendRounds(state, false);
}
BENCHMARK(BM_RtpAnalysis)->Arg(1)->Arg(100)->Arg(1000);

// The same with the audio alarm rows on: samples within the thresholds, as nearly all are.
void BM_RtpAnalysisChecked(benchmark::State& state) {
    SendRounds(state, true);
}
BENCHMARK(BM_RtpAnalysisChecked)->Arg(1000);

// The first packet of each of 100 calls: the stream and its channels start.
void BM_RtpStreamStart(benchmark::State& state) {
    int64_t started = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto calls = std::make_unique<Calls>(100);
        state.ResumeTiming();
        started += calls->SendRound(0);
        state.PauseTiming();
        calls.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(started);
}
BENCHMARK(BM_RtpStreamStart);

} // namespace
