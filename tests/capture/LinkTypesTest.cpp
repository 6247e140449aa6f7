#include "capture/LinkTypes.h"

#include "tests/capture/FrameBuilder.h"
#include "tests/capture/LinkFrames.h"

#include <gtest/gtest.h>

#include <pcap/pcap.h>

#include <algorithm>
#include <span>
#include <vector>

namespace {

using testkit::Bytes;

const Bytes kDatagram = testkit::Ipv4Datagram(
    17, {10, 0, 0, 1}, {10, 0, 0, 2}, testkit::UdpDatagram(5060, 5060, testkit::ToBytes("x")));
const Bytes kEthernet = testkit::EthernetFrame(kDatagram);

// Ethernet II with zero addresses: what the layers see of a converted frame.
Bytes ZeroAddressed(const Bytes& ethernet) {
    Bytes frame = ethernet;
    std::fill(frame.begin(), frame.begin() + 12, uint8_t{0});
    return frame;
}

Bytes Converted(LinkFraming framing, const Bytes& frame) {
    std::vector<uint8_t> scratch;
    const std::span<const uint8_t> out = AsEthernetFrame(framing, frame, scratch);
    return Bytes(out.begin(), out.end());
}

TEST(LinkTypesTest, EachLinkTypeHasItsFraming) {
    struct Case {
        int linkType;
        LinkFraming framing;
    } cases[] = {
        {DLT_EN10MB, LinkFraming::Ethernet},
        {DLT_RAW, LinkFraming::BareIPv4},
        {DLT_IPV4, LinkFraming::BareIPv4},
        {DLT_LINUX_SLL, LinkFraming::Cooked},
        {DLT_LINUX_SLL2, LinkFraming::Cooked2},
        {DLT_NULL, LinkFraming::Loopback},
        {DLT_LOOP, LinkFraming::Loopback},
        {DLT_IEEE802_11, LinkFraming::Unsupported},
        {DLT_IEEE802_11_RADIO, LinkFraming::Unsupported},
        {DLT_USB_LINUX, LinkFraming::Unsupported},
        {DLT_IPV6, LinkFraming::Unsupported},
        {DLT_PPP, LinkFraming::Unsupported},
        {9999, LinkFraming::Unsupported},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkFramingOf(c.linkType), c.framing) << c.linkType;
}

TEST(LinkTypesTest, TheRefusalNamesAndNumbersTheLinkType) {
    EXPECT_EQ(LinkTypeText(DLT_IEEE802_11), "IEEE802_11 (105)");
    EXPECT_EQ(LinkTypeText(DLT_USB_LINUX), "USB_LINUX (189)");
    EXPECT_EQ(LinkTypeText(DLT_LINUX_SLL2), "LINUX_SLL2 (276)");
    EXPECT_EQ(LinkTypeText(9999), "unknown (9999)");
}

TEST(LinkTypesTest, LinkHeadersBecomeEthernetWithZeroAddresses) {
    struct Case {
        const char* name;
        LinkFraming framing;
        Bytes frame;
    } cases[] = {
        {"cooked v1", LinkFraming::Cooked, testkit::CookedFrame(kEthernet)},
        {"cooked v2", LinkFraming::Cooked2, testkit::Cooked2Frame(kEthernet)},
        {"null", LinkFraming::Loopback, testkit::NullFrame(kEthernet)},
        {"loop", LinkFraming::Loopback, testkit::LoopFrame(kEthernet)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Converted(c.framing, c.frame), ZeroAddressed(kEthernet)) << c.name;
}

TEST(LinkTypesTest, EthernetAndBareFramesPassAsTheyAre) {
    EXPECT_EQ(Converted(LinkFraming::Ethernet, kEthernet), kEthernet);
    EXPECT_EQ(Converted(LinkFraming::Ethernet, testkit::DoubleTaggedFrame(kEthernet)),
              testkit::DoubleTaggedFrame(kEthernet));
    EXPECT_EQ(Converted(LinkFraming::BareIPv4, kDatagram), kDatagram);
}

TEST(LinkTypesTest, ALoopbackFrameOfAnotherFamilyGetsNoIPv4Type) {
    // Family 24 (IPv6 on the BSDs): the IP layer must not take it for IPv4.
    Bytes frame = testkit::NullFrame(kEthernet);
    frame[0] = 24;
    const Bytes converted = Converted(LinkFraming::Loopback, frame);
    ASSERT_EQ(converted.size(), kEthernet.size());
    EXPECT_EQ(converted[12], 0);
    EXPECT_EQ(converted[13], 0);
}

TEST(LinkTypesTest, FramesShorterThanTheirLinkHeaderAreLeftAlone) {
    struct Case {
        LinkFraming framing;
        size_t header;
    } cases[] = {{LinkFraming::Cooked, 16}, {LinkFraming::Cooked2, 20}, {LinkFraming::Loopback, 4}};
    for (const Case& c : cases)
        for (size_t length = 0; length < c.header; ++length) {
            const Bytes frame(length, 0x45);
            EXPECT_EQ(Converted(c.framing, frame), frame) << c.header << " " << length;
        }
}

} // namespace
