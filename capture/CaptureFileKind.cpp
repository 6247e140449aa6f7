#include "capture/CaptureFileKind.h"

#include "capture/CaptureFile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The libpcap magics as the file's first four bytes spell them, and pcapng's Section Header
// Block type (a palindrome, the same in both byte orders).
constexpr std::array<std::array<uint8_t, 4>, 4> kPcapMagics = {{
    {0xd4, 0xc3, 0xb2, 0xa1}, // little-endian, microseconds
    {0xa1, 0xb2, 0xc3, 0xd4}, // big-endian, microseconds
    {0x4d, 0x3c, 0xb2, 0xa1}, // little-endian, nanoseconds
    {0xa1, 0xb2, 0x3c, 0x4d}, // big-endian, nanoseconds
}};
constexpr std::array<uint8_t, 4> kPcapngMagic = {0x0a, 0x0d, 0x0d, 0x0a};
// The native magic without its version digits: an older version is still a recording (which
// the replay then refuses by name), not an options file.
constexpr std::string_view kNativeStem = NativeCaptureFile::kMagic.substr(0, 14);

} // namespace

CaptureFileKind CaptureFileKindOf(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return CaptureFileKind::None;
    std::array<uint8_t, NativeCaptureFile::kMagicSize> head{};
    const size_t read = std::fread(head.data(), 1, head.size(), file.get());
    if (read >= 4) {
        const std::array<uint8_t, 4> first = {head[0], head[1], head[2], head[3]};
        for (const auto& magic : kPcapMagics) {
            if (first == magic)
                return CaptureFileKind::Libpcap;
        }
        if (first == kPcapngMagic)
            return CaptureFileKind::Pcapng;
    }
    const std::string_view text(reinterpret_cast<const char*>(head.data()), read);
    if (text.substr(0, kNativeStem.size()) == kNativeStem)
        return CaptureFileKind::Native;
    return CaptureFileKind::None;
}
