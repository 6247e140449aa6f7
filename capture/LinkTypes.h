#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// How the frames of a capture file's link type reach the IP layer, which reads Ethernet II
// (802.1Q and 802.1ad tags included) and bare IPv4. Files of any other link type are refused
// with their link type named: read as Ethernet, their frames would vanish without a word and
// the import would end "successfully" with nothing analysed.
enum class LinkFraming {
    Ethernet,    // Ethernet II: read as it is
    BareIPv4,    // raw IP: the IP layer finds the datagram at the start of the frame
    Cooked,      // Linux cooked v1 ("tcpdump -i any" with libpcap before 1.10)
    Cooked2,     // Linux cooked v2 ("tcpdump -i any" with libpcap 1.10 and later)
    Loopback,    // BSD null and OpenBSD loop: a 4-byte address family before the datagram
    Unsupported, // nothing the layers decode
};

// The framing of a libpcap link type (a DLT_ value, as pcap_datalink gives it).
LinkFraming LinkFramingOf(int linkType);

// The link type as the refusal names it: libpcap's name and the number, "IEEE802_11 (105)".
std::string LinkTypeText(int linkType);

// The frame as Ethernet II: the link header of `framing` gives way to 12 zero address bytes and
// the Ethertype it carries, built in `converted`. Ethernet and bare IPv4 frames, and frames too
// short for their link header (the import's IPv4 filter never passes those), come back as they
// are.
std::span<const uint8_t> AsEthernetFrame(LinkFraming framing, std::span<const uint8_t> frame,
                                         std::vector<uint8_t>& converted);
