#pragma once

#include "platform/voicequality/VQmon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace testkit {

// Initialises the voice-quality library for one test and cleans it up afterwards.
class VoiceQualityTest : public ::testing::Test {
protected:
    void SetUp() override {
        VQmonInitParams params{};
        params.maxStreams = VQMON_DEFAULT_MAX_STREAMS;
        params.regionCode = 2;
        ASSERT_EQ(VQmonSAInitializeEx(1'000'000, 0, &params), VQMON_OK);
    }
    void TearDown() override { VQmonSACleanup(); }
};

inline VQmonJitterBufferDesc AdaptiveBuffer(uint16_t min = 10, uint16_t nominal = 60,
                                            uint16_t max = 240) {
    VQmonJitterBufferDesc desc{};
    desc.mode = VQMON_JB_ADAPTIVE;
    desc.minDelay = min;
    desc.nominalDelay = nominal;
    desc.maxDelay = max;
    return desc;
}

inline VQmonJitterBufferDesc FixedBuffer(uint16_t nominal = 60, uint16_t maxPackets = 80) {
    VQmonJitterBufferDesc desc{};
    desc.mode = VQMON_JB_FIXED;
    desc.nominalDelay = nominal;
    desc.maxDelay = maxPackets;
    return desc;
}

// A stream as the probe creates it: 10.0.0.1:4000 to 10.0.0.2:5000, the default one-way delay
// of 32 ms as its round trip of 64 ms.
inline uint32_t CreateStream(int32_t codec, const VQmonJitterBufferDesc& buffer = AdaptiveBuffer(),
                             uint16_t roundTripMs = 64) {
    VQmonEndpointDesc endpoint{};
    const uint8_t source[] = {10, 0, 0, 1};
    const uint8_t dest[] = {10, 0, 0, 2};
    std::memcpy(endpoint.sourceAddress, source, 4);
    std::memcpy(endpoint.destAddress, dest, 4);
    endpoint.sourcePort = 4000;
    endpoint.destPort = 5000;
    endpoint.ssrc = 0x11223344;
    const uint32_t handle = VQmonSAVoiceStreamCreateByEndpointDesc(&endpoint, codec, &buffer, 0);
    if (handle == 0) {
        return 0;
    }
    VQmonG107Options options{};
    VQmonG107Params params{};
    if (VQmonSAVoiceStreamGetLocalG107Params(handle, &options, &params) != VQMON_OK) {
        return 0;
    }
    params.roundTripDelay = roundTripMs;
    if (VQmonSAVoiceStreamSetLocalG107Params(handle, &options, &params) != VQMON_OK) {
        return 0;
    }
    return handle;
}

// Feeds packets of a regular stream: one every `intervalMs`, timestamps at 8 kHz.
struct PacketClock {
    uint32_t intervalMs = 20;
    uint32_t arrivalUs = 1000;
    uint16_t sequence = 1000;
    uint32_t timestamp = 160000;

    uint32_t TimestampStep() const { return intervalMs * 8; }
    void Next() {
        arrivalUs += intervalMs * 1000;
        ++sequence;
        timestamp += TimestampStep();
    }
};

struct Scores {
    int listeningR = 0;
    int conversationalR = 0;
    double listeningMos = 0;
    double conversationalMos = 0;
    VQmonStreamMetrics metrics{};
    VQmonPacketMetrics packets{};
};

// Brings the stream's metrics up to date, ends it and reads its scores.
inline Scores Finish(uint32_t handle) {
    Scores s;
    EXPECT_EQ(VQmonSAVoiceStreamTerminate(handle, 0), VQMON_OK);
    EXPECT_EQ(VQmonSAVoiceStreamGetPropertiesEx(handle, &s.metrics, &s.packets, nullptr, nullptr,
                                                nullptr, nullptr, nullptr),
              VQMON_OK);
    s.listeningR = s.metrics.listeningR;
    s.conversationalR = s.metrics.conversationalR;
    s.listeningMos = s.metrics.listeningMos / 256.0;
    s.conversationalMos = s.metrics.conversationalMos / 256.0;
    return s;
}

} // namespace testkit
