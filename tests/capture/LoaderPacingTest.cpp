// The loader's back-pressure: no pause by the clock, memory bounded by the frames that wait for
// the analysis, and no frame of the file dropped however long the analysis keeps it waiting.
#include "capture/Loaders.h"

#include "capture/PacketAnalyzer.h"
#include "core/Queue.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr size_t kMark = 100;
constexpr size_t kFrames = 852; // every frame of the capture is IPv4

class LoaderPacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_StopRequested = false;
        ResetCaptureCounters();
        SetLoaderQueueMark(kMark);
    }
    void TearDown() override {
        g_StopRequested = true;
        if (m_load.valid())
            m_load.wait();
        g_StopRequested = false;
        SetLoaderQueueMark();
    }

    void StartLoad() {
        const std::string path = testkit::SharedTestData("wiki__sip-rtp-g711.pcap").string();
        m_load = std::async(std::launch::async, [this, path] {
            return LoadEtherealFileToQueue(path, m_queue, nullptr);
        });
    }
    // Waits until the loader has filled the queue to the mark (false when it never does).
    bool WaitForMark() {
        for (int i = 0; i < 2000 && m_queue.GetCount() < kMark; ++i)
            std::this_thread::sleep_for(5ms);
        return m_queue.GetCount() >= kMark;
    }
    size_t Drain() {
        size_t drained = 0;
        while (m_queue.RemoveHead())
            ++drained;
        return drained;
    }

    CIPQueue m_queue{"Test Input Queue"};
    std::future<int> m_load;
};

TEST_F(LoaderPacingTest, WaitsAtTheMarkAndGoesOnAsTheAnalysisTakesFrames) {
    ASSERT_EQ(g_IPQueue.GetCount(), 0u);
    StartLoad();
    ASSERT_TRUE(WaitForMark());
    // Nobody takes frames: the loader holds at the mark however long it is left alone.
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(m_queue.GetCount(), kMark + 1);
    EXPECT_EQ(m_load.wait_for(0ms), std::future_status::timeout);

    size_t taken = 0;
    while (m_load.wait_for(1ms) != std::future_status::ready) {
        EXPECT_LE(m_queue.GetCount(), kMark + 1);
        taken += Drain();
    }
    taken += Drain();
    EXPECT_EQ(m_load.get(), LOAD_OK);
    EXPECT_EQ(taken, kFrames);
    EXPECT_EQ(g_CapturedFrames, static_cast<int64_t>(kFrames));
}

TEST_F(LoaderPacingTest, AStopEndsTheWait) {
    StartLoad();
    ASSERT_TRUE(WaitForMark());
    g_StopRequested = true;
    EXPECT_EQ(m_load.get(), LOAD_OK);
    EXPECT_LE(Drain(), kMark + 1);
}

} // namespace
