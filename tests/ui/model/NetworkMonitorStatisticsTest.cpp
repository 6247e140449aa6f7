#include "ui/model/NetworkMonitorStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(NetworkMonitorStatisticsTest, ByteConversions) {
    struct Case {
        int64_t bytes;
        double seconds;
        double mbps;
        double kbps;
    } const cases[] = {
        {1000000, 0, 8.0, 8000.0}, {1000000, 2, 4.0, 4000.0}, {-5, 0, 0.0, 0.0},
        {1000, 0, 0.008, 8.0},     {0, 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_DOUBLE_EQ(BytesToMbps(c.bytes, c.seconds), c.mbps);
        EXPECT_DOUBLE_EQ(BytesToKbps(c.bytes, c.seconds), c.kbps);
    }
    EXPECT_DOUBLE_EQ(BytesToMegabytes(2500000), 2.5);
    EXPECT_DOUBLE_EQ(BytesToMegabytes(-1000000), -1.0);
}

// One refresh of a replay: a second of traffic on top of what the previous refresh saw.
NetworkMonitorFigures Fixture() {
    NetworkMonitorFigures f;
    f.replaying = true;
    f.elapsedCaptureTime = 10 * 1000000;
    f.refreshInterval = 1.0;
    DisplayStatistics& p = f.snapshot.previous;
    p.IpPackets = 1000;
    p.IpBytes = 500000;
    p.VoipPackets = 600;
    p.VoipBytes = 120000;
    p.SipPackets = 10;
    p.SipBytes = 8000;
    p.RtpPackets = 590;
    p.RtpBytes = 112000;
    p.AudioPackets = 590;
    p.AudioBytes = 94000;
    p.G711AlawPackets = 590;
    p.G711AlawBytes = 94000;
    f.snapshot.IpPacketsForRate = p.IpPackets;
    DisplayStatistics& c = f.current;
    c = p;
    c.IpPackets = 1200;
    c.IpBytes = 750000; // +250,000 bytes: 2 Mb
    c.VoipPackets = 750;
    c.VoipBytes = 245000; // +125,000 bytes: 1 Mb
    c.SipPackets = 12;
    c.SipBytes = 10000;
    c.RtpPackets = 738;
    c.RtpBytes = 235000;
    c.AudioPackets = 738;
    c.AudioBytes = 144000;
    c.G711AlawPackets = 738;
    c.G711AlawBytes = 144000;
    c.HttpPackets = 20;
    c.HttpBytes = 30000;
    c.HttpTotalPackets = 20;
    c.HttpTotalBytes = 30000;
    c.OtherPackets = 430;
    c.OtherBytes = 475000;
    c.CallsPassed = 3;
    c.CallsFailed = 1;
    c.CallsActive = 2;
    f.activeSipCalls = 2;
    f.activeCalls = 2;
    f.sipCallTotal = 6;
    f.sipPassed = 3;
    f.sipFailed = 1;
    f.endpoints = 4;
    f.activeAudioStreams = 4;
    f.protocols[0] = {1200, 750000};
    f.protocols[8] = {12, 10000};
    f.processedPackets = 995;
    f.missedPackets = 5;
    f.discardedPackets = 0;
    f.ipQueueSize = 0;
    return f;
}

const TableCell* Cell(const NetworkMonitorUpdate& update, int table, int row, int column) {
    for (const TableCell& cell : update.tables.at(table))
        if (cell.row == row && cell.column == column)
            return &cell;
    return nullptr;
}

TEST(NetworkMonitorStatisticsTest, ACounterFixtureGivesEveryChartItsValue) {
    HighWaterMarks marks;
    const NetworkMonitorUpdate u = MakeNetworkMonitorUpdate(Fixture(), marks);
    ASSERT_TRUE(u.updated);
    struct ChartCase {
        int chart;
        std::vector<double> values;
    } const charts[] = {
        {1057, {150, 20, 0, 0, 0, 0, 0, 0, 430}},
        {1055, {2, 0, 0, 0, 148, 0, 0}},
        {1053, {148, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1052, {148, 0}},
        {6201, {1.0, 0.24, 0, 0, 0, 0, 0, 0, 3.8}},
        {6206, {0.4, 0}},
        {3202, {6, 0}},
        {3207, {3, 1, 0, 2}},
        {3203, {3, 1, 0, 2}},
        {3411, {4, 0}},
        // Cumulative counts in a replay: packets and megabytes.
        {6301, {750, 20, 0, 0, 0, 0, 0, 0, 430}},
        {6101, {0.245, 0.03, 0, 0, 0, 0, 0, 0, 0.475}},
        {netmon::kHttpPacketProfile, {20, 0}},
    };
    for (const ChartCase& c : charts) {
        SCOPED_TRACE(c.chart);
        ASSERT_TRUE(u.charts.count(c.chart));
        const std::vector<double>& values = u.charts.at(c.chart);
        ASSERT_EQ(values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-9) << i;
    }
    // No traffic of their own: the profiles of H.323 and video keep what they show.
    EXPECT_FALSE(u.charts.count(6306));
    EXPECT_FALSE(u.charts.count(6107));
    EXPECT_FALSE(u.charts.count(6303));

    struct TimelineCase {
        int timeline;
        double one;
        double two;
    } const timelines[] = {
        {netmon::kNetworkActivityTimeline, 150, 50}, {netmon::kNetworkBandwidthTimeline, 1.0, 1.0},
        {netmon::kVoipActivityTimeline, 148, 2},     {netmon::kVoipBandwidthTimeline, 0.984, 0.016},
        {netmon::kCallActivityTimeline, 2, 0},       {netmon::kMediaActivityTimeline, 148, 0},
        {netmon::kMediaBandwidthTimeline, 0.4, 0},
    };
    for (const TimelineCase& c : timelines) {
        SCOPED_TRACE(c.timeline);
        ASSERT_TRUE(u.timelines.count(c.timeline));
        EXPECT_NEAR(u.timelines.at(c.timeline).first, c.one, 1e-9);
        EXPECT_NEAR(u.timelines.at(c.timeline).second, c.two, 1e-9);
    }

    struct CellCase {
        int table, row, column;
        const char* text;
    } const cells[] = {
        {netmon::kProtocolTable, 0, 1, "1,200"},    {netmon::kProtocolTable, 0, 2, "750,000"},
        {netmon::kProtocolTable, 12, 1, "12"},      {netmon::kProtocolTable, 12, 2, "10,000"},
        {netmon::kProtocolTable, 6, 1, "0"},        {netmon::kProcessingTable, 0, 1, "1,000"},
        {netmon::kProcessingTable, 2, 2, "99.50"},  {netmon::kProcessingTable, 3, 1, "5"},
        {netmon::kProcessingTable, 3, 2, "0.50"},   {netmon::kProcessingTable, 4, 2, "0.00"},
        {netmon::kProcessingTable, 10, 1, "99.50"}, {netmon::kCallMetricsTable, 0, 1, "2"},
        {netmon::kCallMetricsTable, 1, 1, "3"},     {netmon::kCallMetricsTable, 10, 1, "4"},
        {netmon::kMaximumsTable, 0, 1, "2"},        {netmon::kMaximumsTable, 1, 1, "1.00"},
        {netmon::kMaximumsTable, 2, 1, "150.00"},   {netmon::kAverageMetricsTable, 6, 1, "0.0000"},
    };
    for (const CellCase& c : cells) {
        SCOPED_TRACE(testing::Message() << c.table << " " << c.row << " " << c.column);
        const TableCell* cell = Cell(u, c.table, c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text, c.text);
    }
    EXPECT_EQ(marks.maxConcurrentCalls, 2);
    EXPECT_DOUBLE_EQ(marks.maxVoipBandwidth, 1.0);
    EXPECT_DOUBLE_EQ(marks.maxVoipPacketRate, 150.0);
    EXPECT_DOUBLE_EQ(marks.maxPacketRate, 200.0);
    EXPECT_DOUBLE_EQ(marks.maxByteRate, 250000.0);
}

TEST(NetworkMonitorStatisticsTest, TheMarksOnlyGrow) {
    HighWaterMarks marks;
    marks.maxVoipBandwidth = 5.0;
    marks.maxPacketRate = 1000.0;
    marks.maxConcurrentCalls = 9;
    MakeNetworkMonitorUpdate(Fixture(), marks);
    EXPECT_EQ(marks.maxVoipBandwidth, 5.0);
    EXPECT_EQ(marks.maxPacketRate, 1000.0);
    EXPECT_EQ(marks.maxConcurrentCalls, 9);
    EXPECT_DOUBLE_EQ(marks.maxVoipPacketRate, 150.0);
}

TEST(NetworkMonitorStatisticsTest, AnIntervalOfZeroSkipsTheRatesAndUpdatesTheRest) {
    NetworkMonitorFigures f = Fixture();
    f.refreshInterval = 0.0;
    HighWaterMarks marks;
    const NetworkMonitorUpdate u = MakeNetworkMonitorUpdate(f, marks);
    ASSERT_TRUE(u.updated);
    EXPECT_FALSE(u.timelines.count(netmon::kNetworkActivityTimeline));
    EXPECT_FALSE(u.timelines.count(netmon::kVoipBandwidthTimeline));
    EXPECT_EQ(marks.maxVoipPacketRate, 0.0);
    EXPECT_EQ(marks.maxPacketRate, 0.0);
    EXPECT_EQ(marks.maxByteRate, 0.0);
    EXPECT_TRUE(u.timelines.count(netmon::kNetworkBandwidthTimeline));
    EXPECT_TRUE(u.charts.count(1057));
}

TEST(NetworkMonitorStatisticsTest, TheFirstSecondOfALiveRunChangesNothing) {
    NetworkMonitorFigures f = Fixture();
    f.replaying = false;
    f.runSeconds = 0;
    HighWaterMarks marks;
    const NetworkMonitorUpdate u = MakeNetworkMonitorUpdate(f, marks);
    EXPECT_FALSE(u.updated);
    EXPECT_TRUE(u.charts.empty());
    EXPECT_TRUE(u.tables.empty());
    EXPECT_EQ(marks.maxVoipBandwidth, 0.0);
}

TEST(NetworkMonitorStatisticsTest, TheFirstRefreshOfAReplayCountsOneSecond) {
    NetworkMonitorFigures f = Fixture();
    f.elapsedCaptureTime = 0;
    EXPECT_EQ(NetworkMonitorElapsed(f), 1.0);
    HighWaterMarks marks;
    const NetworkMonitorUpdate u = MakeNetworkMonitorUpdate(f, marks);
    ASSERT_TRUE(u.updated);
    EXPECT_EQ(Cell(u, netmon::kProcessingTable, 10, 1)->text, "995.00");
}

TEST(NetworkMonitorStatisticsTest, ZeroTotalsWriteNoProfileAndNoPercentage) {
    NetworkMonitorFigures f;
    f.replaying = false;
    f.runSeconds = 5;
    f.refreshInterval = 1.0;
    HighWaterMarks marks;
    const NetworkMonitorUpdate u = MakeNetworkMonitorUpdate(f, marks);
    ASSERT_TRUE(u.updated);
    for (const int chart : {6101, 6102, 6103, 6104, 6105, 6106, 6107, 6301, 6302, 6303, 6304, 6305,
                            6306, netmon::kHttpPacketProfile})
        EXPECT_FALSE(u.charts.count(chart)) << chart;
    for (const TableCell& cell : u.tables.at(netmon::kProcessingTable)) {
        if (cell.column == 2) {
            EXPECT_EQ(cell.text, "0.00");
        }
    }
    for (const auto& [id, values] : u.charts)
        for (const double value : values)
            EXPECT_TRUE(std::isfinite(value)) << id;
}

TEST(NetworkMonitorStatisticsTest, ALiveRunShowsProfileShares) {
    NetworkMonitorFigures f = Fixture();
    f.replaying = false;
    f.runSeconds = 3;
    f.current.SipBytes = 50000;
    f.current.RtpBytes = 50000;
    f.current.AudioBytes = 50000;
    f.current.VoipBytes = 100000;
    HighWaterMarks marks;
    const NetworkMonitorUpdate u = MakeNetworkMonitorUpdate(f, marks);
    const std::vector<double>& voip = u.charts.at(6103);
    EXPECT_DOUBLE_EQ(voip[0], 50.0);
    EXPECT_DOUBLE_EQ(voip[4], 50.0);
}

TEST(NetworkMonitorStatisticsTest, NegativeDifferencesShowNoBandwidthAndPassToActivity) {
    // The counters were reset while the snapshot kept the old figures.
    NetworkMonitorFigures f = Fixture();
    std::swap(f.current, f.snapshot.previous);
    HighWaterMarks marks;
    const NetworkMonitorUpdate u = MakeNetworkMonitorUpdate(f, marks);
    for (const double value : u.charts.at(6201))
        EXPECT_EQ(value, 0.0);
    EXPECT_EQ(u.charts.at(1057)[0], -150.0);
    EXPECT_EQ(u.timelines.at(netmon::kNetworkBandwidthTimeline).first, 0.0);
    EXPECT_EQ(marks.maxVoipBandwidth, 0.0);
}

TEST(NetworkMonitorStatisticsTest, AReplaysRefreshSpreadsItsTrafficOverItsCaptureSeconds) {
    // The fixture's 200 IP packets (150 VoIP) and 2 Mb (1 Mb VoIP), seen by a refresh that
    // covers `interval` seconds of capture time.
    struct Case {
        bool replaying;
        double interval;
        int samples;
    };
    const Case cases[] = {
        {true, 1.0, 1},   {true, 0.3, 1},  {true, 2.6, 3},  {true, 12.0, 12},
        {true, 1e9, 600}, {false, 4.0, 1}, {false, 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.replaying << " " << c.interval);
        NetworkMonitorFigures f = Fixture();
        f.replaying = c.replaying;
        f.runSeconds = 10;
        f.refreshInterval = c.interval;
        HighWaterMarks marks;
        const NetworkMonitorUpdate u = MakeNetworkMonitorUpdate(f, marks);
        ASSERT_TRUE(u.updated);
        EXPECT_EQ(u.timelineSamples, c.samples);
        EXPECT_EQ(u.startsFromNothing, c.replaying);
        const auto [voip, other] = u.timelines.at(netmon::kNetworkActivityTimeline);
        // A replay's samples add up to the packets; live the sample is a rate.
        const double perSample = c.replaying ? 1.0 / c.samples : 1.0 / c.interval;
        EXPECT_DOUBLE_EQ(voip, 150 * perSample);
        EXPECT_DOUBLE_EQ(other, 50 * perSample);
        const auto [voipMb, otherMb] = u.timelines.at(netmon::kNetworkBandwidthTimeline);
        EXPECT_DOUBLE_EQ(voipMb * u.timelineSamples, 1.0);
        EXPECT_DOUBLE_EQ(otherMb * u.timelineSamples, 1.0);
        EXPECT_TRUE(std::isfinite(voip) && std::isfinite(voipMb));
    }
    // A late refresh behind one that saw the whole capture: no time, no packets, no sample.
    NetworkMonitorFigures late = Fixture();
    late.current = late.snapshot.previous;
    late.refreshInterval = 0.0;
    HighWaterMarks marks;
    const NetworkMonitorUpdate u = MakeNetworkMonitorUpdate(late, marks);
    ASSERT_TRUE(u.updated);
    EXPECT_EQ(u.timelineSamples, 0);
    EXPECT_EQ(u.timelines.at(netmon::kNetworkBandwidthTimeline).first, 0.0);
}

} // namespace
