// Feeds arbitrary packet sequences, G.107 parameters and RTCP XR bodies to the voice-quality
// library: nothing may crash, and every packet of a live stream must be taken.

#include "platform/voicequality/VQmon.h"
#include "tests/kit/FuzzInput.h"

#include <cstdint>
#include <cstdlib>

namespace {

using Input = testkit::FuzzInput;

constexpr int32_t kCodecs[] = {0, 2, 4, 6, 8, 10, 16, 21, 24, 37, 58, 65, 66, 67, 68};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialised = [] {
        VQmonInitParams params{};
        params.maxStreams = 64;
        return VQmonSAInitializeEx(1'000'000, 0, &params) == VQMON_OK;
    }();
    if (!initialised) {
        std::abort();
    }
    Input in(data, size);
    const auto selector = in.Take<uint8_t>();
    VQmonEndpointDesc endpoint{};
    VQmonJitterBufferDesc buffer{};
    buffer.mode = (selector & 1) ? VQMON_JB_FIXED : VQMON_JB_ADAPTIVE;
    buffer.minDelay = in.Take<uint8_t>();
    buffer.nominalDelay = in.Take<uint8_t>();
    buffer.maxDelay = in.Take<uint16_t>();
    const int32_t codec = kCodecs[(selector >> 1) % (sizeof kCodecs / sizeof kCodecs[0])];
    const uint32_t stream = VQmonSAVoiceStreamCreateByEndpointDesc(&endpoint, codec, &buffer, 0);
    if (stream == 0) {
        std::abort();
    }
    while (!in.Empty()) {
        const auto op = in.Take<uint8_t>();
        if (op < 200) {
            const auto arrival = in.Take<uint32_t>();
            const auto sequence = in.Take<uint16_t>();
            const auto timestamp = in.Take<uint32_t>();
            const auto frames = in.Take<uint8_t>();
            if (VQmonSAVoiceStreamPacketRcv(stream, arrival, sequence, timestamp, frames, op) !=
                VQMON_OK) {
                std::abort();
            }
        } else if (op < 220) {
            VQmonStreamMetrics metrics{};
            VQmonPacketMetrics packets{};
            VQmonSAVoiceStreamUpdateMetrics(stream, nullptr);
            VQmonSAVoiceStreamGetPropertiesEx(stream, &metrics, &packets, nullptr, nullptr, nullptr,
                                              nullptr, nullptr);
            if (metrics.listeningR > 100 || metrics.conversationalR > 100) {
                std::abort();
            }
        } else if (op < 240) {
            VQmonG107Options options = in.Take<VQmonG107Options>();
            VQmonG107Params params = in.Take<VQmonG107Params>();
            VQmonSAVoiceStreamSetLocalG107Params(stream, &options, &params);
        } else {
            size_t length = 0;
            const uint8_t* body = in.Rest(length);
            VQmonXRVoIPMetrics out{};
            VQmonUtilRTCPXRReportDecode(stream, static_cast<uint32_t>(length), body, &out);
        }
    }
    VQmonSAVoiceStreamTerminate(stream, 0);
    VQmonStreamMetrics metrics{};
    VQmonSAVoiceStreamGetPropertiesEx(stream, &metrics, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
    VQmonSAVoiceStreamDestroy(stream);
    return 0;
}
