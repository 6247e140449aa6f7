#include "ui/model/NetworkMonitorStatistics.h"

#include "calls/DataConnectionList.h"
#include "calls/SipCall.h"
#include "calls/SipCallList.h"
#include "capture/NetworkStatistics.h"
#include "core/Queue.h"
#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "h323/H323Call.h"
#include "h323/H323Statistics.h"
#include "media/RTCPAnalyzer.h"
#include "media/RTPAnalyzer.h"
#include "platform/StrFormat.h"
#include "sip/SipAnalyzer.h"

#include <cmath>

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

using Field = int64_t DisplayStatistics::*;

// The rows of table 5101 that carry counters, in the order of NetworkMonitorFigures::protocols;
// row 6 (H.323) is written from the display statistics.
constexpr int kProtocolRows[] = {0,  2,  3,  4,  7,  8,  9,  10, 12, 14, 15,
                                 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 29};

std::string Thousands(int64_t value) {
    std::string text;
    FormatThousands64String(value, text);
    return text;
}

std::string Decimals(double value, int decimals) {
    std::string text;
    FormatDecimalThousandsString(std::isfinite(value) ? value : 0.0, decimals, text);
    return text;
}

double Percent(double part, double total) {
    return part / total * 100.0;
}

// The difference of one field since the previous refresh.
class Deltas {
public:
    Deltas(const DisplayStatistics& current, const DisplayStatistics& previous)
        : m_current(current), m_previous(previous) {}
    int64_t operator()(Field field) const { return m_current.*field - m_previous.*field; }
    double Mb(Field field) const { return BytesToMbps((*this)(field), 0); }

private:
    const DisplayStatistics& m_current;
    const DisplayStatistics& m_previous;
};

using S = DisplayStatistics;

// The codec fields of the audio charts after the G.711 value, and of the video charts.
constexpr Field kAudioBytesAfterG711[] = {&S::G721Bytes, &S::G722Bytes,      &S::G723Bytes,
                                          &S::G728Bytes, &S::G729Bytes,      &S::AmrBytes,
                                          &S::GsmBytes,  &S::MpegAudioBytes, &S::OtherAudioBytes};
constexpr Field kAudioPacketsAfterG711[] = {
    &S::G721Packets, &S::G722Packets, &S::G723Packets,      &S::G728Packets,      &S::G729Packets,
    &S::AmrPackets,  &S::GsmPackets,  &S::MpegAudioPackets, &S::OtherAudioPackets};
constexpr Field kVideoBytes[] = {&S::H261Bytes, &S::H263Bytes, &S::H264Bytes, &S::MpegVideoBytes};
constexpr Field kVideoPackets[] = {&S::H261Packets, &S::H263Packets, &S::H264Packets,
                                   &S::MpegVideoPackets};

void AddActivityCharts(const Deltas& d, NetworkMonitorUpdate& update) {
    const auto packets = [&d](std::initializer_list<Field> fields) {
        std::vector<double> values;
        for (const Field field : fields)
            values.push_back(static_cast<double>(d(field)));
        return values;
    };
    update.charts[1057] = packets({&S::VoipPackets, &S::HttpTotalPackets, &S::SmtpPackets,
                                   &S::Pop3Packets, &S::FtpPackets, &S::SnmpPackets,
                                   &S::RtspPackets, &S::TelnetPackets, &S::OtherPackets});
    update.charts[1056] = packets({&S::HttpPackets, &S::HttpsPackets});
    update.charts[1055] =
        packets({&S::SipPackets, &S::H323Packets, &S::MgcpPackets, &S::MegacoPackets,
                 &S::AudioPackets, &S::VideoPackets, &S::RtcpPackets});
    update.charts[1051] = packets({&S::RasPackets, &S::H225Packets, &S::H245Packets});
    std::vector<double> audio{static_cast<double>(d(&S::G711AlawPackets) + d(&S::G711UlawPackets))};
    for (const Field field : kAudioPacketsAfterG711)
        audio.push_back(static_cast<double>(d(field)));
    update.charts[1053] = std::move(audio);
    update.charts[1052] = packets({&S::G711AlawPackets, &S::G711UlawPackets});
    std::vector<double> video;
    for (const Field field : kVideoPackets)
        video.push_back(static_cast<double>(d(field)));
    update.charts[1054] = std::move(video);
}

void AddBandwidthCharts(const Deltas& d, NetworkMonitorUpdate& update) {
    const auto mb = [&d](std::initializer_list<Field> fields) {
        std::vector<double> values;
        for (const Field field : fields)
            values.push_back(d.Mb(field));
        return values;
    };
    std::vector<double> audio{d.Mb(&S::G711AlawBytes) + d.Mb(&S::G711UlawBytes)};
    for (const Field field : kAudioBytesAfterG711)
        audio.push_back(d.Mb(field));
    update.charts[3402] = audio;
    update.charts[3403] = mb({&S::G711AlawBytes, &S::G711UlawBytes});
    std::vector<double> video;
    for (const Field field : kVideoBytes)
        video.push_back(d.Mb(field));
    update.charts[3404] = video;

    update.charts[6201] =
        mb({&S::VoipBytes, &S::HttpTotalBytes, &S::SmtpBytes, &S::Pop3Bytes, &S::FtpBytes,
            &S::SnmpBytes, &S::RtspBytes, &S::TelnetBytes, &S::OtherBytes});
    update.charts[6206] = mb({&S::G711AlawBytes, &S::G711UlawBytes});
    // One conversion of the summed difference.
    audio[0] = BytesToMbps(d(&S::G711AlawBytes) + d(&S::G711UlawBytes), 0);
    update.charts[6205] = std::move(audio);
    update.charts[6204] = std::move(video);
    update.charts[6202] = mb({&S::HttpBytes, &S::HttpsBytes});
    update.charts[6203] = mb({&S::SipBytes, &S::H323Bytes, &S::MgcpBytes, &S::MegacoBytes,
                              &S::AudioBytes, &S::VideoBytes, &S::RtcpBytes});
    update.charts[6207] = mb({&S::RasBytes, &S::H225Bytes, &S::H245Bytes});
}

// One profile chart of cumulative counts: the counts themselves (megabytes for bytes) in a
// replay, shares of the chart's total in percent live; nothing while its total is 0.
struct Profile {
    int chart;
    int64_t total;
    std::vector<int64_t> counts;
};

void AddProfile(const Profile& profile, bool replaying, bool bytes, NetworkMonitorUpdate& update) {
    if (profile.total <= 0)
        return;
    std::vector<double> values;
    for (const int64_t count : profile.counts) {
        if (!replaying)
            values.push_back(
                Percent(static_cast<double>(count), static_cast<double>(profile.total)));
        else
            values.push_back(bytes ? BytesToMegabytes(count) : static_cast<double>(count));
    }
    update.charts[profile.chart] = std::move(values);
}

void AddProfiles(const DisplayStatistics& s, bool replaying, NetworkMonitorUpdate& update) {
    if (s.IpPackets > 0) {
        const int64_t g711 = s.G711AlawPackets + s.G711UlawPackets;
        const Profile profiles[] = {
            {6301,
             s.IpPackets,
             {s.VoipPackets, s.HttpTotalPackets, s.SmtpPackets, s.Pop3Packets, s.FtpPackets,
              s.SnmpPackets, s.RtspPackets, s.TelnetPackets, s.OtherPackets}},
            {netmon::kHttpPacketProfile, s.HttpTotalPackets, {s.HttpPackets, s.HttpsPackets}},
            {6302,
             s.VoipPackets,
             {s.SipPackets, s.H323Packets, s.MgcpPackets, s.MegacoPackets, s.AudioPackets,
              s.VideoPackets, s.RtcpPackets}},
            {6306, s.H323Packets, {s.RasPackets, s.H225Packets, s.H245Packets}},
            {6304,
             s.AudioPackets,
             {g711, s.G721Packets, s.G722Packets, s.G723Packets, s.G728Packets, s.G729Packets,
              s.AmrPackets, s.GsmPackets, s.MpegAudioPackets, s.OtherAudioPackets}},
            {6305, g711, {s.G711AlawPackets, s.G711UlawPackets}},
            {6303,
             s.VideoPackets,
             {s.H261Packets, s.H263Packets, s.H264Packets, s.MpegVideoPackets}},
        };
        for (const Profile& profile : profiles)
            AddProfile(profile, replaying, false, update);
    }
    if (s.IpBytes > 0) {
        const int64_t g711 = s.G711AlawBytes + s.G711UlawBytes;
        const Profile profiles[] = {
            {6101,
             s.IpBytes,
             {s.VoipBytes, s.HttpTotalBytes, s.SmtpBytes, s.Pop3Bytes, s.FtpBytes, s.SnmpBytes,
              s.RtspBytes, s.TelnetBytes, s.OtherBytes}},
            {6102, s.HttpTotalBytes, {s.HttpBytes, s.HttpsBytes}},
            {6103,
             s.VoipBytes,
             {s.SipBytes, s.H323Bytes, s.MgcpBytes, s.MegacoBytes, s.AudioBytes, s.VideoBytes,
              s.RtcpBytes}},
            {6107, s.H323Bytes, {s.RasBytes, s.H225Bytes, s.H245Bytes}},
            {6105,
             s.AudioBytes,
             {g711, s.G721Bytes, s.G722Bytes, s.G723Bytes, s.G728Bytes, s.G729Bytes, s.AmrBytes,
              s.GsmBytes, s.MpegAudioBytes, s.OtherAudioBytes}},
            {6106, g711, {s.G711AlawBytes, s.G711UlawBytes}},
            {6104, s.VideoBytes, {s.H261Bytes, s.H263Bytes, s.H264Bytes, s.MpegVideoBytes}},
        };
        for (const Profile& profile : profiles)
            AddProfile(profile, replaying, true, update);
    }
}

void AddTables(const NetworkMonitorFigures& f, double elapsed, const HighWaterMarks& marks,
               NetworkMonitorUpdate& update) {
    std::vector<TableCell>& protocols = update.tables[netmon::kProtocolTable];
    for (size_t i = 0; i < f.protocols.size(); ++i) {
        protocols.push_back({kProtocolRows[i], 1, Thousands(f.protocols[i].packets)});
        protocols.push_back({kProtocolRows[i], 2, Thousands(f.protocols[i].bytes)});
    }
    protocols.push_back({6, 1, Thousands(f.current.H323Packets)});
    protocols.push_back({6, 2, Thousands(f.current.H323Bytes)});

    std::vector<TableCell>& processing = update.tables[netmon::kProcessingTable];
    const int64_t total = f.processedPackets + f.missedPackets + f.discardedPackets + f.ipQueueSize;
    processing.push_back({0, 1, Thousands(total)});
    const std::pair<int, int64_t> shares[] = {{2, f.processedPackets},
                                              {3, f.missedPackets},
                                              {4, f.discardedPackets},
                                              {6, f.rtpLostPackets}};
    for (const auto& [row, count] : shares) {
        processing.push_back({row, 1, Thousands(count)});
        processing.push_back({row, 2,
                              count > 0 && total > 0
                                  ? StrFormat("%02.2f", Percent(static_cast<double>(count),
                                                                static_cast<double>(total)))
                                  : std::string("0.00")});
    }
    processing.push_back({10, 1, Decimals(static_cast<double>(f.processedPackets) / elapsed, 2)});

    update.tables[netmon::kCallMetricsTable] = {
        {0, 1, Thousands(f.activeSipCalls)}, {1, 1, Thousands(f.sipPassed)},
        {2, 1, Thousands(f.sipFailed)},      {4, 1, Thousands(f.activeH323Calls)},
        {5, 1, Thousands(f.h323Passed)},     {6, 1, Thousands(f.h323Failed)},
        {10, 1, Thousands(f.endpoints)},
    };
    update.tables[netmon::kMaximumsTable] = {
        {0, 1, Thousands(marks.maxConcurrentCalls)},
        {1, 1, Decimals(marks.maxVoipBandwidth, 2)},
        {2, 1, Decimals(marks.maxVoipPacketRate, 2)},
    };
    std::vector<TableCell>& metrics = update.tables[netmon::kAverageMetricsTable];
    constexpr int kMetricRows[] = {0, 1, 2, 3, 4, 6, 7};
    for (size_t i = 0; i < f.metricMeans.size(); ++i)
        metrics.push_back(
            {kMetricRows[i], 1, Decimals(f.metricMeans[i], kMetricRows[i] >= 6 ? 4 : 2)});
}

} // namespace

double BytesToMbps(int64_t bytes, double seconds) {
    double x = static_cast<double>(bytes) * 8;
    if (seconds != 0)
        x /= seconds;
    x /= 1000000;
    return x > 0 ? x : 0.0;
}

double BytesToKbps(int64_t bytes, double seconds) {
    double x = static_cast<double>(bytes) * 8;
    if (seconds != 0)
        x /= seconds;
    x /= 1000;
    return x > 0 ? x : 0.0;
}

double BytesToMegabytes(int64_t bytes) {
    return static_cast<double>(bytes) / 1000000;
}

int ReplayTimelineSamples(double interval, bool traffic) {
    // A capture whose clock jumps (years between two frames) would otherwise take a sample
    // for every second of the gap.
    constexpr double kMostSamples = 600;
    if (!(interval > 0.0) && !traffic)
        return 0;
    if (!(interval > 0.5))
        return 1;
    return static_cast<int>(std::lround(std::min(interval, kMostSamples)));
}

double NetworkMonitorElapsed(const NetworkMonitorFigures& figures) {
    if (!figures.replaying)
        return static_cast<double>(figures.runSeconds);
    const double seconds = static_cast<double>(figures.elapsedCaptureTime) / 1000000;
    return seconds < 1.0 ? 1.0 : seconds;
}

NetworkMonitorUpdate MakeNetworkMonitorUpdate(const NetworkMonitorFigures& f,
                                              HighWaterMarks& marks) {
    NetworkMonitorUpdate update;
    const double elapsed = NetworkMonitorElapsed(f);
    if (!(elapsed > 0))
        return update;
    update.updated = true;
    const Deltas d(f.current, f.snapshot.previous);
    if (f.replaying) {
        update.timelineSamples = ReplayTimelineSamples(f.refreshInterval, d(&S::IpPackets) != 0);
        update.startsFromNothing = true;
    }
    // A replay's traffic is spread over the samples its capture time stands for.
    const double share = update.timelineSamples > 0 ? 1.0 / update.timelineSamples : 0.0;

    update.timelines[netmon::kCallActivityTimeline] = {static_cast<double>(f.activeSipCalls),
                                                       static_cast<double>(f.activeH323Calls)};
    update.timelines[netmon::kVoipActivityTimeline] = {
        static_cast<double>(d(&S::RtpPackets)) * share,
        static_cast<double>(d(&S::SipPackets) + d(&S::H323Packets)) * share};
    update.timelines[netmon::kMediaBandwidthTimeline] = {d.Mb(&S::AudioBytes) * share,
                                                         d.Mb(&S::VideoBytes) * share};
    update.timelines[netmon::kMediaActivityTimeline] = {
        static_cast<double>(d(&S::AudioPackets)) * share,
        static_cast<double>(d(&S::VideoPackets)) * share};
    update.charts[3411] = {static_cast<double>(f.activeAudioStreams),
                           static_cast<double>(f.activeVideoStreams)};
    if (f.activeCalls > marks.maxConcurrentCalls)
        marks.maxConcurrentCalls = static_cast<int32_t>(f.activeCalls);
    update.charts[3202] = {static_cast<double>(f.sipCallTotal),
                           static_cast<double>(f.h323CallTotal)};
    update.charts[3207] = {
        static_cast<double>(f.current.CallsPassed), static_cast<double>(f.current.CallsFailed),
        static_cast<double>(f.current.CallsTimedOut), static_cast<double>(f.current.CallsActive)};
    update.charts[3203] = {static_cast<double>(f.sipPassed), static_cast<double>(f.sipFailed),
                           static_cast<double>(f.sipTimedOut),
                           static_cast<double>(f.activeSipCalls)};
    update.charts[3204] = {static_cast<double>(f.h323Passed), static_cast<double>(f.h323Failed),
                           static_cast<double>(f.h323TimedOut),
                           static_cast<double>(f.activeH323Calls)};

    const double vb = d.Mb(&S::VoipBytes);
    const double ib = d.Mb(&S::IpBytes);
    if (vb > marks.maxVoipBandwidth)
        marks.maxVoipBandwidth = vb;
    // The other traffic is what the IP bytes hold beyond the VoIP bytes, never below none.
    update.timelines[netmon::kNetworkBandwidthTimeline] = {vb * share,
                                                           std::max(ib - vb, 0.0) * share};
    AddBandwidthCharts(d, update);
    AddActivityCharts(d, update);
    AddProfiles(f.current, f.replaying, update);

    if (f.refreshInterval != 0 && std::isfinite(f.refreshInterval)) {
        const double interval = f.refreshInterval;
        const double voip = static_cast<double>(d(&S::VoipPackets)) / interval;
        // Packets per second live; in a replay each sample holds its second's packets, so
        // that the samples of a capture add up to its packets.
        const double perSample = f.replaying ? share : 1.0 / interval;
        update.timelines[netmon::kNetworkActivityTimeline] = {
            static_cast<double>(d(&S::VoipPackets)) * perSample,
            static_cast<double>(d(&S::IpPackets) - d(&S::VoipPackets)) * perSample};
        if (voip > marks.maxVoipPacketRate)
            marks.maxVoipPacketRate = voip;
        update.timelines[netmon::kVoipBandwidthTimeline] = {
            d.Mb(&S::RtpBytes) * share, BytesToMbps(d(&S::SipBytes) + d(&S::H323Bytes), 0) * share};
        const double rateIp =
            static_cast<double>(f.current.IpPackets - f.snapshot.IpPacketsForRate) / interval;
        if (rateIp > marks.maxPacketRate)
            marks.maxPacketRate = rateIp;
        const double byteRate = static_cast<double>(d(&S::IpBytes)) / interval;
        if (byteRate > marks.maxByteRate)
            marks.maxByteRate = byteRate;
    }
    AddTables(f, elapsed, marks, update);
    return update;
}

NetworkMonitorFigures CollectNetworkMonitorFigures(const DisplayStatistics& current,
                                                   const StatisticsSnapshot& snapshot,
                                                   bool replaying, int64_t runSeconds,
                                                   int64_t elapsedCaptureTime) {
    NetworkMonitorFigures f;
    f.current = current;
    f.snapshot = snapshot;
    f.replaying = replaying;
    f.runSeconds = runSeconds;
    f.elapsedCaptureTime = elapsedCaptureTime;
    f.refreshInterval = g_RefreshInterval;
    f.activeSipCalls = static_cast<int64_t>(SipCallList().GetCount());
    f.activeH323Calls = g_ActiveH323Calls.load(kRelaxed);
    f.activeCalls = static_cast<int64_t>(ActiveConnectionList().GetCount());
    f.endpoints = ReadStatisticsFigure(StatisticsFigure::TotalEndpoints);
    f.activeAudioStreams = g_AudioChannelsRtp.load(kRelaxed) + g_AudioChannelsRtcp.load(kRelaxed);
    f.activeVideoStreams = g_VideoChannelsRtp.load(kRelaxed);
    f.sipCallTotal = static_cast<int64_t>(g_SipCallsStarted.load(kRelaxed));
    f.h323CallTotal = static_cast<int64_t>(g_H323CallsStarted.load(kRelaxed));
    f.sipPassed = static_cast<int64_t>(g_SipCallsSucceeded.load(kRelaxed));
    f.sipFailed = static_cast<int64_t>(g_SipCallsFailed.load(kRelaxed));
    f.sipTimedOut = g_TotalSipTimeouts.load(kRelaxed);
    f.h323Passed = static_cast<int64_t>(g_H323CallsSucceeded.load(kRelaxed));
    f.h323Failed = static_cast<int64_t>(g_H323CallsFailed.load(kRelaxed));
    f.h323TimedOut = g_TotalH323Timeouts.load(kRelaxed);

    const auto net = [](NetRow row) { return ProtocolCount{NetPackets(row), NetBytes(row)}; };
    const H323AnalyzerStatistics& h323 = H323Statistics();
    const RtpAnalyzerCounters& rtp = RtpCounters();
    const RtcpAnalyzerStatistics& rtcp = RtcpStatistics();
    f.protocols = {
        net(NetRow::IP),
        net(NetRow::ICMP),
        net(NetRow::UDP),
        net(NetRow::TCP),
        {h323.rasPackets.load(kRelaxed), h323.rasBytes.load(kRelaxed)},
        net(NetRow::TPKT),
        {h323.h225Packets.load(kRelaxed), h323.h225Bytes.load(kRelaxed)},
        {h323.h245Packets.load(kRelaxed), h323.h245Bytes.load(kRelaxed)},
        {current.SipPackets, current.SipBytes},
        {current.MgcpPackets, current.MgcpBytes},
        {current.MegacoPackets, current.MegacoBytes},
        {rtp.packets.load(kRelaxed), rtp.bytes.load(kRelaxed)},
        {rtcp.packets.load(kRelaxed), rtcp.bytes.load(kRelaxed)},
        net(NetRow::HTTP),
        net(NetRow::HTTPS),
        net(NetRow::SMTP),
        net(NetRow::POP3),
        net(NetRow::FTP),
        net(NetRow::SNMP),
        net(NetRow::RTSP),
        net(NetRow::Telnet),
        net(NetRow::Other),
    };
    f.processedPackets = NetPackets(NetRow::Processed);
    f.missedPackets = g_LostPackets.load(kRelaxed);
    f.discardedPackets = g_DiscardedPackets.load(kRelaxed);
    f.ipQueueSize = static_cast<int64_t>(g_IPQueue.GetCount());
    f.rtpLostPackets = g_RtpLostPackets.load(kRelaxed);
    for (size_t i = 0; i < f.metricMeans.size(); ++i)
        f.metricMeans[i] = NetworkMetricSeries(static_cast<NetworkMetric>(i)).GetMean();
    return f;
}

HighWaterMarks LoadHighWaterMarks() {
    HighWaterMarks marks;
    marks.maxConcurrentCalls = g_MaxConcurrentCalls.load(kRelaxed);
    marks.maxVoipBandwidth = g_MaxVoipBandwidth.load(kRelaxed);
    marks.maxVoipPacketRate = g_MaxVoipPacketRate.load(kRelaxed);
    marks.maxPacketRate = g_MaxPacketRate.load(kRelaxed);
    marks.maxByteRate = g_MaxByteRate.load(kRelaxed);
    return marks;
}

void StoreHighWaterMarks(const HighWaterMarks& marks) {
    RaiseHighWaterMark(g_MaxConcurrentCalls, marks.maxConcurrentCalls);
    g_MaxVoipBandwidth.store(marks.maxVoipBandwidth, kRelaxed);
    g_MaxVoipPacketRate.store(marks.maxVoipPacketRate, kRelaxed);
    g_MaxPacketRate.store(marks.maxPacketRate, kRelaxed);
    g_MaxByteRate.store(marks.maxByteRate, kRelaxed);
}
