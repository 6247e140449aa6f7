#pragma once

#include <cstddef>
#include <cstdint>

// What a successful echo test found.
struct CIcmpPingReply {
    uint32_t address = 0;   // the responder, IPv4 in network byte order
    uint32_t roundTrip = 0; // milliseconds from just before the send to the reply, truncated
};

// The round trip to a host with one ICMP echo request and its reply (RFC 792). Holds no
// state: several tests may run at once on different threads; they share the identifier (the
// process's) and tell their replies apart by sequence number.
//
// A raw socket is used where the process may open one (CAP_NET_RAW); otherwise the kernel's
// datagram ICMP socket, where net.ipv4.ping_group_range lets the user in. A raw socket is kept
// from seeing echo requests (its own, when the host is this machine), so that a test of an own
// address meets the reply and not the request.
//
// Failures give 0 and leave the reason in errno: ETIMEDOUT when no matching answer came in
// time, EPROTO for an answer with the own identifier and sequence number that is no echo
// reply, else the failed call's own code.
class CIcmpPing {
public:
    static constexpr uint16_t kMaxDataSize = 65500;
    static constexpr size_t kHeaderSize = 12; // type, code, checksum, id, sequence, time stamp

    // `dontFragment` 0 leaves the socket's default; `source` null or empty lets the system
    // choose.
    int Ping(const char* host, CIcmpPingReply& reply, uint8_t ttl, uint32_t timeoutMs,
             uint16_t dataSize, uint8_t tos, int dontFragment, const char* source,
             uint16_t sequence) const;

    static int BindSource(int socket, const char* address);
    // Builds the request in `buffer` (`length` bytes, at least kHeaderSize) and returns its
    // checksum.
    static uint16_t FillEchoRequest(uint8_t* buffer, size_t length, uint16_t sequence);
    // The Internet checksum (RFC 1071), as the 16-bit value stored little-endian.
    static uint16_t Checksum(const uint8_t* buffer, size_t length);
    // 0 when the wait itself failed; else 1, with `readable` telling whether data came.
    static int WaitReadable(int socket, uint32_t timeoutMs, bool& readable);
    // 1 for the matching echo reply. `ipHeader` says whether the bytes begin with the IPv4
    // header (a raw socket) or with the ICMP message (a datagram socket); `identifier` is the
    // one the request went out with; `source` (network order, 0 = any) the host that must have
    // sent it: a raw socket sees every host's ICMP, and another host's packet with a matching
    // identifier is not this test's answer. Sets `keepWaiting` to 0 once the packet was the
    // test's own, and errno to EPROTO for one too short or of the own test but no echo reply.
    static int IsOwnEchoReply(const uint8_t* bytes, size_t count, uint16_t sequence,
                              int& keepWaiting, bool ipHeader, uint16_t identifier,
                              uint32_t source);
    // The low 16 bits of the process identifier: the requests' identifier.
    static uint16_t OwnIdentifier();
};
