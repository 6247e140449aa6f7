#pragma once

#include <cstdint>
#include <string>

namespace asn1 {
class Value;
}

// What an H.245 TransportAddress held: an IPv4 unicast address, an address of another form
// (passed over), or a fault whose event text EventText gives.
enum class H245AddressKind {
    IPv4,
    Other,
    WrongLength,      // an iPAddress whose network is not four octets
    InvalidUnicast,   // a UnicastAddress alternative beyond the known ones
    InvalidMulticast, // likewise for MulticastAddress
    InvalidTransport, // a TransportAddress alternative other than unicast and multicast
};

struct H245Address {
    H245AddressKind kind = H245AddressKind::Other;
    uint32_t address = 0; // host order
    int port = 0;
    std::string network; // the iPAddress network octets as sent, any length
};

H245Address ReadH245TransportAddress(const asn1::Value& transport);

// The event text of a fault kind; null for IPv4 and Other.
const char* H245AddressEventText(H245AddressKind kind);

// "%d.%d.%d.%d" of a host-order address.
std::string DottedAddress(uint32_t address);
