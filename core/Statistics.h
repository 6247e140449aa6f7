#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Process-wide statistics: session times, event counters, running channel counts, queue
// figures and high-water marks. Plain globals that any thread bumps with one relaxed atomic
// operation; the dump and the reset run while the others keep counting, so the figures of one
// dump need not agree with each other. The per-class instance counters are in
// core/InstanceCounters.h.

// Session times in calendar seconds; 0 means not set. The end time is 0 while a run is active.
extern std::atomic<int64_t> g_SessionStartTime;
extern std::atomic<int64_t> g_SessionEndTime;

// The analyzer's run state, set by the run control and read by the dump and the settings.
extern std::atomic<bool> g_AnalyzerRunning;
extern std::atomic<bool> g_ReplayMode;

// Event counters.
extern std::atomic<int64_t> g_ActiveH323Calls;
extern std::atomic<int64_t> g_TotalCalls;
extern std::atomic<int64_t> g_CallsCompleted;
extern std::atomic<int64_t> g_TotalErrors;
extern std::atomic<int64_t> g_TotalWarnings;
extern std::atomic<int64_t> g_TotalH323Timeouts;
extern std::atomic<int64_t> g_TotalSipTimeouts;
extern std::atomic<int64_t> g_SnmpTrapsSent;
extern std::atomic<int64_t> g_Alerts;
extern std::atomic<int64_t> g_Alarms;
extern std::atomic<int64_t> g_DiscardedPackets;
extern std::atomic<int64_t> g_LostPackets;
// The RTP packets every stream has lost so far (its sequence gaps less its duplicates), the
// ended pieces of streams included.
extern std::atomic<int64_t> g_RtpLostPackets;

// Running counts of media channels, raised and lowered by the lists that hold them.
extern std::atomic<int64_t> g_AudioChannelsRtp;
extern std::atomic<int64_t> g_VideoChannelsRtp;
extern std::atomic<int64_t> g_UnknownChannelsRtp;
extern std::atomic<int64_t> g_AudioChannelsRtcp;
extern std::atomic<int64_t> g_VideoChannelsRtcp;

// Queue figures: the largest entry count seen in the IP queue, and the input-queue recovery.
extern std::atomic<int32_t> g_IPQueueMaximumSize;
extern std::atomic<bool> g_InputQueueRecovery;
extern std::atomic<int32_t> g_RecoveryAttempts;

// High-water marks kept by the main view.
extern std::atomic<int32_t> g_MaxConcurrentCalls;
extern std::atomic<double> g_MaxVoipBandwidth;  // Mb/s
extern std::atomic<double> g_MaxPacketRate;     // packets per second
extern std::atomic<double> g_MaxVoipPacketRate; // VoIP packets per second
extern std::atomic<double> g_MaxByteRate;       // bytes per second

// Keeps the larger of the mark and the value (for the running maxima above).
void RaiseHighWaterMark(std::atomic<int32_t>& mark, int32_t value);

// Figures of the dump that other subsystems own (list sizes, queues they create, the processed
// frames of the network statistics). Each answers through a function that its owner installs
// at start-up; a figure without one prints as 0.
enum class StatisticsFigure : int {
    ActiveVoipCalls,
    ActiveSipCalls,
    ActiveRegistrations,
    TotalEndpoints,
    WatchList,
    ErrorList,
    InactiveList,
    RegistrationList,
    CurrentRtpChannels,
    CurrentRtcpChannels,
    EndpointList,
    EndpointEps,
    EndpointTts,
    Watches,
    CallFilters,
    RogueChannels,
    ActiveEndpoints,
    CallSummaryList,
    WatchSummaryList,
    ErrorCategories,
    CommandQueueSize,
    DataQueueSize,
    DumpQueueSize,
    SnmpQueueSize,
    ProcessedPackets,
    ApoObjectsCurrent,
    // The SIP messages read in spite of a malformed header, those whose text did not parse, and
    // those too long to take.
    SipMessagesMalformed,
    SipParseErrors,
    SipMessagesOversized,
    kCount
};
using StatisticsFigureSource = int64_t (*)();
// nullptr removes the source.
void SetStatisticsFigureSource(StatisticsFigure figure, StatisticsFigureSource source);
int64_t ReadStatisticsFigure(StatisticsFigure figure);

// The data-connection lists print their own added/removed lines into the dump.
using StatisticsLinesSource = void (*)(std::vector<std::string>& lines);
void SetDataConnectionCountsSource(StatisticsLinesSource source);

// Counters that other subsystems keep beside these and that are reset with them: each owner
// adds a function that zeroes its own. Hooks run in the order they were added.
using StatisticsResetHook = void (*)();
void AddStatisticsResetHook(StatisticsResetHook hook);
void RemoveStatisticsResetHook(StatisticsResetHook hook);

// Zeroes every counter of this file, of core/InstanceCounters.h, core/LimitRefusals.h and
// core/LostOutputs.h (its counts since a reset), the session times and the high-water marks,
// then runs the reset hooks. The network statistics block is left alone.
void ResetStatistics();

// The platform's memory figures, in bytes (the load in percent).
struct MemoryStatus {
    uint32_t memoryLoad = 0;
    uint64_t totalPhysical = 0;
    uint64_t freePhysical = 0;
    uint64_t totalPaging = 0;
    uint64_t freePaging = 0;
    uint64_t totalVirtual = 0;
    uint64_t freeVirtual = 0;
    uint64_t freeExtended = 0;
};

// Reads the memory figures from /proc/meminfo (physical: MemTotal and MemAvailable; paging:
// CommitLimit and what Committed_AS leaves of it) and /proc/self/status (virtual: the user
// address space less VmSize). False when /proc/meminfo cannot be read.
bool ReadMemoryStatus(MemoryStatus& status);
// Parses the text of /proc/meminfo into the physical and paging figures; false when MemTotal
// is missing.
bool ParseMemInfo(const std::string& text, MemoryStatus& status);

// The lines of the memory report and of the statistics dump, as DumpMemoryStatus and
// DumpStatistics write them. `now` (calendar seconds) ends the duration of a running session.
std::vector<std::string> MemoryStatusLines(const MemoryStatus& status);
std::vector<std::string> StatisticsDumpLines(time_t now, const MemoryStatus& memory);

// "%Dd %H:%M:%S" from one day up, else "%H:%M:%S"; a negative span counts as 0.
std::string FormatSessionDuration(int64_t seconds);

// Write the reports to the debug log, whatever its level.
void DumpMemoryStatus();
void DumpStatistics();
