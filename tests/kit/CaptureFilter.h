#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace testkit {

// Copies the frames of a capture file that match a capture filter (tcpdump syntax, e.g. "not
// port 5060") into a new libpcap file, times and link type kept: a test derives the capture it
// needs from the shared test data. The number of frames written, or -1 when a file or the
// filter fails.
int64_t FilterCapture(const std::filesystem::path& from, const std::filesystem::path& to,
                      const std::string& filter);

} // namespace testkit
