#include "peer/NetworkLatencyTests.h"

#include "core/Log.h"
#include "peer/IcmpPing.h"
#include "peer/SntpClient.h"
#include "platform/WSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_networkDelayMs{0};

// The delay test's exchanges, as the probe has always made them.
constexpr int kEchoCount = 3;
constexpr uint8_t kEchoTtl = 32;
constexpr uint32_t kEchoTimeoutMs = 64;
constexpr uint16_t kEchoDataSize = 32;

std::string AddressText(uint32_t networkOrder) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{networkOrder};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

} // namespace

int NetworkDelayMs() {
    return g_networkDelayMs.load();
}

bool CNetworkLatencyTests::SplitHostPort(const std::string& text, std::string& host, int& port) {
    host = text;
    port = kDefaultSntpPort;
    const size_t colon = text.rfind(':');
    // One colon only: an IPv6 address keeps its own.
    if (colon == std::string::npos || text.find(':') != colon)
        return !host.empty();
    const std::string digits = text.substr(colon + 1);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || value <= 0 || value > 65535)
        return false;
    host = text.substr(0, colon);
    port = static_cast<int>(value);
    return !host.empty();
}

void CNetworkLatencyTests::RunDelayTest(const NetworkLatencySettings& settings) {
    if (settings.edgeAddresses.empty()) {
        LogWarning("Network delay: no network-edge address is set; nothing to test.");
        return;
    }
    const std::string& target = settings.edgeAddresses.front();
    CIcmpPing ping;
    uint64_t total = 0;
    CIcmpPingReply reply;
    for (int n = 0; n < kEchoCount; ++n) {
        if (!ping.Ping(target.c_str(), reply, kEchoTtl, kEchoTimeoutMs, kEchoDataSize, 0, 0,
                       nullptr, 0)) {
            const int error = errno;
            LogWarning("Network delay: echo test of %s failed (%s).", target.c_str(),
                       std::strerror(error));
            return;
        }
        total += reply.roundTrip;
    }
    const uint32_t average = static_cast<uint32_t>(total / kEchoCount);
    const uint32_t oneWay = average / 2;
    g_networkDelayMs =
        static_cast<int>(oneWay) >= settings.ignoreBelowMs ? static_cast<int>(oneWay) : 0;
    LogInfo("Network delay: %s (answered by %s) %u ms round trip on average of %d; one-way "
            "delay %d ms.",
            target.c_str(), AddressText(reply.address).c_str(), average, kEchoCount,
            g_networkDelayMs.load());
}

void CNetworkLatencyTests::RunSntpQuery(const NetworkLatencySettings& settings) {
    std::string host;
    int port = 0;
    if (!SplitHostPort(settings.sntpHost, host, port)) {
        LogWarning("SNTP: '%s' names no time server.", settings.sntpHost.c_str());
        return;
    }
    CSntpClient client;
    CSntpServerInfo info;
    try {
        client.QueryServerTime(host, info, port);
    } catch (const CWSocketException& failure) {
        LogWarning("SNTP: query of %s:%d failed: %s (error %d).", host.c_str(), port,
                   failure.what(), failure.GetErrorCode());
        return;
    }
    LogInfo("SNTP: %s:%d stratum %d, leap indicator %d: local clock offset %+.6f s, round-trip "
            "delay %.6f s.",
            host.c_str(), port, info.stratum, info.leapIndicator, info.localClockOffset,
            info.roundTripDelay);
    if (!settings.setSystemClock)
        return;
    if (info.leapIndicator == 3) {
        LogWarning("SNTP: the system clock is left as it is: %s:%d is not synchronized.",
                   host.c_str(), port);
        return;
    }
    if (client.SetSystemClock(CNtpTimestamp::Now().AddSeconds(info.localClockOffset))) {
        LogInfo("SNTP: system clock set (offset %+.6f s).", info.localClockOffset);
        return;
    }
    const int error = errno;
    LogWarning("SNTP: the system clock was not set (%s).", std::strerror(error));
}

bool CNetworkLatencyTests::Start(const NetworkLatencySettings& settings) {
    if (m_thread || (!settings.runLatencyTest && !settings.querySntp))
        return false;
    auto thread = std::make_unique<Thread>();
    const bool started =
        thread->Start("NetTests", ThreadPriority::BelowNormal, [settings](ThreadControl& control) {
            control.start.Set();
            const auto sntpPeriod = std::chrono::seconds(settings.sntpIntervalSeconds);
            auto nextDelay = Clock::now();
            auto nextSntp = Clock::now();
            bool sntpDone = false;
            for (;;) {
                const auto now = Clock::now();
                if (settings.runLatencyTest && now >= nextDelay) {
                    RunDelayTest(settings);
                    nextDelay = now + kDelayTestPeriod;
                }
                if (settings.querySntp && !sntpDone && now >= nextSntp) {
                    RunSntpQuery(settings);
                    nextSntp = now + sntpPeriod;
                    sntpDone = settings.sntpIntervalSeconds <= 0;
                }
                auto next = Clock::time_point::max();
                if (settings.runLatencyTest)
                    next = std::min(next, nextDelay);
                if (settings.querySntp && !sntpDone)
                    next = std::min(next, nextSntp);
                if (next == Clock::time_point::max()) {
                    control.stop.Wait();
                    return 0;
                }
                const auto wait =
                    std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
                if (control.stop.Wait(std::max(wait, std::chrono::milliseconds(0))))
                    return 0;
            }
        });
    if (!started) {
        LogError("Network tests: the NetTests thread did not start.");
        return false;
    }
    m_thread = std::move(thread);
    return true;
}

void CNetworkLatencyTests::Stop() {
    if (!m_thread)
        return;
    // A first time query may wait for its full time-out before the thread sees the stop.
    if (!m_thread->Stop(Thread::kStopTimeout))
        LogError("Network tests: timeout waiting for the NetTests thread.");
    m_thread.reset();
}
