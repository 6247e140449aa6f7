#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testkit {

// One frame of a libpcap or pcapng file, as libpcap reads it.
struct PcapFrame {
    int64_t microseconds = 0;
    uint32_t wireLength = 0;
    std::vector<uint8_t> bytes;
};

// The frames of a capture file; empty when libpcap cannot open it.
std::vector<PcapFrame> ReadPcapFrames(const std::filesystem::path& path);

} // namespace testkit
