#include "capture/IPThread.h"

#include "capture/APO.h"
#include "capture/APOList.h"
#include "capture/IPLayer.h"
#include "capture/LayerReports.h"
#include "capture/NetworkStatistics.h"
#include "capture/Packet.h"
#include "capture/QueueManager.h"
#include "capture/UDPLayer.h"
#include "core/Configuration.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "platform/MessageBus.h"
#include "platform/Thread.h"
#include "tests/capture/FrameBuilder.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include "sip/SipStreamLayer.h"
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testkit::Bytes;
using testkit::EthernetFrame;
using testkit::Ipv4Datagram;
using testkit::TcpSegment;
using testkit::ToBytes;
using testkit::UdpDatagram;

std::mutex g_lock;
std::vector<std::string> g_sip; // guarded by g_lock
int g_rtp = 0;                  // guarded by g_lock

short RecordSip(CPacket* packet, CAPO*) {
    std::lock_guard lock(g_lock);
    g_sip.emplace_back(reinterpret_cast<const char*>(packet->GetData()),
                       static_cast<size_t>(packet->GetLength()));
    return 0;
}
short CountRtp(CPacket*, CAPO*) {
    std::lock_guard lock(g_lock);
    ++g_rtp;
    return 1;
}

class RefreshCounter : public ViewMessageSink {
public:
    void Deliver(ViewMessage message) override {
        if (message.id == UM_REFRESH_VIEW && message.target == MessageTarget::MainFrame)
            ++refreshes;
    }
    std::atomic<int> refreshes{0};
};

std::unique_ptr<CQueued_Object> Frame(const Bytes& bytes, int64_t time) {
    CClock_Time stamp;
    stamp.SetTime(time);
    return std::make_unique<CQueued_Object>(bytes, stamp, 1);
}

// Waits (at most a generous time) until the IP thread has taken `count` frames.
bool WaitForProcessed(int64_t count) {
    for (int i = 0; i < 2000 && NetPackets(NetRow::Processed) < count; ++i)
        std::this_thread::sleep_for(5ms);
    return NetPackets(NetRow::Processed) >= count;
}

class IPThreadTest : public ::testing::Test {
protected:
    CIPQueue ipQueue{"IP Queue"};
    CAPOList flows;
    Thread thread;

    void SetUp() override {
        SetQuietReportingOverride(0);
        g_FirstPacketTime = 0;
        g_LastPacketTime = 0;
        g_sip.clear();
        g_rtp = 0;
        SetUDPAnalyzer(FLOW_SIP, &RecordSip);
        InstallSipStreamLayer();
        SetUDPAnalyzer(FLOW_RTP, &CountRtp);
    }
    void TearDown() override {
        thread.Stop();
        ResetUDPAnalyzers();
        SetQuietReportingOverride(-1);
        Configuration.SetReplayMode(false);
        MessageBus::SetSink(nullptr);
    }
    void StartThread() {
        ASSERT_TRUE(
            thread.Start("IPThread", ThreadPriority::AboveNormal, [this](ThreadControl& control) {
                return IPThread(&control, ipQueue, flows);
            }));
    }
};

TEST_F(IPThreadTest, NoControlRecord) {
    EXPECT_EQ(IPThread(nullptr, ipQueue, flows), kIPThreadNoControl);
}

TEST_F(IPThreadTest, RunsFramesAndStopsInOrder) {
    StartThread();
    const Bytes rtp = EthernetFrame(Ipv4Datagram(
        17, {10, 0, 0, 1}, {10, 0, 0, 2}, UdpDatagram(20000, 30000, testkit::RtpPacket(0, 7))));
    ipQueue.Put(Frame(Bytes(19, 0), 5000000)); // too short: no session time
    ipQueue.Put(Frame(rtp, 6000000));
    ipQueue.Put(Frame(rtp, 7000000));
    ASSERT_TRUE(WaitForProcessed(2));
    EXPECT_TRUE(thread.Stop());
    EXPECT_EQ(thread.ExitCode(), 0);
    EXPECT_EQ(g_FirstPacketTime.load(), 6000000);
    EXPECT_EQ(g_LastPacketTime.load(), 7000000);
    EXPECT_EQ(g_rtp, 2);
    EXPECT_EQ(flows.GetCount(), 1u);
}

// The flow hint only says which slot to fetch ahead: a frame whose hint is wrong, or that has
// none, finds its flow all the same.
TEST_F(IPThreadTest, AWrongFlowHintChangesNothing) {
    StartThread();
    const Bytes rtp = EthernetFrame(Ipv4Datagram(
        17, {10, 0, 0, 1}, {10, 0, 0, 2}, UdpDatagram(20000, 30000, testkit::RtpPacket(0, 7))));
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<CQueued_Object> frame = Frame(rtp, 6000000 + i);
        if (i % 3 != 2)
            frame->SetFlowHint(0x5A5A5A5Au * static_cast<uint32_t>(i + 1));
        ipQueue.Put(std::move(frame));
    }
    ASSERT_TRUE(WaitForProcessed(6));
    EXPECT_TRUE(thread.Stop());
    EXPECT_EQ(g_rtp, 6);
    EXPECT_EQ(flows.GetCount(), 1u);
    EXPECT_TRUE(flows.Find("10.0.0.1", 20000, "10.0.0.2", 30000, 17));
}

TEST_F(IPThreadTest, EndsByItselfOnAStoppedQueueWhenNoSessionRuns) {
    g_AnalyzerRunning = false;
    StartThread();
    ipQueue.Stop();
    EXPECT_TRUE(thread.WaitForComplete(20s));
    EXPECT_EQ(thread.ExitCode(), kIPThreadDrained);
}

TEST_F(IPThreadTest, ReplayRefreshAtMostOncePerCaptureSecond) {
    auto sink = std::make_shared<RefreshCounter>();
    MessageBus::SetSink(sink);
    Configuration.SetReplayMode(true);
    StartThread();
    const Bytes rtp = EthernetFrame(Ipv4Datagram(
        17, {10, 0, 0, 1}, {10, 0, 0, 2}, UdpDatagram(20000, 30000, testkit::RtpPacket(0, 7))));
    const int64_t start = int64_t{1700000000} * 1000000;
    for (int i = 0; i <= 35; ++i) // 3.5 seconds of capture in tenths
        ipQueue.Put(Frame(rtp, start + i * 100000));
    ASSERT_TRUE(WaitForProcessed(36));
    thread.Stop();
    EXPECT_EQ(sink->refreshes.load(), 3);
}

// Frames of a generated capture, split over two adapters, merged and analysed: a SIP dialog over
// TCP (its INVITE in two segments that reach the probe on different adapters) and RTP. The first
// segment is long enough for the SIP detector (50 bytes) to type the connection.
TEST_F(IPThreadTest, MergeThenLayersEndToEnd) {
    ResetLayerStatistics();
    const std::string invite = "INVITE sip:bob@example.com SIP/2.0\r\nCall-ID: e2e\r\n"
                               "CSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
    const std::string ok = "SIP/2.0 200 OK\r\nCall-ID: e2e\r\nCSeq: 1 INVITE\r\n"
                           "Content-Length: 0\r\n\r\n";
    const auto tcp = [](uint16_t from, uint16_t to, uint32_t sequence, uint8_t flags,
                        const std::string& payload) {
        return EthernetFrame(Ipv4Datagram(6, {10, 0, 0, from == 5060 ? uint8_t(2) : uint8_t(1)},
                                          {10, 0, 0, from == 5060 ? uint8_t(1) : uint8_t(2)},
                                          TcpSegment(from, to, sequence, flags, ToBytes(payload))));
    };
    const Bytes rtp = EthernetFrame(Ipv4Datagram(
        17, {10, 0, 0, 1}, {10, 0, 0, 2}, UdpDatagram(20000, 30000, testkit::RtpPacket(0, 9))));
    struct Timed {
        int adapter;
        int64_t time;
        Bytes frame;
    };
    const std::vector<Timed> capture = {
        {0, 100, tcp(40000, 5060, 1000, 0x02, "")},
        {1, 200, tcp(5060, 40000, 7000, 0x12, "")},
        {0, 300, tcp(40000, 5060, 1001, 0x18, invite.substr(0, 60))},
        {1, 400, tcp(40000, 5060, 1061, 0x18, invite.substr(60))},
        {0, 500, rtp},
        {1, 600, tcp(5060, 40000, 7001, 0x18, ok)},
        {0, 700, rtp},
    };

    CQueueManager manager;
    CIPQueue* inputs[2] = {manager.AddInputQueue(), manager.AddInputQueue()};
    ASSERT_TRUE(manager.SetOutputQueue(&ipQueue));
    for (const Timed& t : capture)
        inputs[t.adapter]->Put(Frame(t.frame, t.time));
    ASSERT_TRUE(manager.Start());
    StartThread();
    ASSERT_TRUE(WaitForProcessed(static_cast<int64_t>(capture.size())));
    thread.Stop();
    manager.Stop();

    EXPECT_EQ(g_sip, (std::vector<std::string>{invite, ok}));
    EXPECT_EQ(g_rtp, 2);
    EXPECT_EQ(NetPackets(NetRow::TCP), 5);
    EXPECT_EQ(NetPackets(NetRow::UDP), 2);
    EXPECT_EQ(NetPackets(NetRow::IP), 7);
    // Both directions of the SIP connection and the RTP flow stay known.
    EXPECT_EQ(flows.GetCount(), 3u);
    EXPECT_TRUE(flows.Find("10.0.0.1", 40000, "10.0.0.2", 5060, 6));
}

// A datagram behind two 802.1Q tags reaches the layers whole, its last bytes included.
TEST_F(IPThreadTest, TaggedFrameKeepsItsWholeDatagram) {
    const std::string options = "OPTIONS sip:bob@example.com SIP/2.0\r\nCSeq: 1 OPTIONS\r\n"
                                "Content-Length: 4\r\n\r\nWXYZ";
    const Bytes datagram =
        Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2}, UdpDatagram(5060, 5060, ToBytes(options)));
    Bytes frame = {0,  1,    2,    3,    4,    5,    6,    7,    8,    9,    10,
                   11, 0x81, 0x00, 0x00, 0x64, 0x81, 0x00, 0x00, 0xC8, 0x08, 0x00};
    frame.insert(frame.end(), datagram.begin(), datagram.end());
    CClock_Time time;
    time.SetTime(int64_t{1000000});
    AnalyzeIPFrame(frame.data(), static_cast<int>(frame.size()), time, 0, flows);
    EXPECT_EQ(g_sip, std::vector<std::string>{options});
}

} // namespace

// The rows of an untagged Ethernet II frame's datagram keep the queued frame's own bytes rather
// than a copy; a tagged frame's rows need the tags taken out, so they keep a copy. Either way the
// layers see the whole datagram and the flow keeps its rows.
TEST(IPThreadFrameBufferTest, RowsKeepTheQueuedBytesOfAnUntaggedFrame) {
    SetUDPAnalyzer(FLOW_RTP, &CountRtp);
    const Bytes datagram = Ipv4Datagram(17, {10, 0, 0, 1}, {10, 0, 0, 2},
                                        UdpDatagram(20000, 30000, testkit::RtpPacket(0, 7)));
    Bytes tagged = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x81, 0x00, 0x00, 0x64, 0x08, 0x00};
    tagged.insert(tagged.end(), datagram.begin(), datagram.end());
    const struct Case {
        Bytes frame;
        bool kept;
    } cases[] = {{EthernetFrame(datagram), true}, {tagged, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept ? "untagged" : "tagged");
        CAPOList flows;
        g_rtp = 0;
        const auto frame = Frame(c.frame, int64_t{1000000});
        const std::shared_ptr<const uint8_t[]>& buffer = frame->GetBuffer();
        EXPECT_EQ(AnalyzeIPFrame(buffer, frame->GetLength(), frame->GetCaptureTime(), 0, flows), 1);
        EXPECT_EQ(g_rtp, 1);
        ASSERT_TRUE(flows.Find("10.0.0.1", 20000, "10.0.0.2", 30000, 17));
        EXPECT_EQ(buffer.use_count() > 1, c.kept);
    }
    ResetUDPAnalyzers();
}
