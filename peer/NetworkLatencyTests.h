#pragma once

#include "platform/Thread.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the timed network tests run, from the options.
struct NetworkLatencySettings {
    // The one-way delay to the network edge: three ICMP echo exchanges with the first public
    // address of the network-edge devices (else the first private one), half their average.
    bool runLatencyTest = false;
    std::vector<std::string> edgeAddresses;
    int ignoreBelowMs = 1; // a delay below this counts as none
    // The time server's query: "host" or "host:port" (123 when none is given).
    bool querySntp = false;
    std::string sntpHost;
    int sntpIntervalSeconds = 0; // 0 or less: once, at the start
    bool setSystemClock = false;
};

// The probe's one-way network delay in milliseconds, as the last delay test measured it; 0
// until one succeeds.
int NetworkDelayMs();

// The network tests that run beside the analysis, on a thread of their own ("NetTests"):
// the delay test once a minute and the time query every interval. Each test blocks the
// thread for at most its time-outs. The first round always runs to its end, also when a stop
// comes at once, so that a short run still reports it; a stop between rounds ends the thread
// at once. Results and failures go to the log.
//
// Owned by the document's thread: Start and Stop are not meant to race.
class CNetworkLatencyTests {
public:
    static constexpr std::chrono::seconds kDelayTestPeriod{60};
    static constexpr int kDefaultSntpPort = 123;

    CNetworkLatencyTests() = default;
    ~CNetworkLatencyTests() { Stop(); }
    CNetworkLatencyTests(const CNetworkLatencyTests&) = delete;
    CNetworkLatencyTests& operator=(const CNetworkLatencyTests&) = delete;

    // False when nothing is to run (the thread is then not started) or the thread did not start.
    bool Start(const NetworkLatencySettings& settings);
    void Stop();

    // One delay test and one time query, on the calling thread.
    static void RunDelayTest(const NetworkLatencySettings& settings);
    static void RunSntpQuery(const NetworkLatencySettings& settings);
    // "host:port" split; the port is kDefaultSntpPort when the text names none.
    static bool SplitHostPort(const std::string& text, std::string& host, int& port);

private:
    std::unique_ptr<Thread> m_thread;
};
