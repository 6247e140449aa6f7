#pragma once

#include "peer/NtpTimestamp.h"

#include <cstdint>
#include <string>

// What one exchange with a time server told.
struct CSntpServerInfo {
    int leapIndicator = 0; // 0 to 3; 3 = the server's clock is not synchronized
    int stratum = 0;
    CNtpTimestamp originateTime;   // T1: the request's transmit time as the server echoes it
    CNtpTimestamp receiveTime;     // T2: when the server received the request
    CNtpTimestamp transmitTime;    // T3: when the server sent the reply
    CNtpTimestamp destinationTime; // T4: when the reply became readable here
    double roundTripDelay = 0;     // seconds, (T4 - T1) - (T3 - T2)
    double localClockOffset = 0;   // seconds, ((T2 - T1) + (T3 - T4)) / 2
};

// Asks one time server for the time in a single SNTP exchange (RFC 4330: one 48-byte message
// each way, the request of version 3 and mode client) and can set the system clock from the
// answer. Setting the clock goes through SystemActions, which refuses unless it was let act.
//
// The query blocks its thread for at most the time-out. Failures are thrown as
// CWSocketException with a system error number: ETIMEDOUT when no reply came in time,
// ENODATA for an empty one, EBADMSG for a reply that is no answer to the request (short, not
// of server mode, without a transmit time, or echoing another request's time), ECONNREFUSED
// for a kiss-of-death (stratum 0: the server asks not to be asked), and the socket's own
// codes when resolving, binding, connecting or sending fails.
class CSntpClient {
public:
    static constexpr size_t kMessageSize = 48;
    static constexpr size_t kReceiveSize = 68; // room for a key identifier and a digest

    CSntpClient() = default;

    void QueryServerTime(const std::string& host, CSntpServerInfo& info, int port);
    // True when the system clock was set to `time`; else errno tells why (EPERM while
    // SystemActions may not act).
    bool SetSystemClock(const CNtpTimestamp& time);

    // The request as sent: all 0 but the first byte and the transmit time.
    static void BuildRequest(const CNtpTimestamp& transmit, uint8_t* request);
    // Fills `info` from a reply to the request sent at `transmit`, read at `destination`;
    // throws as QueryServerTime does for a reply it refuses.
    static void ReadReply(const uint8_t* reply, size_t length, const CNtpTimestamp& transmit,
                          const CNtpTimestamp& destination, CSntpServerInfo& info);

    uint32_t GetTimeout() const { return m_timeout; }
    void SetTimeout(uint32_t milliseconds) { m_timeout = milliseconds; }
    bool GetUseProxy() const { return m_useProxy; }
    void SetProxy(bool use, const std::string& host, int port, const std::string& user,
                  const std::string& password);
    const std::string& GetBindAddress() const { return m_bindAddress; }
    void SetBindAddress(const std::string& address) { m_bindAddress = address; }

private:
    uint32_t m_timeout = 5000;
    bool m_useProxy = false;
    std::string m_proxyHost;
    int m_proxyPort = 1080;
    std::string m_bindAddress;
    std::string m_proxyUser;
    std::string m_proxyPassword;
};
