#include "bench/replay/CaptureFileCheck.h"

#include "capture/CaptureFile.h"
#include "capture/LinkTypes.h"
#include "platform/StrFormat.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

constexpr std::array<uint32_t, 4> kPcapMagics = {0xa1b2c3d4, 0xd4c3b2a1, 0xa1b23c4d, 0x4d3cb2a1};
constexpr uint32_t kPcapngMagic = 0x0a0d0d0a;

uint32_t HostWord(const char* bytes) {
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

bool CountNativeFrames(FILE* file, CaptureFileFacts& facts, std::string& error) {
    NativeCaptureFile::CRecordReader reader(file);
    if (!reader.ReadMagic()) {
        error = "not a capture file of this version";
        return false;
    }
    using Result = NativeCaptureFile::CRecordReader::Result;
    for (;;) {
        switch (reader.Next()) {
        case Result::Record:
        case Result::Empty:
        case Result::Overlong:
            ++facts.frames;
            break;
        case Result::Truncated:
            error = StrFormat("truncated: the file ends inside the record after frame %lld",
                              static_cast<long long>(facts.frames));
            return false;
        case Result::End:
            return true;
        }
    }
}

bool CountPcapFrames(const std::string& path, CaptureFileFacts& facts, std::string& error) {
    char text[PCAP_ERRBUF_SIZE] = {};
    std::unique_ptr<pcap_t, void (*)(pcap_t*)> handle(pcap_open_offline(path.c_str(), text),
                                                      pcap_close);
    if (!handle) {
        error = StrFormat("libpcap cannot read it: %s", text);
        return false;
    }
    // The import refuses such a file before its first frame; said here, the replay does not
    // report its frames as read and "none IPv4".
    const int linkType = pcap_datalink(handle.get());
    if (LinkFramingOf(linkType) == LinkFraming::Unsupported) {
        error = StrFormat("uses the link type %s, which Vantora does not decode",
                          LinkTypeText(linkType).c_str());
        return false;
    }
    for (;;) {
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        const int status = pcap_next_ex(handle.get(), &header, &data);
        if (status == 1) {
            ++facts.frames;
            continue;
        }
        if (status == PCAP_ERROR_BREAK)
            return true;
        error = StrFormat("truncated or damaged after frame %lld: %s",
                          static_cast<long long>(facts.frames), pcap_geterr(handle.get()));
        return false;
    }
}

} // namespace

const char* CaptureFormatName(CaptureFormat format) {
    switch (format) {
    case CaptureFormat::Native:
        return "native";
    case CaptureFormat::Libpcap:
        return "libpcap";
    case CaptureFormat::Pcapng:
        return "pcapng";
    }
    return "unknown";
}

bool CheckCaptureFile(const std::string& path, CaptureFileFacts& facts, std::string& error) {
    facts = CaptureFileFacts{};
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = std::generic_category().message(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    facts.fileBytes = static_cast<int64_t>(info.st_size);
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = std::generic_category().message(errno);
        return false;
    }
    std::array<char, NativeCaptureFile::kMagicSize> head{};
    const size_t got = std::fread(head.data(), 1, head.size(), file.get());
    const std::string_view start(head.data(), got);

    bool counted = false;
    if (start.substr(0, 14) == NativeCaptureFile::kMagic.substr(0, 14)) {
        facts.format = CaptureFormat::Native;
        std::rewind(file.get());
        counted = CountNativeFrames(file.get(), facts, error);
    } else if (got >= 4 && HostWord(head.data()) == kPcapngMagic) {
        facts.format = CaptureFormat::Pcapng;
        counted = CountPcapFrames(path, facts, error);
    } else if (got >= 4 && std::find(kPcapMagics.begin(), kPcapMagics.end(),
                                     HostWord(head.data())) != kPcapMagics.end()) {
        facts.format = CaptureFormat::Libpcap;
        counted = CountPcapFrames(path, facts, error);
    } else {
        error = got == 0 ? "the file is empty" : "not a libpcap, pcapng or native capture file";
        return false;
    }
    if (!counted)
        return false;
    if (facts.frames == 0) {
        error = "the file holds no frames";
        return false;
    }
    return true;
}
