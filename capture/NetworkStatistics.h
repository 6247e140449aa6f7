#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The network statistics block: one packet and one byte counter per row of the network
// statistics display. The IP thread and the layers bump them; the view reads them. Reset by
// ResetLayerStatistics at every start of the IP thread, never by ResetStatistics.
enum class NetRow : size_t {
    Processed, // frames taken by the IP thread (packets only)
    IP,
    ICMP,
    TCP,
    UDP,
    TPKT,
    SNMP,
    RTSP,
    MGCP,
    MEGACO,
    POP3,
    HTTP,
    HTTPS,
    FTP,
    SMTP,
    Telnet,
    Other,
    // Datagrams cut short by the capture's snap length: counted apart from protocol faults.
    Truncated,
    kCount
};

inline constexpr size_t kNetRowCount = static_cast<size_t>(NetRow::kCount);

struct NetworkStatisticsBlock {
    std::atomic<int64_t> packets[kNetRowCount];
    std::atomic<int64_t> bytes[kNetRowCount];
};

extern NetworkStatisticsBlock g_NetworkStatistics;

// Only the IP thread counts, so a counter is read and written back without a locked
// read-modify-write; being atomic, a reader on another thread still sees whole values.
inline void CountNet(NetRow row, int64_t bytes) {
    const auto index = static_cast<size_t>(row);
    std::atomic<int64_t>& packets = g_NetworkStatistics.packets[index];
    std::atomic<int64_t>& total = g_NetworkStatistics.bytes[index];
    packets.store(packets.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    total.store(total.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

inline int64_t NetPackets(NetRow row) {
    return g_NetworkStatistics.packets[static_cast<size_t>(row)].load(std::memory_order_relaxed);
}

inline int64_t NetBytes(NetRow row) {
    return g_NetworkStatistics.bytes[static_cast<size_t>(row)].load(std::memory_order_relaxed);
}

// Zeroes the block and runs the hooks of the analyzers that keep counters of the same block
// (the media analysis resets its network metric series through one). Returns 0.
int ResetLayerStatistics();

using LayerStatisticsResetHook = void (*)();
void AddLayerStatisticsResetHook(LayerStatisticsResetHook hook);
