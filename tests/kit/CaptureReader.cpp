#include "tests/kit/CaptureReader.h"

#include "tests/kit/TestPaths.h"

#include <span>
#include <string>

namespace testkit {

namespace {

uint32_t Be16(std::span<const uint8_t> b, size_t at) {
    return (uint32_t{b[at]} << 8) | b[at + 1];
}

uint32_t Be32(std::span<const uint8_t> b, size_t at) {
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}

uint32_t FileWord(std::span<const uint8_t> b, size_t at, bool swapped) {
    const uint32_t le = uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
                        (uint32_t{b[at + 3]} << 24);
    return swapped ? Be32(b, at) : le;
}

bool ParseFrame(std::span<const uint8_t> frame, UdpDatagram& out) {
    size_t at = 12;
    if (frame.size() < at + 2) {
        return false;
    }
    uint32_t type = Be16(frame, at);
    while (type == 0x8100 && frame.size() >= at + 6) {
        at += 4;
        type = Be16(frame, at);
    }
    at += 2;
    if (type != 0x0800 || frame.size() < at + 20) {
        return false;
    }
    const auto ip = frame.subspan(at);
    const size_t headerLength = (ip[0] & 0x0F) * 4u;
    const size_t totalLength = Be16(ip, 2);
    if ((ip[0] >> 4) != 4 || ip[9] != 17 || headerLength < 20 || totalLength > ip.size() ||
        totalLength < headerLength + 8 || (Be16(ip, 6) & 0x3FFF) != 0) {
        return false;
    }
    const auto udp = ip.subspan(headerLength, totalLength - headerLength);
    const size_t udpLength = Be16(udp, 4);
    if (udpLength < 8 || udpLength > udp.size()) {
        return false;
    }
    out.source = Be32(ip, 12);
    out.dest = Be32(ip, 16);
    out.sourcePort = static_cast<uint16_t>(Be16(udp, 0));
    out.destPort = static_cast<uint16_t>(Be16(udp, 2));
    out.payload.assign(udp.begin() + 8, udp.begin() + static_cast<std::ptrdiff_t>(udpLength));
    return true;
}

} // namespace

std::vector<UdpDatagram> ReadUdpDatagrams(const std::filesystem::path& file) {
    const std::string content = ReadFile(file);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(content.data()),
                                         content.size());
    std::vector<UdpDatagram> datagrams;
    if (bytes.size() < 24) {
        return datagrams;
    }
    const uint32_t magic = FileWord(bytes, 0, false);
    bool swapped = false;
    bool nanoseconds = false;
    switch (magic) {
    case 0xA1B2C3D4:
        break;
    case 0xA1B23C4D:
        nanoseconds = true;
        break;
    case 0xD4C3B2A1:
        swapped = true;
        break;
    case 0x4D3CB2A1:
        swapped = nanoseconds = true;
        break;
    default:
        return datagrams;
    }
    if (FileWord(bytes, 20, swapped) != 1) { // Ethernet
        return datagrams;
    }
    size_t at = 24;
    uint64_t frame = 0;
    while (bytes.size() - at >= 16) {
        const uint64_t seconds = FileWord(bytes, at, swapped);
        const uint64_t fraction = FileWord(bytes, at + 4, swapped);
        const size_t captured = FileWord(bytes, at + 8, swapped);
        at += 16;
        if (captured > bytes.size() - at) {
            break;
        }
        ++frame;
        UdpDatagram datagram;
        if (ParseFrame(bytes.subspan(at, captured), datagram)) {
            datagram.frame = frame;
            datagram.timeUs = seconds * 1'000'000 + (nanoseconds ? fraction / 1000 : fraction);
            datagrams.push_back(std::move(datagram));
        }
        at += captured;
    }
    return datagrams;
}

} // namespace testkit
