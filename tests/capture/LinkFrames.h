#pragma once

// Frames of the link types a capture file may carry, built around an Ethernet II frame's
// payload, and libpcap files of them: the import of each must find the same datagrams as in the
// Ethernet twin.
#include "tests/capture/FrameBuilder.h"

#include <pcap/pcap.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace testkit {

inline constexpr size_t kEthernetTypeOffset = 12;
inline constexpr size_t kEthernetHeaderLength = 14;

// The Ethertype and the bytes after an Ethernet II header.
inline uint16_t EthertypeOf(const Bytes& ethernet) {
    return static_cast<uint16_t>(ethernet[kEthernetTypeOffset] << 8 |
                                 ethernet[kEthernetTypeOffset + 1]);
}
inline Bytes PayloadOf(const Bytes& ethernet) {
    return Bytes(ethernet.begin() + kEthernetHeaderLength, ethernet.end());
}
inline Bytes Joined(Bytes header, const Bytes& payload) {
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
}

// Linux cooked v1: packet type "sent by us", ARPHRD_ETHER, the sender's 6-byte address, type.
inline Bytes CookedFrame(const Bytes& ethernet) {
    Bytes header = {0x00, 0x04, 0x00, 0x01, 0x00, 0x06, 0x00, 0x11,
                    0x22, 0x33, 0x44, 0x55, 0x00, 0x00, 0x00, 0x00};
    Put16(header, 14, EthertypeOf(ethernet));
    return Joined(header, PayloadOf(ethernet));
}

// Linux cooked v2: type, reserved, interface index 2, ARPHRD_ETHER, "sent by us", the address.
inline Bytes Cooked2Frame(const Bytes& ethernet) {
    Bytes header = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,
                    0x04, 0x06, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x00};
    Put16(header, 0, EthertypeOf(ethernet));
    return Joined(header, PayloadOf(ethernet));
}

// BSD null (the writer's byte order, little-endian here) and OpenBSD loop (network order):
// address family 2, IPv4.
inline Bytes NullFrame(const Bytes& ethernet) {
    return Joined({0x02, 0x00, 0x00, 0x00}, PayloadOf(ethernet));
}
inline Bytes LoopFrame(const Bytes& ethernet) {
    return Joined({0x00, 0x00, 0x00, 0x02}, PayloadOf(ethernet));
}

// 802.1ad: an outer service tag (0x88A8, VLAN 100) and an inner 802.1Q tag (VLAN 200).
inline Bytes DoubleTaggedFrame(const Bytes& ethernet) {
    Bytes header(ethernet.begin(), ethernet.begin() + kEthernetTypeOffset);
    const Bytes tags = {0x88, 0xA8, 0x00, 0x64, 0x81, 0x00, 0x00, 0xC8};
    header.insert(header.end(), tags.begin(), tags.end());
    header.push_back(ethernet[kEthernetTypeOffset]);
    header.push_back(ethernet[kEthernetTypeOffset + 1]);
    return Joined(header, PayloadOf(ethernet));
}

// 802.11: a data frame to the distribution system and an LLC/SNAP header with the type.
inline Bytes Wifi80211Frame(const Bytes& ethernet) {
    Bytes header = {0x08, 0x01, 0x00, 0x00};
    for (int address = 0; address < 3; ++address)
        header.insert(header.end(), ethernet.begin(), ethernet.begin() + 6);
    header.insert(header.end(), {0x00, 0x00, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
    Put16(header, header.size() - 2, EthertypeOf(ethernet));
    return Joined(header, PayloadOf(ethernet));
}

// One frame of a file: its bytes and capture time.
struct TimedFrame {
    Bytes bytes;
    int64_t microseconds = 0;
};

// A libpcap file of `linkType` (a DLT_ value) holding the frames whole.
inline bool WriteLinkTypeFile(const std::filesystem::path& path, int linkType,
                              const std::vector<TimedFrame>& frames) {
    std::unique_ptr<pcap_t, void (*)(pcap_t*)> dead(pcap_open_dead(linkType, 65535), pcap_close);
    if (!dead)
        return false;
    std::unique_ptr<pcap_dumper_t, void (*)(pcap_dumper_t*)> dumper(
        pcap_dump_open(dead.get(), path.c_str()), pcap_dump_close);
    if (!dumper)
        return false;
    for (const TimedFrame& frame : frames) {
        pcap_pkthdr header{};
        header.ts.tv_sec = static_cast<time_t>(frame.microseconds / 1000000);
        header.ts.tv_usec = static_cast<suseconds_t>(frame.microseconds % 1000000);
        header.caplen = static_cast<bpf_u_int32>(frame.bytes.size());
        header.len = header.caplen;
        pcap_dump(reinterpret_cast<u_char*>(dumper.get()), &header, frame.bytes.data());
    }
    return true;
}

} // namespace testkit
