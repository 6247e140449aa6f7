#include "h323/H245Addresses.h"

#include "asn1gen/H245.h"
#include "capture/PacketText.h"
#include "platform/asn1/Value.h"

namespace h245 = asn1::h245;

H245Address ReadH245TransportAddress(const asn1::Value& transport) {
    H245Address read;
    if (transport.Is(h245::TransportAddress::unicastAddress)) {
        const asn1::Value& unicast = transport.Chosen();
        const uint32_t alternative = unicast.Alternative();
        if (alternative == 1) {
            const asn1::Value& ip = unicast.Chosen();
            const auto network = ip.Get(h245::UnicastAddress_iPAddress::network).Bytes();
            read.network.assign(network.begin(), network.end());
            read.port =
                static_cast<int>(ip.Get(h245::UnicastAddress_iPAddress::tsapIdentifier).Int());
            if (network.size() != 4) {
                read.kind = H245AddressKind::WrongLength;
                return read;
            }
            read.address = ReadBits32(network.data(), 0, 31, 32);
            read.kind = H245AddressKind::IPv4;
        } else if (alternative < 2 || alternative > 7) {
            read.kind = H245AddressKind::InvalidUnicast;
        }
        return read;
    }
    if (transport.Is(h245::TransportAddress::multicastAddress)) {
        const uint32_t alternative = transport.Chosen().Alternative();
        if (alternative < 1 || alternative > 4)
            read.kind = H245AddressKind::InvalidMulticast;
        return read;
    }
    read.kind = H245AddressKind::InvalidTransport;
    return read;
}

const char* H245AddressEventText(H245AddressKind kind) {
    switch (kind) {
    case H245AddressKind::WrongLength:
        return "An Incorrect IP Address Was Sent With The H.245 Call Signaling Port Number.";
    case H245AddressKind::InvalidUnicast:
        return "An Invalid Choice Was Indicated In The Decode Of A Unicast Address H.245 ASN.1 "
               "Message.";
    case H245AddressKind::InvalidMulticast:
        return "An Invalid Choice Was Indicated In The Decode Of A Multicast Address H.245 ASN.1 "
               "Message.";
    case H245AddressKind::InvalidTransport:
        return "An Invalid Choice Was Indicated In The Decode Of A Transport Address H.245 ASN.1 "
               "Message.";
    default:
        return nullptr;
    }
}

std::string DottedAddress(uint32_t address) {
    return FormatIPAddress(address);
}
