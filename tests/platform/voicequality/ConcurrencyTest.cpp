#include "VoiceTestKit.h"
#include "platform/voicequality/VQmon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class VoiceQualityThreads : public testkit::VoiceQualityTest {};

// Threads create, feed, query and destroy their own streams while others query and close
// streams they do not own, as the IP, view and timer threads do.
TEST_F(VoiceQualityThreads, ManyStreamsFromSeveralThreads) {
    constexpr int kThreads = 4;
    constexpr int kStreamsPerThread = 500;
    constexpr int kPackets = 60;
    std::vector<std::atomic<uint32_t>> shared(kThreads * kStreamsPerThread);
    std::atomic<int> failures{0};
    std::atomic<bool> feeding{true};

    std::vector<std::thread> feeders;
    for (int t = 0; t < kThreads; ++t) {
        feeders.emplace_back([&, t] {
            std::vector<uint32_t> mine;
            for (int s = 0; s < kStreamsPerThread; ++s) {
                const uint32_t handle = testkit::CreateStream(t % 2 == 0 ? 0 : 8);
                if (handle == 0) {
                    ++failures;
                    continue;
                }
                mine.push_back(handle);
                shared[t * kStreamsPerThread + s] = handle;
            }
            testkit::PacketClock clock;
            for (int p = 0; p < kPackets; ++p) {
                for (uint32_t handle : mine) {
                    if (VQmonSAVoiceStreamPacketRcv(handle, clock.arrivalUs, clock.sequence,
                                                    clock.timestamp, 2, 0) != VQMON_OK) {
                        ++failures;
                    }
                }
                clock.Next();
            }
            for (uint32_t handle : mine) {
                VQmonStreamMetrics metrics{};
                if (VQmonSAVoiceStreamTerminate(handle, 0) != VQMON_OK ||
                    VQmonSAVoiceStreamGetPropertiesEx(handle, &metrics, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr) != VQMON_OK ||
                    metrics.receivedPackets != kPackets || metrics.listeningR < 82) {
                    ++failures;
                }
            }
            for (uint32_t handle : mine) {
                if (VQmonSAVoiceStreamDestroy(handle) != VQMON_OK) {
                    ++failures;
                }
            }
        });
    }
    std::thread reader([&] {
        while (feeding) {
            for (auto& slot : shared) {
                const uint32_t handle = slot.load();
                if (handle == 0) {
                    continue;
                }
                // The stream may be gone by now; any answer but a crash is fine.
                VQmonSAVoiceStreamUpdateMetrics(handle, nullptr);
                VQmonStreamMetrics metrics{};
                VQmonSAVoiceStreamGetPropertiesEx(handle, &metrics, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
            }
        }
    });
    for (auto& thread : feeders) {
        thread.join();
    }
    feeding = false;
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(VQmonSAVoiceStreamCount(), 0u);
}

} // namespace
