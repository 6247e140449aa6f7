#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace testkit {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline void Put16(Bytes& out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

// A UDP datagram: header (length = 8 + payload unless given) and payload.
inline Bytes UdpDatagram(uint16_t sourcePort, uint16_t destPort, const Bytes& payload,
                         int lengthField = -1) {
    Bytes out(8, 0);
    Put16(out, 0, sourcePort);
    Put16(out, 2, destPort);
    Put16(out, 4, static_cast<uint16_t>(lengthField >= 0 ? lengthField : 8 + payload.size()));
    Put16(out, 6, 0xBEEF);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A TCP segment: a header of `offsetWords` 32-bit words (options zero) and the payload.
inline Bytes TcpSegment(uint16_t sourcePort, uint16_t destPort, uint32_t sequence, uint8_t flags,
                        const Bytes& payload = {}, uint32_t acknowledgement = 0,
                        int offsetWords = 5) {
    Bytes out(static_cast<size_t>(offsetWords > 5 ? offsetWords * 4 : 20), 0);
    Put16(out, 0, sourcePort);
    Put16(out, 2, destPort);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<uint8_t>(sequence >> (24 - 8 * i));
        out[8 + i] = static_cast<uint8_t>(acknowledgement >> (24 - 8 * i));
    }
    out[12] = static_cast<uint8_t>(offsetWords << 4);
    out[13] = flags;
    Put16(out, 14, 8192);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A TPKT message around a body.
inline Bytes TpktMessage(const Bytes& body) {
    Bytes out = {3, 0, 0, 0};
    Put16(out, 2, static_cast<uint16_t>(4 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// An IPv4 header (20 bytes, DF clear) before the transport bytes; total length = 20 + transport
// unless given.
inline Bytes Ipv4Datagram(uint8_t protocol, std::initializer_list<uint8_t> source,
                          std::initializer_list<uint8_t> dest, const Bytes& transport,
                          int totalLength = -1, uint8_t tos = 0, uint16_t flags = 0) {
    Bytes out(20, 0);
    out[0] = 0x45;
    out[1] = tos;
    Put16(out, 2, static_cast<uint16_t>(totalLength >= 0 ? totalLength : 20 + transport.size()));
    Put16(out, 6, flags);
    out[8] = 64;
    out[9] = protocol;
    std::copy(source.begin(), source.end(), out.begin() + 12);
    std::copy(dest.begin(), dest.end(), out.begin() + 16);
    out.insert(out.end(), transport.begin(), transport.end());
    return out;
}

// An Ethernet II frame around an IPv4 datagram.
inline Bytes EthernetFrame(const Bytes& datagram) {
    Bytes out = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                 0x77, 0x88, 0x99, 0xAA, 0xBB, 0x08, 0x00};
    out.insert(out.end(), datagram.begin(), datagram.end());
    return out;
}

// An RTP packet: version 2, the payload type and SSRC given, `extra` payload bytes.
inline Bytes RtpPacket(uint8_t payloadType, uint32_t ssrc, size_t extra = 20) {
    Bytes out(12 + extra, 0xD5);
    out[0] = 0x80;
    out[1] = payloadType;
    out[2] = 0;
    out[3] = 1;
    for (int i = 0; i < 4; ++i)
        out[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    return out;
}

} // namespace testkit
