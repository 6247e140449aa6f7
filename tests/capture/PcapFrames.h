#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testkit {

// One frame of a classic libpcap file.
struct PcapFrame {
    int64_t microseconds = 0;
    uint32_t wireLength = 0;
    std::vector<uint8_t> bytes;
};

// The frames of a classic libpcap file (either byte order, micro- or nanosecond stamps); empty
// for anything else.
std::vector<PcapFrame> ReadPcapFrames(const std::filesystem::path& path);

} // namespace testkit
