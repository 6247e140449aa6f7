// A live run on the loopback adapter: capture thread, merge, IP thread, stop; and its recording.
#include "capture/NetworkStatistics.h"
#include "capture/PacketAnalyzer.h"
#include "core/Configuration.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/FreePortRange.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/RecordingPrompter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The port the tests send to and capture, this process's own while it runs.
int Port() {
    static const testkit::FreePortRange port(1);
    return port.First();
}

void SendUdp(int count) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char payload[] = "vantora loopback";
    for (int i = 0; i < count; ++i)
        sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
}

class LiveRunTest : public ::testing::Test {
protected:
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_TRACE};
    testkit::TempDir dir;
    CVantoraDoc doc;

    void SetUp() override {
        if (!testkit::CanCaptureLoopback())
            GTEST_SKIP() << "no capture permission on lo";
        // Options, recordings and saves stay in the test's folder.
        Configuration.Load(std::string(), 1, dir.Path().string());
        Configuration.ClearNetworkAdapters();
        Configuration.AddNetworkAdapter("lo");
        ASSERT_GT(Port(), 0);
        Configuration.SetPacketFilter("udp port " + std::to_string(Port()));
        CaptureMode = CAPTURE_MODE_ANALYZE;
    }
    void TearDown() override { doc.StopAnalyzer(true); }

    bool WaitForUdp(int64_t count) {
        for (int i = 0; i < 500 && NetPackets(NetRow::UDP) < count; ++i)
            std::this_thread::sleep_for(10ms);
        return NetPackets(NetRow::UDP) >= count;
    }
};

TEST_F(LiveRunTest, CapturesLoopbackTrafficAndStopsEveryThread) {
    ASSERT_EQ(doc.StartAnalyzer(), 1);
    EXPECT_TRUE(doc.IsRunning());
    EXPECT_EQ(doc.StartAnalyzer(), 0); // already running
    SendUdp(5);
    EXPECT_TRUE(WaitForUdp(5));
    EXPECT_TRUE(doc.StopAnalyzer(false));
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(log.Count("StopAnalyzer: Stopping 1 Capture Thread(s)..."), 1);
    EXPECT_EQ(log.Count("VantoraDoc: Shutdown capture thread (1 of 1)."), 1);
    EXPECT_EQ(log.Count("Stopping Analyzer... Active Time: 00:00:0"), 1);
    EXPECT_EQ(log.Count("StopAnalyzer: Done.  Error = FALSE"), 1);
}

// The selection is the user's: an adapter missing now (unplugged, misspelt) stays selected, and
// the failed start names it.
TEST_F(LiveRunTest, MissingAdaptersStaySelectedAndTheStartFails) {
    Configuration.ClearNetworkAdapters();
    Configuration.AddNetworkAdapter("no-such-adapter0");
    EXPECT_EQ(doc.StartAnalyzer(), 0);
    EXPECT_EQ(Configuration.GetNetworkAdapters(), "no-such-adapter0");
    ASSERT_FALSE(prompter->Requests().empty());
    EXPECT_EQ(prompter->Requests().back().caption, "Adapter Conflict");
    EXPECT_EQ(log.Count("The Network Adapter \"no-such-adapter0\" does not exist on this system"),
              1);
    EXPECT_EQ(doc.GetAdapterProblem(),
              "the Network Adapter \"no-such-adapter0\" does not exist on this system");
}

TEST_F(LiveRunTest, InvalidFilterInQuietModeFailsWithItsLine) {
    Configuration.SetPacketFilter("udp port not-a-port");
    UserPrompt::SetQuiet(true);
    EXPECT_EQ(doc.StartAnalyzer(), 0);
    UserPrompt::SetQuiet(false);
    EXPECT_EQ(log.Count("The current adapter filter is invalid. This problem must be corrected "
                        "before running the analyzer."),
              1);
}

TEST_F(LiveRunTest, ReplayDuringALiveRunStopsTheLiveRunFirst) {
    ASSERT_EQ(doc.StartAnalyzer(), 1);
    Configuration.SetStopAnalyzerOnImportEOF(false);
    doc.ImportCaptureFile((dir / "missing.pcap").string(), nullptr);
    EXPECT_EQ(log.Count("StopAnalyzer: Stopping 1 Capture Thread(s)..."), 1);
    doc.StopAnalyzer(false);
}

TEST_F(LiveRunTest, RecordingWriterRunsWithTheRunAndDrains) {
    EXPECT_EQ(doc.StopRecording(), 0);
    EXPECT_EQ(log.Count("@ StopRecording: exiting (failure)."), 1);
    CaptureMode = CAPTURE_MODE_ANALYZE_AND_RECORD;
    const auto file = dir / "live.Vora";
    Configuration.SetRecordingFilename(file.string());
    ASSERT_EQ(doc.StartAnalyzer(), 1);
    EXPECT_TRUE(doc.IsRecording());
    EXPECT_EQ(doc.StartRecording(), 0);
    EXPECT_EQ(log.Count("Write Thread Already Started ?"), 1);
    SendUdp(3);
    EXPECT_TRUE(WaitForUdp(3));
    EXPECT_TRUE(doc.StopAnalyzer(false));
    EXPECT_FALSE(doc.IsRecording());
    EXPECT_EQ(log.Count("@ StopRecording: exiting (success)."), 1);
    // The magic and at least the three datagrams, closed and complete on disk.
    const std::string bytes = testkit::ReadFile(file);
    EXPECT_EQ(bytes.rfind("KMVQRTLZXBDPHN010203", 0), 0u);
    EXPECT_GE(bytes.size(), 20u + 3 * (12 + 42));
    CaptureMode = CAPTURE_MODE_ANALYZE;
}

} // namespace
