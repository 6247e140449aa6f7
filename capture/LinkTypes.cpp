#include "capture/LinkTypes.h"

#include "platform/ByteReader.h"
#include "platform/StrFormat.h"

#include <pcap/pcap.h>

namespace {

constexpr size_t kEthernetAddressBytes = 12;
constexpr uint16_t kEthertypeIPv4 = 0x0800;
// The address family of IPv4 in a loopback header, the same on every system that writes one.
constexpr uint32_t kFamilyIPv4 = 2;

struct LinkTypeEntry {
    int linkType;
    LinkFraming framing;
};

constexpr LinkTypeEntry kDecodedLinkTypes[] = {
    {DLT_EN10MB, LinkFraming::Ethernet},    {DLT_RAW, LinkFraming::BareIPv4},
    {DLT_IPV4, LinkFraming::BareIPv4},      {DLT_LINUX_SLL, LinkFraming::Cooked},
    {DLT_LINUX_SLL2, LinkFraming::Cooked2}, {DLT_NULL, LinkFraming::Loopback},
    {DLT_LOOP, LinkFraming::Loopback},
};

// Where each framing keeps its link header: its length, and where the Ethertype sits in it.
struct LinkHeader {
    size_t length;
    size_t typeOffset;
};

LinkHeader HeaderOf(LinkFraming framing) {
    switch (framing) {
    case LinkFraming::Cooked:
        return {16, 14};
    case LinkFraming::Cooked2:
        return {20, 0};
    case LinkFraming::Loopback:
        return {4, 0};
    case LinkFraming::Ethernet:
    case LinkFraming::BareIPv4:
    case LinkFraming::Unsupported:
        break;
    }
    return {0, 0};
}

// The loopback family word is in the byte order of the machine that wrote the file (DLT_NULL)
// or in network order (DLT_LOOP); IPv4 is family 2 either way.
uint16_t LoopbackEthertype(const ByteReader& header) {
    const uint32_t family = header.PeekU32(0);
    const bool ipv4 = family == kFamilyIPv4 || family == (kFamilyIPv4 << 24);
    return ipv4 ? kEthertypeIPv4 : 0;
}

} // namespace

LinkFraming LinkFramingOf(int linkType) {
    for (const LinkTypeEntry& entry : kDecodedLinkTypes)
        if (entry.linkType == linkType)
            return entry.framing;
    return LinkFraming::Unsupported;
}

std::string LinkTypeText(int linkType) {
    const char* name = pcap_datalink_val_to_name(linkType);
    return StrFormat("%s (%d)", name != nullptr ? name : "unknown", linkType);
}

std::span<const uint8_t> AsEthernetFrame(LinkFraming framing, std::span<const uint8_t> frame,
                                         std::vector<uint8_t>& converted) {
    const LinkHeader link = HeaderOf(framing);
    if (link.length == 0 || frame.size() < link.length)
        return frame;
    const ByteReader header(frame.first(link.length));
    const uint16_t ethertype = framing == LinkFraming::Loopback ? LoopbackEthertype(header)
                                                                : header.PeekU16(link.typeOffset);
    converted.assign(kEthernetAddressBytes, 0);
    converted.push_back(static_cast<uint8_t>(ethertype >> 8));
    converted.push_back(static_cast<uint8_t>(ethertype));
    const auto payload = frame.subspan(link.length);
    converted.insert(converted.end(), payload.begin(), payload.end());
    return converted;
}
