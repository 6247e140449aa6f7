#include "peer/IcmpPing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/icmp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kDataByte = 0x45;
constexpr size_t kReceiveSize = 65532;
constexpr size_t kMinIpHeader = 20;

uint16_t LittleEndian16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutLittleEndian16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// The first IPv4 address of a dotted text or a host name; false when there is none.
bool ResolveIPv4(const char* host, in_addr& address) {
    if (!host || !*host)
        return false;
    if (inet_pton(AF_INET, host, &address) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        errno = EHOSTUNREACH;
        return false;
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

uint32_t Milliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Closes the socket and gives back the failed call's error, which the close may overwrite.
int FailAndClose(int socket) {
    const int error = errno;
    close(socket);
    errno = error;
    return 0;
}

} // namespace

uint16_t CIcmpPing::OwnIdentifier() {
    return static_cast<uint16_t>(getpid() & 0xFFFF);
}

uint16_t CIcmpPing::Checksum(const uint8_t* buffer, size_t length) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += LittleEndian16(buffer + i);
    if (i < length)
        sum += buffer[i];
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

uint16_t CIcmpPing::FillEchoRequest(uint8_t* buffer, size_t length, uint16_t sequence) {
    std::memset(buffer, 0, length);
    buffer[0] = kEchoRequest;
    buffer[1] = 0;
    PutLittleEndian16(buffer + 4, OwnIdentifier());
    PutLittleEndian16(buffer + 6, sequence);
    const uint32_t ticks = Milliseconds();
    for (int i = 0; i < 4; ++i)
        buffer[8 + i] = static_cast<uint8_t>(ticks >> (8 * i));
    if (length > kHeaderSize)
        std::memset(buffer + kHeaderSize, kDataByte, length - kHeaderSize);
    const uint16_t checksum = Checksum(buffer, length);
    PutLittleEndian16(buffer + 2, checksum);
    return checksum;
}

int CIcmpPing::BindSource(int socket, const char* address) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (!ResolveIPv4(address, local.sin_addr))
        return 0;
    return bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 ? 1 : 0;
}

int CIcmpPing::WaitReadable(int socket, uint32_t timeoutMs, bool& readable) {
    readable = false;
    if (socket < 0 || socket >= FD_SETSIZE) {
        errno = EBADF;
        return 0;
    }
    fd_set read;
    FD_ZERO(&read);
    FD_SET(socket, &read);
    timeval wait{static_cast<time_t>(timeoutMs / 1000),
                 static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
    const int ready = select(socket + 1, &read, nullptr, nullptr, &wait);
    if (ready < 0)
        return 0;
    readable = ready > 0;
    return 1;
}

int CIcmpPing::IsOwnEchoReply(const uint8_t* bytes, size_t count, uint16_t sequence,
                              int& keepWaiting, bool ipHeader, uint16_t identifier,
                              uint32_t source) {
    keepWaiting = 1;
    size_t headerLength = 0;
    if (ipHeader) {
        headerLength = count == 0 ? 0 : static_cast<size_t>(bytes[0] & 0x0F) * 4;
        if (count == 0 || headerLength < kMinIpHeader) {
            errno = EPROTO;
            return 0;
        }
    }
    if (count < headerLength + kHeaderSize) {
        errno = EPROTO;
        return 0;
    }
    if (ipHeader && source != 0) {
        uint32_t sender = 0;
        std::memcpy(&sender, bytes + 12, sizeof sender);
        if (sender != source)
            return 0;
    }
    const uint8_t* message = bytes + headerLength;
    if (LittleEndian16(message + 4) != identifier)
        return 0;
    if (LittleEndian16(message + 6) != sequence)
        return 0;
    keepWaiting = 0;
    if (message[0] == kEchoReply)
        return 1;
    errno = EPROTO;
    return 0;
}

int CIcmpPing::Ping(const char* host, CIcmpPingReply& reply, uint8_t ttl, uint32_t timeoutMs,
                    uint16_t dataSize, uint8_t tos, int dontFragment, const char* source,
                    uint16_t sequence) const {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    if (!ResolveIPv4(host, destination.sin_addr))
        return 0;

    bool raw = true;
    int sock = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (sock < 0 && (errno == EPERM || errno == EACCES)) {
        raw = false;
        sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    }
    if (sock < 0)
        return 0;
    if (raw) {
        icmp_filter filter{1u << kEchoRequest};
        if (setsockopt(sock, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0)
            return FailAndClose(sock);
    }
    if (source && *source && !BindSource(sock, source))
        return FailAndClose(sock);
    const int ttlValue = ttl;
    const int tosValue = tos;
    if (setsockopt(sock, IPPROTO_IP, IP_TTL, &ttlValue, sizeof ttlValue) != 0 ||
        setsockopt(sock, IPPROTO_IP, IP_TOS, &tosValue, sizeof tosValue) != 0)
        return FailAndClose(sock);
    if (dontFragment != 0) {
        const int discover = IP_PMTUDISC_DO;
        if (setsockopt(sock, IPPROTO_IP, IP_MTU_DISCOVER, &discover, sizeof discover) != 0)
            return FailAndClose(sock);
    }

    std::vector<uint8_t> request(std::min<size_t>(dataSize, kMaxDataSize) + kHeaderSize);
    FillEchoRequest(request.data(), request.size(), sequence);
    const auto start = std::chrono::steady_clock::now();
    if (sendto(sock, request.data(), request.size(), 0,
               reinterpret_cast<const sockaddr*>(&destination), sizeof destination) < 0)
        return FailAndClose(sock);

    // A datagram socket's requests go out with the identifier the kernel gave the socket.
    uint16_t identifier = OwnIdentifier();
    if (!raw) {
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        if (getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
            return FailAndClose(sock);
        identifier = LittleEndian16(reinterpret_cast<const uint8_t*>(&bound.sin_port));
    }

    std::vector<uint8_t> buffer(kReceiveSize);
    int keepWaiting = 1;
    int result = 0;
    sockaddr_in sender{};
    while (keepWaiting) {
        bool readable = false;
        if (!WaitReadable(sock, timeoutMs, readable))
            return FailAndClose(sock);
        if (!readable) {
            close(sock);
            errno = ETIMEDOUT;
            return 0;
        }
        socklen_t senderLength = sizeof sender;
        const ssize_t got = recvfrom(sock, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (got < 0)
            continue;
        if (!raw && sender.sin_addr.s_addr != destination.sin_addr.s_addr)
            continue;
        result = IsOwnEchoReply(buffer.data(), static_cast<size_t>(got), sequence, keepWaiting, raw,
                                identifier, destination.sin_addr.s_addr);
    }
    const auto end = std::chrono::steady_clock::now();
    const int error = errno;
    if (result == 1) {
        reply.address = sender.sin_addr.s_addr;
        reply.roundTrip = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count());
    }
    close(sock);
    errno = error;
    return result;
}
