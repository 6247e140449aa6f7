#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

class CAPOList;

namespace testkit {

// One frame of a libpcap or pcapng file, as libpcap reads it.
struct PcapFrame {
    int64_t microseconds = 0;
    uint32_t wireLength = 0;
    std::vector<uint8_t> bytes;
};

// The frames of a capture file; empty when libpcap cannot open it.
std::vector<PcapFrame> ReadPcapFrames(const std::filesystem::path& path);

// Runs every frame through the IP layer as the IP thread would (adapter -2: a replay), with
// `flows` as the flow list.
void AnalyzeFrames(const std::vector<PcapFrame>& frames, CAPOList& flows);

} // namespace testkit
