#include "ui/model/DisplayStatistics.h"

#include "calls/SipCall.h"
#include "capture/NetworkStatistics.h"
#include "core/Statistics.h"
#include "h323/H323Call.h"
#include "h323/H323Statistics.h"
#include "media/RTCPAnalyzer.h"
#include "media/RTPAnalyzer.h"
#include "sip/SipAnalyzer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t kSecond = 1000000;
constexpr int64_t kTick = 1000000000; // performance-counter ticks per second

void Net(NetRow row, int64_t packets, int64_t bytes) {
    g_NetworkStatistics.packets[static_cast<size_t>(row)].store(packets);
    g_NetworkStatistics.bytes[static_cast<size_t>(row)].store(bytes);
}

void Codec(int codec, int64_t packets, int64_t bytes) {
    RtpCounters().codecPackets[codec].store(packets);
    RtpCounters().codecBytes[codec].store(bytes);
}

void ZeroCounters() {
    ResetLayerStatistics();
    ResetStatistics();
    SipStatistics().Reset();
    H323Statistics().Reset();
    RtpCounters().Reset();
    RtcpStatistics().packets.store(0);
    RtcpStatistics().bytes.store(0);
    for (auto* counter :
         {&g_SipCallsSucceeded, &g_SipCallsFailed, &g_H323CallsSucceeded, &g_H323CallsFailed})
        counter->store(0);
}

class DisplayStatisticsTest : public testing::Test {
protected:
    void SetUp() override { ZeroCounters(); }
    void TearDown() override {
        ZeroCounters();
        g_RefreshTimeBase = 0;
        g_RefreshInterval = 0;
        g_RefreshCounterStamp = 0;
    }
};

TEST_F(DisplayStatisticsTest, TheRecordAddsUpTheProtocolCodecAndCallCounters) {
    Net(NetRow::Processed, 5000, 0);
    Net(NetRow::IP, 4990, 700000);
    SipStatistics().udpPackets.store(30);
    SipStatistics().udpBytes.store(21000);
    SipStatistics().tcpPackets.store(4);
    SipStatistics().tcpBytes.store(4000);
    H323Statistics().rasPackets.store(14);
    H323Statistics().rasBytes.store(1400);
    H323Statistics().h225Packets.store(10);
    H323Statistics().h225Bytes.store(2000);
    H323Statistics().h245Packets.store(11);
    H323Statistics().h245Bytes.store(1100);
    Net(NetRow::MGCP, 30, 9000);
    Net(NetRow::MEGACO, 2, 200);
    RtpCounters().packets.store(1445);
    RtpCounters().bytes.store(300000);
    RtcpStatistics().packets.store(26);
    RtcpStatistics().bytes.store(2600);
    Net(NetRow::HTTP, 40, 40000);
    Net(NetRow::HTTPS, 9, 9000);
    Net(NetRow::SMTP, 1, 10);
    Net(NetRow::POP3, 2, 20);
    Net(NetRow::FTP, 3, 30);
    Net(NetRow::SNMP, 4, 40);
    Net(NetRow::RTSP, 5, 50);
    Net(NetRow::Telnet, 6, 60);
    Net(NetRow::Other, 7, 70);

    // Audio: G.711 in both laws and their 64k variants, AMR in two modes, G.729 Annex A,
    // comfort noise and telephone events (never "other"), and 20 audio packets no codec
    // counter took.
    Codec(0, 100, 16000);
    Codec(130, 10, 1600);
    Codec(8, 891, 142560);
    Codec(132, 9, 1440);
    Codec(146, 5, 60);
    Codec(153, 6, 186);
    Codec(155, 7, 140);
    Codec(13, 3, 3);
    Codec(165, 4, 16);
    Codec(3, 11, 363);
    Codec(14, 2, 800);
    Codec(2, 1, 80);
    Codec(9, 1, 160);
    Codec(4, 1, 24);
    Codec(15, 1, 40);
    Codec(18, 1, 20);
    const int64_t audioPackets = 100 + 10 + 891 + 9 + 5 + 6 + 7 + 3 + 4 + 11 + 2 + 5 + 20;
    const int64_t audioBytes =
        16000 + 1600 + 142560 + 1440 + 60 + 186 + 140 + 3 + 16 + 363 + 800 + 324 + 2000;
    RtpCounters().audioPackets.store(audioPackets);
    RtpCounters().audioPayloadBytes.store(audioBytes);
    // Video: H.263 and its CIF variant, H.264, H.261 and MPEG video.
    Codec(34, 20, 20000);
    Codec(202, 5, 5000);
    Codec(206, 8, 8000);
    Codec(31, 2, 2000);
    Codec(32, 1, 1000);
    RtpCounters().videoPackets.store(36);
    RtpCounters().videoPayloadBytes.store(36000);

    g_SipCallsSucceeded.store(3);
    g_H323CallsSucceeded.store(1);
    g_SipCallsFailed.store(2);
    g_H323CallsFailed.store(5);
    g_TotalSipTimeouts.store(1);
    g_TotalH323Timeouts.store(4);
    g_ActiveH323Calls.store(2);

    DisplayStatistics s;
    s.IpPackets = 99; // nothing of an earlier refresh stays
    RebuildDisplayStatistics(s);

    EXPECT_EQ(s.IpPackets, 5000);
    EXPECT_EQ(s.IpBytes, 700000);
    EXPECT_EQ(s.SipPackets, 34);
    EXPECT_EQ(s.SipBytes, 25000);
    EXPECT_EQ(s.H323Packets, 35);
    EXPECT_EQ(s.H323Bytes, 4500);
    EXPECT_EQ(s.RasPackets, 14);
    EXPECT_EQ(s.H225Packets, 10);
    EXPECT_EQ(s.H245Bytes, 1100);
    EXPECT_EQ(s.MgcpPackets, 30);
    EXPECT_EQ(s.MegacoBytes, 200);
    EXPECT_EQ(s.RtpPackets, 1445);
    EXPECT_EQ(s.RtcpBytes, 2600);
    EXPECT_EQ(s.VoipPackets, 34 + 35 + 30 + 2 + 1445 + 26);
    EXPECT_EQ(s.VoipBytes, 25000 + 4500 + 9000 + 200 + 300000 + 2600);
    EXPECT_EQ(s.HttpTotalPackets, 49);
    EXPECT_EQ(s.HttpTotalBytes, 49000);
    EXPECT_EQ(s.HttpsPackets, 9);
    const std::vector<int64_t> others{s.SmtpPackets, s.Pop3Packets,   s.FtpPackets,  s.SnmpPackets,
                                      s.RtspPackets, s.TelnetPackets, s.OtherPackets};
    EXPECT_EQ(others, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(s.TelnetBytes, 60);

    EXPECT_EQ(s.AudioPackets, audioPackets);
    EXPECT_EQ(s.G711UlawPackets, 110);
    EXPECT_EQ(s.G711UlawBytes, 17600);
    EXPECT_EQ(s.G711AlawPackets, 900);
    EXPECT_EQ(s.G711AlawBytes, 144000);
    EXPECT_EQ(s.AmrPackets, 11);
    EXPECT_EQ(s.AmrBytes, 246);
    EXPECT_EQ(s.G729Packets, 8);
    EXPECT_EQ(s.GsmPackets, 11);
    EXPECT_EQ(s.MpegAudioBytes, 800);
    EXPECT_EQ(s.G721Packets, 1);
    EXPECT_EQ(s.G722Packets, 1);
    EXPECT_EQ(s.G723Packets, 1);
    EXPECT_EQ(s.G728Packets, 1);
    EXPECT_EQ(s.OtherAudioPackets, 20);
    EXPECT_EQ(s.OtherAudioBytes, 2000);
    EXPECT_EQ(s.VideoPackets, 36);
    EXPECT_EQ(s.H263Packets, 25);
    EXPECT_EQ(s.H263Bytes, 25000);
    EXPECT_EQ(s.H264Packets, 8);
    EXPECT_EQ(s.H261Packets, 2);
    EXPECT_EQ(s.MpegVideoPackets, 1);

    EXPECT_EQ(s.CallsPassed, 4);
    EXPECT_EQ(s.CallsFailed, 7);
    EXPECT_EQ(s.CallsTimedOut, 5);
    EXPECT_EQ(s.CallsActive, 2);

    StatisticsSnapshot snapshot;
    snapshot.Take(s);
    EXPECT_EQ(snapshot.previous.RtpPackets, 1445);
    EXPECT_EQ(snapshot.IpPacketsForRate, 5000);
}

TEST_F(DisplayStatisticsTest, OtherAudioNeverShowsLessThanNone) {
    // Codec counters read a moment after the audio total passed it.
    Codec(0, 12, 1200);
    RtpCounters().audioPackets.store(10);
    RtpCounters().audioPayloadBytes.store(1000);
    DisplayStatistics s;
    RebuildDisplayStatistics(s);
    EXPECT_EQ(s.OtherAudioPackets, 0);
    EXPECT_EQ(s.OtherAudioBytes, 0);
}

// One call of the refresh message, and what it leaves.
struct RefreshStep {
    const char* name;
    int64_t first;
    int64_t latest;
    int64_t now;
    bool refreshed;
    double interval;
    int64_t timeBase;
    int64_t elapsed;
};

TEST_F(DisplayStatisticsTest, RefreshMessagesOfAReplayMeasureCaptureSeconds) {
    const int64_t t0 = int64_t{1767225600} * kSecond;
    StartRefreshClock(5 * kTick);
    const RefreshStep steps[] = {
        {"before any packet nothing is taken", 0, 0, 6 * kTick, false, 0.0, 0, -1},
        {"the first message only takes the time base", t0, t0 + 1000000, 7 * kTick, false, 0.0, t0,
         -1},
        {"the second refreshes", t0, t0 + 2500000, 8 * kTick, true, 2.5, t0 + 2500000, 2500000},
        {"the end of the file", t0, t0 + 2600000, 9 * kTick, true, 0.1, t0 + 2600000, 2600000},
    };
    for (const RefreshStep& step : steps) {
        SCOPED_TRACE(step.name);
        int64_t elapsed = -1;
        EXPECT_EQ(MeasureRefreshInterval(true, step.first, step.latest, step.now, elapsed),
                  step.refreshed);
        EXPECT_DOUBLE_EQ(g_RefreshInterval, step.interval);
        EXPECT_EQ(g_RefreshTimeBase, step.timeBase);
        EXPECT_EQ(elapsed, step.elapsed);
    }
    // A replay never reads the counter.
    EXPECT_EQ(g_RefreshCounterStamp, 5 * kTick);
}

TEST_F(DisplayStatisticsTest, ALiveRunMeasuresTheCounterAndItsStopOnlyTakesTheTimeBase) {
    const int64_t t0 = int64_t{1767225600} * kSecond;
    StartRefreshClock(10 * kTick);
    // Timer ticks.
    MeasureLiveRefreshInterval(11 * kTick);
    EXPECT_DOUBLE_EQ(g_RefreshInterval, 1.0);
    MeasureLiveRefreshInterval(12 * kTick + kTick / 2);
    EXPECT_DOUBLE_EQ(g_RefreshInterval, 1.5);
    EXPECT_EQ(g_RefreshCounterStamp, 12 * kTick + kTick / 2);
    // The stop's refresh is the first since the start: it takes the base and changes nothing.
    int64_t elapsed = -1;
    EXPECT_FALSE(MeasureRefreshInterval(false, t0, t0 + 5 * kSecond, 13 * kTick, elapsed));
    EXPECT_EQ(elapsed, -1);
    EXPECT_DOUBLE_EQ(g_RefreshInterval, 1.5);
    EXPECT_EQ(g_RefreshTimeBase, t0);
    // A later one measures the counter, as the timer does.
    EXPECT_TRUE(MeasureRefreshInterval(false, t0, t0 + 6 * kSecond, 14 * kTick, elapsed));
    EXPECT_DOUBLE_EQ(g_RefreshInterval, 14.0 - 12.5);
    EXPECT_EQ(elapsed, 6 * kSecond);
    // A new run starts over.
    StartRefreshClock(20 * kTick);
    EXPECT_EQ(g_RefreshTimeBase, 0);
    EXPECT_EQ(g_RefreshCounterStamp, 20 * kTick);
}

} // namespace
