#include "peer/SntpClient.h"

#include "platform/StrFormat.h"
#include "platform/SystemActions.h"
#include "platform/WSocket.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr uint8_t kRequestFirstByte = 0x1B; // leap 0, version 3, mode 3 (client)
constexpr int kServerMode = 4;

CNtpTimestamp StampAt(const uint8_t* reply, size_t offset) {
    uint32_t seconds = 0;
    uint32_t fraction = 0;
    std::memcpy(&seconds, reply + offset, 4);
    std::memcpy(&fraction, reply + offset + 4, 4);
    return CNtpTimestamp(seconds, fraction);
}

// A kiss code is four ASCII letters; anything else is shown as hexadecimal.
std::string KissCode(const uint8_t* reply) {
    std::string code;
    for (int i = 12; i < 16; ++i) {
        if (reply[i] < 0x20 || reply[i] > 0x7E)
            return StrFormat("0x%02X%02X%02X%02X", reply[12], reply[13], reply[14], reply[15]);
        code += static_cast<char>(reply[i]);
    }
    return code;
}

// Unix time of an NTP time stamp (era 0).
constexpr int64_t kNtpToUnixSeconds = 2208988800LL;

} // namespace

void CSntpClient::SetProxy(bool use, const std::string& host, int port, const std::string& user,
                           const std::string& password) {
    m_useProxy = use;
    m_proxyHost = host;
    m_proxyPort = port;
    m_proxyUser = user;
    m_proxyPassword = password;
}

void CSntpClient::BuildRequest(const CNtpTimestamp& transmit, uint8_t* request) {
    std::memset(request, 0, kMessageSize);
    request[0] = kRequestFirstByte;
    transmit.ToNetworkOrder(request + 40);
}

void CSntpClient::ReadReply(const uint8_t* reply, size_t length, const CNtpTimestamp& transmit,
                            const CNtpTimestamp& destination, CSntpServerInfo& info) {
    if (length == 0)
        throw CWSocketException(ENODATA, "the time server sent an empty reply");
    if (length < kMessageSize)
        throw CWSocketException(
            EBADMSG,
            StrFormat("the time server's reply is short (%zu of %zu bytes)", length, kMessageSize));
    const int mode = reply[0] & 0x07;
    if (mode != kServerMode)
        throw CWSocketException(EBADMSG,
                                StrFormat("the reply is of mode %d, not a server's answer", mode));
    if (reply[1] == 0)
        throw CWSocketException(
            ECONNREFUSED,
            StrFormat("the time server sent a kiss-of-death (code %s)", KissCode(reply).c_str()));
    const CNtpTimestamp t1 = StampAt(reply, 24);
    const CNtpTimestamp t2 = StampAt(reply, 32);
    const CNtpTimestamp t3 = StampAt(reply, 40);
    if (t3.Value() == 0)
        throw CWSocketException(EBADMSG, "the time server's reply has no transmit time");
    if (!(t1 == transmit))
        throw CWSocketException(EBADMSG, "the reply answers another request");
    info.leapIndicator = reply[0] >> 6;
    info.stratum = reply[1];
    info.originateTime = t1;
    info.receiveTime = t2;
    info.transmitTime = t3;
    info.destinationTime = destination;
    info.roundTripDelay = (destination - t1) - (t3 - t2);
    info.localClockOffset = ((t2 - t1) + (t3 - destination)) / 2;
}

void CSntpClient::QueryServerTime(const std::string& host, CSntpServerInfo& info, int port) {
    if (port <= 0 || port > 65535)
        throw CWSocketException(EINVAL, StrFormat("%d is no port", port));
    if (m_useProxy)
        throw CWSocketException(EPROTONOSUPPORT,
                                "time queries through a SOCKS5 proxy are not supported");
    CWSocket socket;
    socket.Create(CWSocket::Kind::Datagram);
    if (!m_bindAddress.empty())
        socket.Bind(0, m_bindAddress);
    socket.Connect(host, static_cast<uint16_t>(port));

    uint8_t request[kMessageSize];
    const CNtpTimestamp transmit = CNtpTimestamp::Now();
    BuildRequest(transmit, request);
    socket.Send(request, sizeof request);
    if (!socket.IsReadable(m_timeout))
        throw CWSocketException(ETIMEDOUT,
                                StrFormat("no reply from %s:%d within %u ms", host.c_str(), port,
                                          static_cast<unsigned>(m_timeout)));
    const CNtpTimestamp destination = CNtpTimestamp::Now();
    uint8_t reply[kReceiveSize] = {};
    const size_t got = socket.Receive(reply, sizeof reply);
    ReadReply(reply, got, transmit, destination, info);
}

bool CSntpClient::SetSystemClock(const CNtpTimestamp& time) {
    const NtpCalendarTime utc = time.ToSystemTime();
    const int64_t days = DateToJulianDay(utc.year, utc.month, utc.day) - 2415021;
    timespec target{};
    target.tv_sec = static_cast<time_t>(((days * 24 + utc.hour) * 60 + utc.minute) * 60 +
                                        utc.second - kNtpToUnixSeconds);
    target.tv_nsec = static_cast<long>(utc.millisecond) * 1000000L;
    const int error = SystemActions::Current()->SetSystemClock(target);
    errno = error;
    return error == 0;
}
