#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <pcap/pcap.h>

namespace testkit {

// One frame as the capture gives it.
struct TestFrame {
    std::vector<uint8_t> bytes;
    int32_t seconds = 0;
    int32_t microseconds = 0;
    bool operator==(const TestFrame&) const = default;
};

// `length` bytes of a recognisable pattern (differs with `seed`).
std::vector<uint8_t> PatternBytes(size_t length, uint8_t seed = 0);
TestFrame MakeFrame(size_t length, uint8_t seed, int32_t seconds = 1700000000,
                    int32_t microseconds = 123456);
pcap_pkthdr HeaderOf(const TestFrame& frame);

// Every whole record of a native capture file (its magic checked by the caller).
std::vector<TestFrame> ReadNativeRecords(const std::filesystem::path& path);
// A native file: the magic and the frames.
void WriteNativeFile(const std::filesystem::path& path, const std::vector<TestFrame>& frames);
// Every frame of a libpcap file as libpcap reads it back.
std::vector<TestFrame> ReadPcapRecords(const std::filesystem::path& path);
// Writes raw bytes.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

} // namespace testkit
