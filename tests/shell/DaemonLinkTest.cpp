// The station's link to its daemon over loopback TCP: up from the connect (the link record
// names the daemon's address), down when the daemon closes it, and up again when it listens
// anew; a port that is no port starts nothing.
#include "shell/DaemonLink.h"
#include "shell/StationStatus.h"

#include "tests/kit/DaemonListener.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

using testkit::DaemonListener;

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(DaemonLinkTest, TheLinkFollowsTheDaemonsConnection) {
    testkit::ScopedLogCapture log(LOG_INFO);
    StationLinks().Reset();
    DaemonListener daemon;
    ASSERT_GT(daemon.Port(), 0);
    CDaemonLink link;
    ASSERT_TRUE(link.Start("127.0.0.1", daemon.Port()));
    ASSERT_TRUE(daemon.Accept(10s));
    ASSERT_TRUE(WaitUntil([] { return StationLinks().Snapshot().daemonConnected; }, 10s));
    const std::string address = "127.0.0.1:" + std::to_string(daemon.Port());
    EXPECT_EQ(StationLinks().Snapshot().daemonAddress, address);
    EXPECT_GT(StationLinks().Snapshot().daemonConnectedAt, 0);
    // What the daemon says is taken and set aside; the link stays up.
    EXPECT_TRUE(daemon.Send("OPTIONS sip:station SIP/2.0\r\n\r\n"));

    daemon.CloseClient();
    ASSERT_TRUE(WaitUntil([] { return !StationLinks().Snapshot().daemonConnected; }, 10s));
    EXPECT_GT(StationLinks().Snapshot().daemonDownAt, 0);
    // The station connects again while the daemon still listens.
    ASSERT_TRUE(daemon.Accept(10s));
    ASSERT_TRUE(WaitUntil([] { return StationLinks().Snapshot().daemonConnected; }, 10s));
    link.Stop();
    EXPECT_FALSE(StationLinks().Snapshot().daemonConnected);
    EXPECT_EQ(log.Count("DaemonLink: connected to the daemon on " + address), 2);
    EXPECT_EQ(log.Count("went down"), 1);
    StationLinks().Reset();
}

TEST(DaemonLinkTest, NoDaemonListeningIsSaidOnceAndTriedAgain) {
    testkit::ScopedLogCapture log(LOG_INFO);
    StationLinks().Reset();
    int port = 0;
    {
        DaemonListener gone;
        port = gone.Port();
    }
    CDaemonLink link;
    ASSERT_TRUE(link.Start("127.0.0.1", port));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("no link to the daemon") == 1; }, 10s));
    link.Stop();
    EXPECT_FALSE(StationLinks().Snapshot().daemonConnected);
    EXPECT_EQ(log.Count("no link to the daemon"), 1);
}

TEST(DaemonLinkTest, AnAddressThatIsNoneStartsNothing) {
    CDaemonLink link;
    for (const auto& [host, port] : {std::pair<const char*, int>{"", 5060},
                                     {"127.0.0.1", 0},
                                     {"127.0.0.1", 70000},
                                     {"127.0.0.1", -1}}) {
        EXPECT_FALSE(link.Start(host, port)) << host << ":" << port;
        EXPECT_FALSE(link.IsRunning());
    }
}

} // namespace
