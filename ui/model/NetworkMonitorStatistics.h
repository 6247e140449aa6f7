#pragma once

#include "calls/NetworkMetrics.h"
#include "ui/model/DisplayStatistics.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What one refresh writes into the Network Monitor: the traffic of the last interval (the
// display statistics minus the snapshot of the previous refresh) into the activity and
// bandwidth charts and timelines, the cumulative counts into the profile charts and the
// tables, and the high-water marks of the VoIP traffic. Computed without a window, applied by
// the panel.

// Chart and timeline ids of the panel.
namespace netmon {
inline constexpr int kCallActivityTimeline = 1001;  // "VoIP Call Activity by Protocol"
inline constexpr int kVoipBandwidthTimeline = 1002; // "VoIP Bandwidth"
inline constexpr int kNetworkBandwidthTimeline = 1003;
inline constexpr int kNetworkActivityTimeline = 1004;
inline constexpr int kMediaBandwidthTimeline = 1005;
inline constexpr int kMediaActivityTimeline = 1006;
inline constexpr int kVoipActivityTimeline = 1051; // on the sub-tabs; also chart 1051
inline constexpr int kHttpPacketProfile =
    6302 + 100000; // carries id 6302 on screen, as the VoIP one
inline constexpr int kProtocolTable = 5101;
inline constexpr int kProcessingTable = 5102;
inline constexpr int kCallMetricsTable = 5103;
inline constexpr int kMaximumsTable = 5104;
inline constexpr int kAverageMetricsTable = 5105;
} // namespace netmon

// The packets and bytes of one protocol counter.
struct ProtocolCount {
    int64_t packets = 0;
    int64_t bytes = 0;
};

// Everything one refresh reads besides the display statistics.
struct NetworkMonitorFigures {
    DisplayStatistics current;
    StatisticsSnapshot snapshot;
    bool replaying = false;
    // Live: whole seconds since the analyzer started; replay: the elapsed capture time.
    int64_t runSeconds = 0;
    int64_t elapsedCaptureTime = 0; // microseconds
    double refreshInterval = 0.0;

    int64_t activeSipCalls = 0;
    int64_t activeH323Calls = 0;
    int64_t activeCalls = 0; // entries of the active call list
    int64_t endpoints = 0;
    int64_t activeAudioStreams = 0;
    int64_t activeVideoStreams = 0;
    int64_t sipCallTotal = 0;
    int64_t h323CallTotal = 0;
    int64_t sipPassed = 0;
    int64_t sipFailed = 0;
    int64_t sipTimedOut = 0;
    int64_t h323Passed = 0;
    int64_t h323Failed = 0;
    int64_t h323TimedOut = 0;

    // Table 5101, by row: IP, ICMP, UDP, TCP, RAS, TPKT, H.225, H.245, SIP, MGCP, MEGACO, RTP,
    // RTCP, HTTP, HTTPS, SMTP, POP3, FTP, SNMP, RTSP, Telnet, Other (H.323 is the display's).
    std::array<ProtocolCount, 22> protocols{};

    int64_t processedPackets = 0;
    int64_t missedPackets = 0;
    int64_t discardedPackets = 0;
    int64_t ipQueueSize = 0;
    int64_t rtpLostPackets = 0;

    // Running means of table 5105, rows 0-4 then 6-7.
    std::array<double, kNetworkMetricCount> metricMeans{};
};

// The program-wide maxima; each only grows during a run.
struct HighWaterMarks {
    int32_t maxConcurrentCalls = 0;
    double maxVoipBandwidth = 0.0;
    double maxVoipPacketRate = 0.0;
    double maxPacketRate = 0.0;
    double maxByteRate = 0.0;
};

struct TableCell {
    int row = 0;
    int column = 0;
    std::string text;
    friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct NetworkMonitorUpdate {
    // False in the first second of a live run: nothing changes.
    bool updated = false;
    // Values from index 0 on; a chart not listed keeps what it shows.
    std::map<int, std::vector<double>> charts;
    // (first series, second series).
    std::map<int, std::pair<double, double>> timelines;
    // How many samples each timeline takes of this refresh. Live one; in a replay one per
    // whole second of capture time the refresh covers (at least one), each holding its share
    // of the traffic: an import runs its refreshes late, the first of them covering many
    // seconds and those after it none, and the timeline still shows every second. 0: none.
    int timelineSamples = 1;
    // A timeline's first sample only starts its trace: a replay's timelines start from an
    // empty second before the capture, so that its first second is drawn.
    bool startsFromNothing = false;
    std::map<int, std::vector<TableCell>> tables;
};

// Megabits of `bytes`, per second when `seconds` is not 0; never below 0.
double BytesToMbps(int64_t bytes, double seconds);
double BytesToKbps(int64_t bytes, double seconds);
double BytesToMegabytes(int64_t bytes);

// The elapsed run time E of a refresh: live the whole seconds since the start, in a replay the
// capture time, at least one second.
double NetworkMonitorElapsed(const NetworkMonitorFigures& figures);

// The samples a replay's refresh of `interval` seconds of capture time stands for: none when
// the capture time stood still and no packet came (a late refresh behind one that saw it all).
int ReplayTimelineSamples(double interval, bool traffic);

// The values of one refresh; raises the marks.
NetworkMonitorUpdate MakeNetworkMonitorUpdate(const NetworkMonitorFigures& figures,
                                              HighWaterMarks& marks);

// The figures as the analyzers' counters hold them now.
NetworkMonitorFigures CollectNetworkMonitorFigures(const DisplayStatistics& current,
                                                   const StatisticsSnapshot& snapshot,
                                                   bool replaying, int64_t runSeconds,
                                                   int64_t elapsedCaptureTime);
// The program's marks (core/Statistics.h) as the update reads them, and written back.
HighWaterMarks LoadHighWaterMarks();
void StoreHighWaterMarks(const HighWaterMarks& marks);
