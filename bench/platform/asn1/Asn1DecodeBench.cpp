// Decoding speed of the real H.225.0, RAS and H.245 messages of the shared captures, in turn;
// items per second are messages per second.
#include "platform/asn1/Value.h"
#include "platform/asn1/World.h"
#include "tests/platform/asn1/Fixtures.h"

#include <benchmark/benchmark.h>

namespace {

struct Mix {
    Mix() {
        h225.Init(asn1::ModuleId::H225);
        h245.Init(asn1::ModuleId::H245);
        for (auto& message : asn1test::LoadCaptureMessages())
            if (message.id != "h323:65#1") // a malformed one
                messages.push_back(std::move(message));
    }
    asn1::World& WorldOf(const asn1test::CaptureMessage& m) {
        return m.pdu == "h245" ? h245 : h225;
    }
    static int PduOf(const asn1test::CaptureMessage& m) {
        return m.pdu == "h245" ? 1 : m.pdu == "ras" ? 10 : 8;
    }
    asn1::World h225;
    asn1::World h245;
    std::vector<asn1test::CaptureMessage> messages;
};

void DecodeMix(benchmark::State& state) {
    Mix mix;
    size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const auto& m = mix.messages[i++ % mix.messages.size()];
        asn1::Decoded decoded;
        int result = mix.WorldOf(m).Decode(Mix::PduOf(m), m.bytes.data(), m.bytes.size(), decoded);
        benchmark::DoNotOptimize(result);
        bytes += m.bytes.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(DecodeMix);

void DecodeAndPrintMix(benchmark::State& state) {
    Mix mix;
    size_t i = 0;
    std::string text;
    for (auto _ : state) {
        const auto& m = mix.messages[i++ % mix.messages.size()];
        asn1::World& world = mix.WorldOf(m);
        asn1::Decoded decoded;
        world.Decode(Mix::PduOf(m), m.bytes.data(), m.bytes.size(), decoded);
        text.clear();
        world.OpenTrace(&text);
        world.PrintPdu(Mix::PduOf(m), decoded.Root());
        world.CloseTrace();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(DecodeAndPrintMix);

} // namespace
