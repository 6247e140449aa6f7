#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The 5-tuple that names a flow, in binary: addresses in host order, ports, IP protocol. The
// flow list finds flows by it, so that a datagram of a known flow costs no text at all.
struct FlowKey {
    uint32_t sourceAddress = 0;
    uint32_t destAddress = 0;
    uint16_t sourcePort = 0;
    uint16_t destPort = 0;
    uint8_t protocol = 0;

    // The key of a flow given by its texts: dotted IPv4 addresses (parsed as the address lists
    // parse them; what is not an address counts as 0).
    static FlowKey FromText(const std::string& sourceAddress, int sourcePort,
                            const std::string& destAddress, int destPort, uint8_t protocol);

    friend bool operator==(const FlowKey&, const FlowKey&) = default;
};

// Mixes the whole 5-tuple: a scan that walks ports or addresses spreads over the table as
// evenly as real traffic.
struct FlowKeyHash {
    size_t operator()(const FlowKey& key) const noexcept {
        uint64_t mixed =
            (uint64_t{key.sourceAddress} << 32 | key.destAddress) ^
            (uint64_t{key.sourcePort} << 40 | uint64_t{key.destPort} << 16 | key.protocol) *
                0x9E3779B97F4A7C15ull;
        mixed ^= mixed >> 31;
        mixed *= 0xBF58476D1CE4E5B9ull;
        mixed ^= mixed >> 29;
        return static_cast<size_t>(mixed);
    }
};
