#include "tests/capture/CaptureTestHelpers.h"

#include "tests/capture/PcapFrames.h"

#include "capture/CaptureFile.h"

#include <cstdio>
#include <fstream>

namespace testkit {

std::vector<uint8_t> PatternBytes(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    return bytes;
}

TestFrame MakeFrame(size_t length, uint8_t seed, int32_t seconds, int32_t microseconds) {
    return {PatternBytes(length, seed), seconds, microseconds};
}

pcap_pkthdr HeaderOf(const TestFrame& frame) {
    pcap_pkthdr header{};
    header.ts.tv_sec = frame.seconds;
    header.ts.tv_usec = frame.microseconds;
    header.caplen = static_cast<bpf_u_int32>(frame.bytes.size());
    header.len = header.caplen;
    return header;
}

std::vector<TestFrame> ReadNativeRecords(const std::filesystem::path& path) {
    std::vector<TestFrame> frames;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return frames;
    NativeCaptureFile::CRecordReader reader(file);
    if (reader.ReadMagic()) {
        while (reader.Next() == NativeCaptureFile::CRecordReader::Result::Record) {
            auto bytes = reader.Frame();
            frames.push_back(
                {{bytes.begin(), bytes.end()}, reader.Seconds(), reader.Microseconds()});
        }
    }
    std::fclose(file);
    return frames;
}

void WriteNativeFile(const std::filesystem::path& path, const std::vector<TestFrame>& frames) {
    std::vector<uint8_t> out(NativeCaptureFile::kMagic.begin(), NativeCaptureFile::kMagic.end());
    for (const TestFrame& frame : frames)
        NativeCaptureFile::AppendRecord(out, frame.bytes, frame.seconds, frame.microseconds);
    WriteBytes(path, std::string(out.begin(), out.end()));
}

std::vector<TestFrame> ReadPcapRecords(const std::filesystem::path& path) {
    std::vector<TestFrame> frames;
    for (PcapFrame& frame : ReadPcapFrames(path))
        frames.push_back({std::move(frame.bytes),
                          static_cast<int32_t>(frame.microseconds / 1000000),
                          static_cast<int32_t>(frame.microseconds % 1000000)});
    return frames;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace testkit
