#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testkit {

// One UDP datagram over IPv4 from a libpcap file.
struct UdpDatagram {
    uint64_t frame = 0;  // 1-based, as Wireshark numbers frames
    uint64_t timeUs = 0; // capture time
    uint32_t source = 0; // IPv4 address, host order
    uint32_t dest = 0;
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    std::vector<uint8_t> payload;
};

// The UDP datagrams over IPv4 of an Ethernet libpcap file (microsecond or nanosecond time
// stamps, either byte order, 802.1Q tags skipped). Frames that are not UDP over IPv4, or that
// are cut short, are left out; an unreadable file gives nothing.
std::vector<UdpDatagram> ReadUdpDatagrams(const std::filesystem::path& file);

constexpr uint32_t Ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | d;
}

} // namespace testkit
