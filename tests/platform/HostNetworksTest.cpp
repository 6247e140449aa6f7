#include "platform/HostNetworks.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace {

uint32_t Dotted(const char* text) {
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, text, &address), 1) << text;
    return ntohl(address.s_addr);
}

} // namespace

TEST(HostNetworks, AnAddressAndMaskMakeOneBroadcastAddress) {
    const struct {
        const char* address;
        const char* host;
        const char* mask;
        bool broadcast;
    } cases[] = {
        {"192.0.2.255", "192.0.2.7", "255.255.255.0", true},
        {"192.0.2.254", "192.0.2.7", "255.255.255.0", false},
        {"192.0.2.7", "192.0.2.7", "255.255.255.0", false},
        {"10.255.255.255", "10.1.2.3", "255.0.0.0", true},
        {"192.0.2.7", "192.0.2.2", "255.255.255.252", false},
        {"192.0.2.3", "192.0.2.1", "255.255.255.252", true},
        // A host route (/31, /32) has no broadcast address.
        {"192.0.2.1", "192.0.2.0", "255.255.255.254", false},
        {"192.0.2.7", "192.0.2.7", "255.255.255.255", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBroadcastOfNetwork(Dotted(c.address), Dotted(c.host), Dotted(c.mask)),
                  c.broadcast)
            << c.address << " of " << c.host << "/" << c.mask;
}

TEST(HostNetworks, TheLoopbackNetworkHasABroadcastAddressByItsMask) {
    // The loopback interface names no broadcast address, but 127.0.0.1/8 makes one.
    EXPECT_TRUE(IsBroadcastOfThisHost(Dotted("127.255.255.255")));
    EXPECT_FALSE(IsBroadcastOfThisHost(Dotted("127.0.0.1")));
    EXPECT_FALSE(IsBroadcastOfThisHost(Dotted("127.0.0.9")));
    EXPECT_FALSE(IsBroadcastOfThisHost(Dotted("0.0.0.0")));
}
