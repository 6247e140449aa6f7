#include "peer/IcmpPing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// Whether this process may open an ICMP socket of either kind; the reason when not.
std::string IcmpSocketProblem() {
    for (int type : {SOCK_RAW, SOCK_DGRAM}) {
        const int s = socket(AF_INET, type, IPPROTO_ICMP);
        if (s >= 0) {
            close(s);
            return {};
        }
    }
    return "neither a raw ICMP socket (CAP_NET_RAW) nor a datagram one "
           "(net.ipv4.ping_group_range) may be opened here";
}

uint32_t Loopback() {
    return htonl(INADDR_LOOPBACK);
}

// A received datagram as a raw socket gives it: a 20-byte IPv4 header from `source`, then an
// ICMP message of `type` with the identifier and sequence number, little-endian.
std::vector<uint8_t> Datagram(uint8_t type, uint16_t identifier, uint16_t sequence,
                              uint32_t source = Loopback(), size_t dataSize = 4) {
    std::vector<uint8_t> bytes(20 + CIcmpPing::kHeaderSize + dataSize, 0);
    bytes[0] = 0x45;
    std::memcpy(&bytes[12], &source, 4);
    bytes[20] = type;
    bytes[24] = static_cast<uint8_t>(identifier);
    bytes[25] = static_cast<uint8_t>(identifier >> 8);
    bytes[26] = static_cast<uint8_t>(sequence);
    bytes[27] = static_cast<uint8_t>(sequence >> 8);
    return bytes;
}

TEST(IcmpPingTest, ChecksumIsTheInternetChecksum) {
    const struct {
        std::vector<uint8_t> bytes;
        uint16_t expected; // as stored little-endian
    } cases[] = {
        {{}, 0xFFFF},
        {{0x00, 0x00}, 0xFFFF},
        {{0x08, 0x00, 0x00, 0x00}, 0xFFF7},
        {{0x01}, 0xFFFE},                   // a final odd byte is added as it is
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x0000}, // carries fold back in
        {{0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
          0x00, 0x00, 0xC0, 0xA8, 0x00, 0x01, 0xC0, 0xA8, 0x00, 0xC7},
         0x61B8}, // the worked example of a header: B861 on the wire
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CIcmpPing::Checksum(c.bytes.data(), c.bytes.size()), c.expected)
            << c.bytes.size() << " bytes";
    }
}

TEST(IcmpPingTest, RequestsCarryTheirFieldsAndAChecksumThatVerifies) {
    for (size_t dataSize : {size_t{0}, size_t{1}, size_t{32}, size_t{CIcmpPing::kMaxDataSize}}) {
        SCOPED_TRACE(dataSize);
        std::vector<uint8_t> request(dataSize + CIcmpPing::kHeaderSize);
        const uint16_t checksum =
            CIcmpPing::FillEchoRequest(request.data(), request.size(), 0x1234);
        EXPECT_EQ(request[0], 8);
        EXPECT_EQ(request[1], 0);
        EXPECT_EQ(request[2] | (request[3] << 8), checksum);
        EXPECT_EQ(request[4] | (request[5] << 8), CIcmpPing::OwnIdentifier());
        EXPECT_EQ(request[6], 0x34); // little-endian, as the reply check reads it
        EXPECT_EQ(request[7], 0x12);
        for (size_t i = CIcmpPing::kHeaderSize; i < request.size(); ++i)
            ASSERT_EQ(request[i], 0x45) << i;
        // A message with its checksum in place sums to zero.
        EXPECT_EQ(CIcmpPing::Checksum(request.data(), request.size()), 0);
    }
}

TEST(IcmpPingTest, OnlyTheTestsOwnEchoReplyMatches) {
    const uint16_t id = CIcmpPing::OwnIdentifier();
    const uint16_t other = static_cast<uint16_t>(id + 1);
    const uint32_t elsewhere = htonl(0x7F000002); // 127.0.0.2
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ipHeader;
        int result;
        int keepWaiting;
        int error; // errno afterwards, 0 = left alone
    } cases[] = {
        {"own reply", Datagram(0, id, 7), true, 1, 0, 0},
        {"own reply, datagram socket",
         {0, 0, 0, 0, uint8_t(id), uint8_t(id >> 8), 7, 0, 0, 0, 0, 0},
         false,
         1,
         0,
         0},
        {"another program's identifier", Datagram(0, other, 7), true, 0, 1, 0},
        {"another sequence number", Datagram(0, id, 8), true, 0, 1, 0},
        {"from another host", Datagram(0, id, 7, elsewhere), true, 0, 1, 0},
        {"the own request", Datagram(8, id, 7), true, 0, 0, EPROTO},
        {"an error message with the own fields", Datagram(3, id, 7), true, 0, 0, EPROTO},
        {"empty", {}, true, 0, 1, EPROTO},
        {"header length below 20",
         {0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         true,
         0,
         1,
         EPROTO},
        {"short datagram socket message", {0, 0, 0, 0}, false, 0, 1, EPROTO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        int keepWaiting = -1;
        EXPECT_EQ(CIcmpPing::IsOwnEchoReply(c.bytes.data(), c.bytes.size(), 7, keepWaiting,
                                            c.ipHeader, id, Loopback()),
                  c.result);
        EXPECT_EQ(keepWaiting, c.keepWaiting);
        EXPECT_EQ(errno, c.error);
    }
}

TEST(IcmpPingTest, EveryCutOfAReplyIsShortAndTheWaitGoesOn) {
    const std::vector<uint8_t> reply = Datagram(0, CIcmpPing::OwnIdentifier(), 1);
    for (size_t length = 0; length < 20 + CIcmpPing::kHeaderSize; ++length) {
        SCOPED_TRACE(length);
        errno = 0;
        int keepWaiting = 0;
        EXPECT_EQ(CIcmpPing::IsOwnEchoReply(reply.data(), length, 1, keepWaiting, true,
                                            CIcmpPing::OwnIdentifier(), Loopback()),
                  0);
        EXPECT_EQ(keepWaiting, 1);
        EXPECT_EQ(errno, EPROTO);
    }
}

TEST(IcmpPingTest, TheLoopbackAddressAnswers) {
    const std::string problem = IcmpSocketProblem();
    if (!problem.empty())
        GTEST_SKIP() << problem;
    CIcmpPing ping;
    const struct {
        const char* name;
        uint16_t dataSize;
        uint8_t tos;
        int dontFragment;
        const char* source;
        uint16_t sequence;
    } cases[] = {
        {"the delay test's request", 32, 0, 0, nullptr, 0},
        {"no data", 0, 0, 0, "", 1},
        {"from the loopback address, with TOS and don't-fragment", 100, 0xB8, 1, "127.0.0.1", 2},
        {"the largest request", 65535, 0, 0, nullptr, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIcmpPingReply reply;
        reply.address = 0;
        ASSERT_EQ(ping.Ping("127.0.0.1", reply, 32, 2000, c.dataSize, c.tos, c.dontFragment,
                            c.source, c.sequence),
                  1)
            << std::strerror(errno);
        EXPECT_EQ(reply.address, Loopback());
        EXPECT_LT(reply.roundTrip, 2000u);
    }
}

TEST(IcmpPingTest, FailuresLeaveTheirReasonInErrno) {
    const std::string problem = IcmpSocketProblem();
    if (!problem.empty())
        GTEST_SKIP() << problem;
    CIcmpPing ping;
    // Name lookups stay off the network: only texts refused before any lookup are used.
    const struct {
        const char* name;
        const char* host;
        uint8_t ttl;
        int error;
    } cases[] = {
        {"no host", "", 32, 0},
        {"a time to live the system refuses", "127.0.0.1", 0, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIcmpPingReply reply;
        errno = 0;
        EXPECT_EQ(ping.Ping(c.host, reply, c.ttl, 64, 32, 0, 0, nullptr, 0), 0);
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
        }
    }
}

} // namespace
