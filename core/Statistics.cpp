#include "core/Statistics.h"

#include "core/ActionItem.h"
#include "core/InstanceCounters.h"
#include "core/LimitRefusals.h"
#include "core/Log.h"
#include "core/LostOutputs.h"
#include "core/Queue.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/resource.h>

std::atomic<int64_t> g_SessionStartTime{0};
std::atomic<int64_t> g_SessionEndTime{0};
std::atomic<bool> g_AnalyzerRunning{false};
std::atomic<bool> g_ReplayMode{false};

std::atomic<int64_t> g_ActiveH323Calls{0};
std::atomic<int64_t> g_TotalCalls{0};
std::atomic<int64_t> g_CallsCompleted{0};
std::atomic<int64_t> g_TotalErrors{0};
std::atomic<int64_t> g_TotalWarnings{0};
std::atomic<int64_t> g_TotalH323Timeouts{0};
std::atomic<int64_t> g_TotalSipTimeouts{0};
std::atomic<int64_t> g_SnmpTrapsSent{0};
std::atomic<int64_t> g_Alerts{0};
std::atomic<int64_t> g_Alarms{0};
std::atomic<int64_t> g_DiscardedPackets{0};
std::atomic<int64_t> g_LostPackets{0};
std::atomic<int64_t> g_RtpLostPackets{0};

std::atomic<int64_t> g_AudioChannelsRtp{0};
std::atomic<int64_t> g_VideoChannelsRtp{0};
std::atomic<int64_t> g_UnknownChannelsRtp{0};
std::atomic<int64_t> g_AudioChannelsRtcp{0};
std::atomic<int64_t> g_VideoChannelsRtcp{0};

std::atomic<int32_t> g_IPQueueMaximumSize{0};
std::atomic<bool> g_InputQueueRecovery{false};
std::atomic<int32_t> g_RecoveryAttempts{0};

std::atomic<int32_t> g_MaxConcurrentCalls{0};
std::atomic<double> g_MaxVoipBandwidth{0.0};
std::atomic<double> g_MaxPacketRate{0.0};
std::atomic<double> g_MaxVoipPacketRate{0.0};
std::atomic<double> g_MaxByteRate{0.0};

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

std::atomic<StatisticsFigureSource> g_FigureSources[static_cast<size_t>(StatisticsFigure::kCount)];
std::atomic<StatisticsLinesSource> g_DataConnectionCounts{nullptr};

std::mutex g_ResetHooksLock;
std::vector<StatisticsResetHook> g_ResetHooks; // guarded by g_ResetHooksLock

std::atomic<int64_t>* const kCountersToReset[] = {
    &g_ActiveH323Calls,
    &g_TotalCalls,
    &g_CallsCompleted,
    &g_TotalErrors,
    &g_TotalWarnings,
    &g_TotalH323Timeouts,
    &g_TotalSipTimeouts,
    &g_SnmpTrapsSent,
    &g_Alerts,
    &g_Alarms,
    &g_DiscardedPackets,
    &g_LostPackets,
    &g_RtpLostPackets,
    &g_AudioChannelsRtp,
    &g_VideoChannelsRtp,
    &g_UnknownChannelsRtp,
    &g_AudioChannelsRtcp,
    &g_VideoChannelsRtcp,
    &g_SessionStartTime,
    &g_SessionEndTime,
};

constexpr const char* kStars = "***************************************************************";

std::string Thousands64(int64_t value) {
    std::string text;
    FormatThousands64String(value, text);
    return text;
}

std::string Thousands32(int32_t value) {
    std::string text;
    FormatThousandsString(value, text);
    return text;
}

std::string DecimalThousands(double value, int decimals) {
    std::string text;
    FormatDecimalThousandsString(value, decimals, text);
    return text;
}

std::string Figure(StatisticsFigure figure) {
    return Thousands64(ReadStatisticsFigure(figure));
}

// The local "%c" form of a calendar time.
std::string LocalDateTime(int64_t seconds) {
    time_t value = static_cast<time_t>(seconds);
    struct tm local = {};
    if (localtime_r(&value, &local) == nullptr)
        return "";
    char buffer[128];
    size_t length = strftime(buffer, sizeof buffer, "%c", &local);
    return std::string(buffer, length);
}

const char* IPQueueStatus() {
    if (!g_AnalyzerRunning.load(kRelaxed))
        return "Stopped";
    if (g_InputQueueRecovery.load(kRelaxed))
        return "Recovery";
    if (g_ReplayMode.load(kRelaxed))
        return "Replaying";
    return "Online";
}

// A "**    <number> <label>" line.
std::string CountLine(const std::string& number, const char* label) {
    return StrFormat("**    %s %s", number.c_str(), label);
}

void AppendSessionStats(std::vector<std::string>& lines, time_t now) {
    const int64_t start = g_SessionStartTime.load(kRelaxed);
    const int64_t end = g_SessionEndTime.load(kRelaxed);
    lines.push_back("** Session Stats **");
    lines.push_back(
        StrFormat("**    Session Type:     %s", g_ReplayMode.load(kRelaxed) ? "Replay" : "Live"));
    lines.push_back(StrFormat("**    Session Status:   %s",
                              g_AnalyzerRunning.load(kRelaxed) ? "Running" : "Stopped"));
    lines.push_back(StrFormat("**    Session Started:  %s", LocalDateTime(start).c_str()));
    if (end > 0)
        lines.push_back(StrFormat("**    Session Ended:    %s", LocalDateTime(end).c_str()));
    const int64_t until = end > 0 ? end : static_cast<int64_t>(now);
    lines.push_back(
        StrFormat("**    Session Duration: %s", FormatSessionDuration(until - start).c_str()));
}

void AppendCallStats(std::vector<std::string>& lines) {
    lines.push_back("** Active Calls **");
    lines.push_back(CountLine(Figure(StatisticsFigure::ActiveVoipCalls), "Active VoIP Calls"));
    lines.push_back(CountLine(Figure(StatisticsFigure::ActiveSipCalls), "Active SIP Calls"));
    lines.push_back(CountLine(Thousands64(g_ActiveH323Calls.load(kRelaxed)), "Active H.323 Calls"));
    lines.push_back(
        CountLine(Figure(StatisticsFigure::ActiveRegistrations), "Active Registrations"));

    lines.push_back("** Call Stats **");
    lines.push_back(CountLine(Thousands64(g_TotalCalls.load(kRelaxed)), "Total Calls"));
    lines.push_back(CountLine(Thousands64(g_CallsCompleted.load(kRelaxed)), "Calls Completed"));
    lines.push_back(CountLine(Thousands64(g_TotalErrors.load(kRelaxed)), "Total Errors"));
    lines.push_back(CountLine(Thousands64(g_TotalWarnings.load(kRelaxed)), "Total Warnings"));
    lines.push_back(CountLine(Figure(StatisticsFigure::TotalEndpoints), "Total Endpoints"));
    lines.push_back(
        CountLine(Thousands64(g_TotalH323Timeouts.load(kRelaxed)), "Total H.323 Timeouts"));
    lines.push_back(
        CountLine(Thousands64(g_TotalSipTimeouts.load(kRelaxed)), "Total SIP Timeouts"));
    // What the limits of the options kept out of the figures above.
    lines.push_back(CountLine(Thousands64(LimitRefusals(RefusingLimit::Calls)),
                              "Calls Refused (Maximum Calls)"));
    lines.push_back(CountLine(Thousands64(LimitRefusals(RefusingLimit::Registrations)),
                              "Registrations Refused (Maximum Registrations)"));
    lines.push_back(CountLine(Thousands64(LimitRefusals(RefusingLimit::RogueStreams)),
                              "Rogue Streams Refused (Rogue Stream Limit)"));
    // What write errors (a full disk) kept out of the reports and the trace files.
    lines.push_back(CountLine(Thousands64(LostOutputs(LostOutput::ReportRows)),
                              "Report Rows Lost (Write Errors)"));
    lines.push_back(CountLine(Thousands64(LostOutputs(LostOutput::TraceFiles)),
                              "Trace Files Lost (Write Errors)"));

    lines.push_back("** VoIP Media/QoS Channels **");
    lines.push_back(
        CountLine(Thousands64(g_AudioChannelsRtp.load(kRelaxed)), "Audio Channels (RTP)"));
    lines.push_back(
        CountLine(Thousands64(g_VideoChannelsRtp.load(kRelaxed)), "Video Channels (RTP)"));
    lines.push_back(
        CountLine(Thousands64(g_UnknownChannelsRtp.load(kRelaxed)), "Unknown Channels (RTP)"));
    lines.push_back(
        CountLine(Thousands64(g_AudioChannelsRtcp.load(kRelaxed)), "Audio Channels (RTCP)"));
    lines.push_back(
        CountLine(Thousands64(g_VideoChannelsRtcp.load(kRelaxed)), "Video Channels (RTCP)"));
}

void AppendListStats(std::vector<std::string>& lines) {
    struct ListLine {
        StatisticsFigure figure;
        const char* label;
    };
    static constexpr ListLine kLists[] = {
        {StatisticsFigure::WatchList, "Watch List"},
        {StatisticsFigure::ErrorList, "Error List"},
        {StatisticsFigure::InactiveList, "Inactive List"},
        {StatisticsFigure::RegistrationList, "Registration List"},
        {StatisticsFigure::CurrentRtpChannels, "Current RTP Channels"},
        {StatisticsFigure::CurrentRtcpChannels, "Current RTCP Channels"},
        {StatisticsFigure::EndpointList, "Endpoint List"},
        {StatisticsFigure::EndpointEps, "Endpoint EP's"},
        {StatisticsFigure::EndpointTts, "Endpoint TT's"},
        {StatisticsFigure::Watches, "Watches"},
        {StatisticsFigure::CallFilters, "Call Filters"},
        {StatisticsFigure::RogueChannels, "Rogue Channels"},
        {StatisticsFigure::ActiveEndpoints, "Active Endpoints"},
        {StatisticsFigure::CallSummaryList, "Call Summary List"},
        {StatisticsFigure::WatchSummaryList, "Watch Summary List"},
    };
    lines.push_back("** List Stats **");
    for (const ListLine& list : kLists)
        lines.push_back(CountLine(Figure(list.figure), list.label));
    lines.push_back(CountLine(Thousands64(g_SnmpTrapsSent.load(kRelaxed)), "SNMP Traps Sent"));
    if (StatisticsLinesSource source = g_DataConnectionCounts.load(kRelaxed))
        source(lines);

    lines.push_back("** Alerts & Alarms **");
    lines.push_back(CountLine(Thousands64(g_Alerts.load(kRelaxed)), "Alerts"));
    lines.push_back(CountLine(Thousands64(g_Alarms.load(kRelaxed)), "Alarms"));
    lines.push_back(CountLine(Figure(StatisticsFigure::ErrorCategories), "Error Categories"));
}

void AppendQueueStats(std::vector<std::string>& lines) {
    auto size = [](size_t count) { return Thousands64(static_cast<int64_t>(count)); };
    lines.push_back("** Queue Stats **");
    lines.push_back(StrFormat("**    IP Queue Status:        %s", IPQueueStatus()));
    lines.push_back(
        StrFormat("**    Current Size:           %s", size(g_IPQueue.GetCount()).c_str()));
    lines.push_back(StrFormat("**    Maximum Size:           %s",
                              Thousands32(g_IPQueueMaximumSize.load(kRelaxed)).c_str()));
    lines.push_back(StrFormat("**    Recovery Attempts:      %s",
                              Thousands32(g_RecoveryAttempts.load(kRelaxed)).c_str()));
    lines.push_back(
        StrFormat("**    Action Queue Size:      %s", size(g_ActionQueue.GetCount()).c_str()));
    lines.push_back(StrFormat("**    Command Queue Size:     %s",
                              Figure(StatisticsFigure::CommandQueueSize).c_str()));
    lines.push_back(StrFormat("**    Data Queue Size:        %s",
                              Figure(StatisticsFigure::DataQueueSize).c_str()));
    lines.push_back(StrFormat("**    Dump Queue Size:        %s",
                              Figure(StatisticsFigure::DumpQueueSize).c_str()));
    lines.push_back(StrFormat("**    SNMP Queue Size:        %s",
                              Figure(StatisticsFigure::SnmpQueueSize).c_str()));
}

void AppendPacketStats(std::vector<std::string>& lines) {
    const int64_t processed = ReadStatisticsFigure(StatisticsFigure::ProcessedPackets);
    const int64_t discarded = g_DiscardedPackets.load(kRelaxed);
    const int64_t lost = g_LostPackets.load(kRelaxed);
    const int64_t total = processed + discarded + lost;

    lines.push_back("** Packet Stats **");
    if (total == 0) {
        lines.push_back("**    Total Packets: N/C");
        lines.push_back("**    Processed:     N/C");
        lines.push_back("**    Discarded:     N/C");
        lines.push_back("**    Lost:          N/C");
    } else {
        lines.push_back(StrFormat("**    Total Packets: %s", Thousands64(total).c_str()));
        lines.push_back(StrFormat("**    Processed:     %s", Thousands64(processed).c_str()));
        lines.push_back(StrFormat("**    Discarded:     %s", Thousands64(discarded).c_str()));
        lines.push_back(StrFormat("**    Lost:          %s", Thousands64(lost).c_str()));
    }

    lines.push_back("** VoIP High-Water Marks **");
    if (processed >= 100) {
        lines.push_back(StrFormat("**    Highest concurrent calls: %s",
                                  Thousands32(g_MaxConcurrentCalls.load(kRelaxed)).c_str()));
        lines.push_back(StrFormat("**    Highest bandwidth:        %sMb/s",
                                  DecimalThousands(g_MaxVoipBandwidth.load(kRelaxed), 2).c_str()));
        lines.push_back(StrFormat("**    Highest packet rate:      %s/sec",
                                  DecimalThousands(g_MaxPacketRate.load(kRelaxed), 0).c_str()));
    } else {
        lines.push_back("**    Highest concurrent calls: N/C");
        lines.push_back("**    Highest bandwidth:        N/C");
        lines.push_back("**    Highest packet rate:      N/C");
    }
}

// The SIP messages the analyzer could not take whole. They come after the memory report, the
// dump's last block before these, so that every earlier line keeps its place.
void AppendSipFaults(std::vector<std::string>& lines) {
    lines.push_back("** SIP Faults **");
    lines.push_back(
        CountLine(Figure(StatisticsFigure::SipMessagesMalformed), "SIP Messages Malformed"));
    lines.push_back(CountLine(Figure(StatisticsFigure::SipParseErrors), "SIP Parse Errors"));
    lines.push_back(
        CountLine(Figure(StatisticsFigure::SipMessagesOversized), "SIP Messages Oversized"));
}

void AppendCounters(std::vector<std::string>& lines) {
    lines.push_back("** Counters  **");
    for (size_t index = 0; index < kInstanceCounterCount; ++index) {
        const auto counter = static_cast<InstanceCounter>(index);
        if (counter == InstanceCounter::ApoObjectsCreated)
            lines.push_back(
                CountLine(Figure(StatisticsFigure::ApoObjectsCurrent), "APO Objects Current"));
        lines.push_back(
            CountLine(Thousands64(ReadCounter(counter)), InstanceCounterLabel(counter)));
    }
}

// The value of a "Key:   number kB" line of /proc/meminfo, in bytes.
bool MemInfoValue(const std::string& text, const char* key, uint64_t& bytes) {
    std::istringstream in(text);
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::istringstream fields(line.substr(prefix.size()));
        uint64_t value = 0;
        std::string unit;
        if (!(fields >> value))
            return false;
        fields >> unit;
        bytes = unit == "kB" ? value * 1024 : value;
        return true;
    }
    return false;
}

std::string ReadWholeFile(const char* path) {
    std::ifstream in(path);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The user address space of the process: its limit when one is set, else what 64-bit Linux
// gives a process (128 TiB).
uint64_t UserAddressSpace() {
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return limit.rlim_cur;
    return sizeof(void*) == 8 ? (uint64_t{1} << 47) : (uint64_t{3} << 30);
}

void WriteLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.empty())
            LogNewLine();
        else
            LogOverride("%s", line.c_str());
    }
}

} // namespace

void RaiseHighWaterMark(std::atomic<int32_t>& mark, int32_t value) {
    int32_t current = mark.load(kRelaxed);
    while (value > current && !mark.compare_exchange_weak(current, value, kRelaxed)) {
    }
}

void SetStatisticsFigureSource(StatisticsFigure figure, StatisticsFigureSource source) {
    size_t index = static_cast<size_t>(figure);
    if (index < std::size(g_FigureSources))
        g_FigureSources[index].store(source, kRelaxed);
}

int64_t ReadStatisticsFigure(StatisticsFigure figure) {
    size_t index = static_cast<size_t>(figure);
    if (index >= std::size(g_FigureSources))
        return 0;
    StatisticsFigureSource source = g_FigureSources[index].load(kRelaxed);
    return source != nullptr ? source() : 0;
}

void SetDataConnectionCountsSource(StatisticsLinesSource source) {
    g_DataConnectionCounts.store(source, kRelaxed);
}

void AddStatisticsResetHook(StatisticsResetHook hook) {
    if (hook == nullptr)
        return;
    std::lock_guard lock(g_ResetHooksLock);
    g_ResetHooks.push_back(hook);
}

void RemoveStatisticsResetHook(StatisticsResetHook hook) {
    std::lock_guard lock(g_ResetHooksLock);
    std::erase(g_ResetHooks, hook);
}

void ResetStatistics() {
    for (std::atomic<int64_t>* counter : kCountersToReset)
        counter->store(0, kRelaxed);
    g_IPQueueMaximumSize.store(0, kRelaxed);
    g_InputQueueRecovery.store(false, kRelaxed);
    g_RecoveryAttempts.store(0, kRelaxed);
    g_MaxConcurrentCalls.store(0, kRelaxed);
    g_MaxVoipBandwidth.store(0.0, kRelaxed);
    g_MaxPacketRate.store(0.0, kRelaxed);
    g_MaxVoipPacketRate.store(0.0, kRelaxed);
    g_MaxByteRate.store(0.0, kRelaxed);
    ResetInstanceCounters();
    ResetLimitRefusals();
    ResetLostOutputs();

    std::vector<StatisticsResetHook> hooks;
    {
        std::lock_guard lock(g_ResetHooksLock);
        hooks = g_ResetHooks;
    }
    for (StatisticsResetHook hook : hooks)
        hook();
}

std::string FormatSessionDuration(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t days = seconds / 86400;
    const int hours = static_cast<int>(seconds / 3600 % 24);
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int secs = static_cast<int>(seconds % 60);
    if (days > 0)
        return StrFormat("%lldd %02d:%02d:%02d", static_cast<long long>(days), hours, minutes,
                         secs);
    return StrFormat("%02d:%02d:%02d", hours, minutes, secs);
}

bool ParseMemInfo(const std::string& text, MemoryStatus& status) {
    uint64_t total = 0;
    if (!MemInfoValue(text, "MemTotal", total) || total == 0)
        return false;
    uint64_t available = 0;
    if (!MemInfoValue(text, "MemAvailable", available))
        MemInfoValue(text, "MemFree", available);
    available = std::min(available, total);
    status.totalPhysical = total;
    status.freePhysical = available;
    status.memoryLoad = static_cast<uint32_t>((total - available) * 100 / total);

    uint64_t commitLimit = 0;
    uint64_t committed = 0;
    MemInfoValue(text, "CommitLimit", commitLimit);
    MemInfoValue(text, "Committed_AS", committed);
    status.totalPaging = commitLimit;
    status.freePaging = commitLimit > committed ? commitLimit - committed : 0;
    return true;
}

bool ReadMemoryStatus(MemoryStatus& status) {
    status = MemoryStatus();
    if (!ParseMemInfo(ReadWholeFile("/proc/meminfo"), status))
        return false;
    uint64_t used = 0;
    MemInfoValue(ReadWholeFile("/proc/self/status"), "VmSize", used);
    status.totalVirtual = UserAddressSpace();
    status.freeVirtual = status.totalVirtual > used ? status.totalVirtual - used : 0;
    status.freeExtended = 0;
    return true;
}

std::vector<std::string> MemoryStatusLines(const MemoryStatus& status) {
    constexpr int kWidth = 7;
    constexpr uint64_t kDivisor = 1024;
    auto decimal = [](uint64_t bytes) { return static_cast<long long>(bytes / kDivisor); };
    auto hex = [](uint64_t bytes) { return static_cast<unsigned long long>(bytes / kDivisor); };
    return {
        "** Memory **",
        StrFormat("**   %ld percent of memory is in use.", static_cast<long>(status.memoryLoad)),
        StrFormat("**   There are %*lld total %sbytes of physical memory.", kWidth,
                  decimal(status.totalPhysical), "K"),
        StrFormat("**   There are %*lld free %sbytes of physical memory.", kWidth,
                  decimal(status.freePhysical), "K"),
        StrFormat("**   There are %*lld total %sbytes of paging file.", kWidth,
                  decimal(status.totalPaging), "K"),
        StrFormat("**   There are %*lld free %sbytes of paging file.", kWidth,
                  decimal(status.freePaging), "K"),
        StrFormat("**   There are %*llx total %sbytes of virtual memory.", kWidth,
                  hex(status.totalVirtual), "K"),
        StrFormat("**   There are %*llx free %sbytes of virtual memory.", kWidth,
                  hex(status.freeVirtual), "K"),
        StrFormat("**   There are %*llx free %sbytes of extended memory.", kWidth,
                  hex(status.freeExtended), "K"),
    };
}

std::vector<std::string> StatisticsDumpLines(time_t now, const MemoryStatus& memory) {
    std::vector<std::string> lines;
    lines.reserve(260);
    lines.push_back("");
    lines.push_back(kStars);
    lines.push_back("*******************   Current  Statistics   ***********");
    AppendSessionStats(lines, now);
    AppendCallStats(lines);
    AppendListStats(lines);
    AppendQueueStats(lines);
    AppendPacketStats(lines);
    AppendCounters(lines);
    for (std::string& line : MemoryStatusLines(memory))
        lines.push_back(std::move(line));
    AppendSipFaults(lines);
    lines.push_back(kStars);
    lines.push_back(kStars);
    return lines;
}

void DumpMemoryStatus() {
    MemoryStatus status;
    if (!ReadMemoryStatus(status)) {
        LogOverride("** Memory **");
        LogOverride("**   The memory status could not be read.");
        return;
    }
    WriteLines(MemoryStatusLines(status));
}

void DumpStatistics() {
    MemoryStatus memory;
    const bool haveMemory = ReadMemoryStatus(memory);
    std::vector<std::string> lines = StatisticsDumpLines(time(nullptr), memory);
    if (!haveMemory) {
        // Keep the report's shape, but say that its figures are missing.
        auto memoryLine = std::find(lines.begin(), lines.end(), "** Memory **");
        if (memoryLine != lines.end()) {
            const auto figures = static_cast<std::ptrdiff_t>(MemoryStatusLines(memory).size());
            memoryLine = lines.erase(memoryLine + 1, memoryLine + figures);
            lines.insert(memoryLine, "**   The memory status could not be read.");
        }
    }
    WriteLines(lines);
}
