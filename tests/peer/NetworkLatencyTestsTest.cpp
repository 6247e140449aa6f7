#include "peer/NetworkLatencyTests.h"

#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingSystemActions.h"
#include "tests/kit/SntpServer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>

namespace {

TEST(NetworkLatencyTestsTest, TimeServerNamesSplitIntoHostAndPort) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"pool.ntp.org", true, "pool.ntp.org", 123},
        {"127.0.0.1:10123", true, "127.0.0.1", 10123},
        {"::1", true, "::1", 123}, // an IPv6 address keeps its colons
        {"", false, "", 123},
        {":123", false, "", 123},
        {"host:", false, "host:", 123},
        {"host:0", false, "host:0", 123},
        {"host:65536", false, "host:65536", 123},
        {"host:12x", false, "host:12x", 123},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host;
        int port = 0;
        EXPECT_EQ(CNetworkLatencyTests::SplitHostPort(c.text, host, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

// What one time query logs, and what it sets the clock to through the recording stand-in.
TEST(NetworkLatencyTestsTest, AQueryLogsItsResultAndWouldSetTheClock) {
    testkit::SntpServer server([](const uint8_t* request, size_t) {
        return std::optional(testkit::SntpServer::Reply(request, 1, 0, 3600.0));
    });
    ASSERT_NE(server.Port(), 0);
    NetworkLatencySettings settings;
    settings.querySntp = true;
    settings.sntpHost = "127.0.0.1:" + std::to_string(server.Port());
    settings.setSystemClock = true;

    testkit::ScopedLogCapture log;
    testkit::ScopedSystemActions actions;
    CNetworkLatencyTests::RunSntpQuery(settings);
    // The offset is the server's hour less half the exchange's own time.
    const std::string text = log.Text();
    const std::string said =
        "SNTP: " + settings.sntpHost + " stratum 1, leap indicator 0: local clock offset ";
    const size_t at = text.find(said);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NEAR(std::strtod(text.c_str() + at + said.size(), nullptr), 3600.0, 5.0) << text;
    EXPECT_EQ(log.Count("SNTP: system clock set (offset +"), 1) << text;
    const std::vector<timespec> set = actions->WouldHaveSetClockTo();
    ASSERT_EQ(set.size(), 1u);
    const long ahead = static_cast<long>(set[0].tv_sec - std::time(nullptr));
    EXPECT_GE(ahead, 3590);
    EXPECT_LE(ahead, 3610);

    // Not synchronized: reported, never set.
    testkit::SntpServer unsynchronized([](const uint8_t* request, size_t) {
        return std::optional(testkit::SntpServer::Reply(request, 1, 3, 10.0));
    });
    settings.sntpHost = "127.0.0.1:" + std::to_string(unsynchronized.Port());
    CNetworkLatencyTests::RunSntpQuery(settings);
    EXPECT_EQ(log.Count("is not synchronized"), 1) << log.Text();
    EXPECT_EQ(actions->WouldHaveSetClockTo().size(), 1u);
}

TEST(NetworkLatencyTestsTest, FailuresAreLoggedWithTheirReason) {
    testkit::SntpServer kiss([](const uint8_t* request, size_t) {
        std::vector<uint8_t> reply = testkit::SntpServer::Reply(request, 0);
        std::memcpy(&reply[12], "RATE", 4);
        return std::optional(reply);
    });
    const struct {
        NetworkLatencySettings settings;
        const char* says;
    } cases[] = {
        {{.querySntp = true, .sntpHost = "127.0.0.1:" + std::to_string(kiss.Port())},
         "failed: the time server sent a kiss-of-death (code RATE) (error "},
        {{.querySntp = true, .sntpHost = "host:x"}, "SNTP: 'host:x' names no time server."},
        {{.runLatencyTest = true}, "Network delay: no network-edge address is set"},
    };
    testkit::ScopedLogCapture log;
    testkit::ScopedSystemActions actions;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        if (c.settings.querySntp)
            CNetworkLatencyTests::RunSntpQuery(c.settings);
        else
            CNetworkLatencyTests::RunDelayTest(c.settings);
        EXPECT_EQ(log.Count(c.says), 1) << log.Text();
    }
    EXPECT_TRUE(actions->WouldHaveSetClockTo().empty());
}

TEST(NetworkLatencyTestsTest, TheDelayTestOfTheLoopbackAddressSetsTheDelay) {
    bool icmp = false;
    for (int type : {SOCK_RAW, SOCK_DGRAM}) {
        const int s = socket(AF_INET, type, IPPROTO_ICMP);
        if (s >= 0) {
            icmp = true;
            close(s);
        }
    }
    if (!icmp)
        GTEST_SKIP() << "no ICMP socket may be opened here";
    NetworkLatencySettings settings;
    settings.runLatencyTest = true;
    settings.edgeAddresses = {"127.0.0.1", "127.0.0.2"};
    testkit::ScopedLogCapture log;
    CNetworkLatencyTests::RunDelayTest(settings);
    EXPECT_EQ(log.Count("Network delay: 127.0.0.1 (answered by 127.0.0.1) "), 1) << log.Text();
    EXPECT_GE(NetworkDelayMs(), 0);
}

TEST(NetworkLatencyTestsTest, TheThreadRunsTheFirstRoundAndStops) {
    testkit::SntpServer server([](const uint8_t* request, size_t) {
        return std::optional(testkit::SntpServer::Reply(request));
    });
    NetworkLatencySettings settings;
    CNetworkLatencyTests tests;
    EXPECT_FALSE(tests.Start(settings)); // nothing to run
    settings.querySntp = true;
    settings.sntpHost = "127.0.0.1:" + std::to_string(server.Port());
    testkit::ScopedLogCapture log;
    ASSERT_TRUE(tests.Start(settings));
    EXPECT_FALSE(tests.Start(settings)); // already running
    tests.Stop();                        // at once: the first query still runs to its end
    EXPECT_EQ(log.Count("SNTP: " + settings.sntpHost + " stratum 2"), 1) << log.Text();
    EXPECT_EQ(server.Requests(), 1);
    tests.Stop();
}

} // namespace
