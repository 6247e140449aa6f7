#include "tests/capture/PcapFrames.h"

#include "tests/kit/TestPaths.h"

#include <string>

namespace testkit {

std::vector<PcapFrame> ReadPcapFrames(const std::filesystem::path& path) {
    const std::string file = ReadFile(path);
    std::vector<PcapFrame> frames;
    if (file.size() < 24)
        return frames;
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());
    auto le32 = [&](size_t at) {
        return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
               uint32_t{data[at + 3]} << 24;
    };
    const uint32_t magic = le32(0);
    const bool swapped = magic == 0xD4C3B2A1 || magic == 0x4D3CB2A1;
    const bool nano = magic == 0xA1B23C4D || magic == 0x4D3CB2A1;
    if (!swapped && magic != 0xA1B2C3D4 && !nano)
        return frames;
    auto read32 = [&](size_t at) {
        const uint32_t v = le32(at);
        return swapped ? __builtin_bswap32(v) : v;
    };
    for (size_t at = 24; at + 16 <= file.size();) {
        PcapFrame frame;
        const uint32_t captured = read32(at + 8);
        frame.wireLength = read32(at + 12);
        frame.microseconds =
            int64_t{read32(at)} * 1000000 + (nano ? read32(at + 4) / 1000 : read32(at + 4));
        at += 16;
        if (captured > file.size() - at)
            break;
        frame.bytes.assign(data + at, data + at + captured);
        at += captured;
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace testkit
