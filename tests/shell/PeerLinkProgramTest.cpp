// Two probes that know each other as WAN peers, each a vantora program of its own on loopback
// ("-q", its own working folder, its own loopback address and command port): the hello of each
// reaches the other as a datagram and over the TCP link the starter makes; the link of one goes
// down when the other stops, is cleaned up, and comes back when the other starts again.
//
// The two addresses are 127.0.0.2 and 127.0.0.3 of the loopback network: a WAN peer line may not
// name 127.0.0.1, the probe's own host.
#include "tests/kit/FreePortRange.h"
#include "tests/kit/ProbeProcess.h"
#include "tests/kit/ProgramUnderTest.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr auto kLinkTimeout = 30s;

// One probe: its folder, options, peer file and WAN peer list.
struct Probe {
    std::string name;
    std::string address;
    int port = 0;
    testkit::TempDir dir;
    testkit::ProbeProcess process{name, dir.Path(), kLinkTimeout};

    // `other` null: no WAN peer list at all.
    void Configure(const Probe* other, const std::string& options = "") {
        std::ofstream(dir / "Vantora.cfg") << "[Configuration]\n"
                                           << options << "LogLevel=2\n"
                                           << "Command Port=" << port << "\n"
                                           << "Peer ReConnect Timer=1\n";
        std::ofstream(dir / "Vantora.prs") << "[Instance 1]\n"
                                           << "Peer Name=" << name << "\n"
                                           << "Peer ID=probe-" << name << "\n"
                                           << "Peer Address=" << address << "\n"
                                           << "Peer Port=" << port << "\n"
                                           << "Peer Type=5\nPeer Lifespan=0\nPeer Privacy=0\n"
                                           << "Peer Mode=0\nReporting Station=\n";
        if (other != nullptr)
            std::ofstream(dir / "PeerAddresses.lst")
                << other->name << ":" << other->address << ":" << other->port << "\n";
    }
    ::testing::AssertionResult Start() { return process.Start(testkit::ProgramUnderTest()); }
    ::testing::AssertionResult Stop() { return process.Stop(); }
    std::string Log() const { return process.Log(); }
    // Waits until the log holds `text` `count` times.
    ::testing::AssertionResult WaitFor(const std::string& text, int count = 1) const {
        return process.WaitFor(text, count);
    }
};

TEST(PeerLinkProgramTest, TwoProbesTalkLoseTheirLinkAndGetItBack) {
    Probe a{"east", "127.0.0.2"};
    Probe b{"west", "127.0.0.3"};
    a.port = testkit::FreePeerPort(a.address);
    b.port = testkit::FreePeerPort(b.address);
    if (a.port == 0 || b.port == 0)
        GTEST_SKIP() << "127.0.0.2 and 127.0.0.3 cannot be bound here";
    a.Configure(&b);
    b.Configure(&a);
    const std::string aAt = a.address + ":" + std::to_string(a.port);
    const std::string bAt = b.address + ":" + std::to_string(b.port);

    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    // Each binds its command port to its own address, not to every interface.
    EXPECT_TRUE(a.WaitFor("Peer fabric: command port " + aAt + " (UDP bound, TCP listening)."));
    EXPECT_TRUE(b.WaitFor("Peer fabric: command port " + bAt + " (UDP bound, TCP listening)."));
    // B started second: its hello reaches A at once as a datagram, its link to A comes up.
    EXPECT_TRUE(a.WaitFor("Peer fabric: received OPTIONS Request from probe-west (west) at " + bAt +
                          " over UDP."));
    // The hello's status document tells A who its WAN peer is.
    EXPECT_TRUE(a.WaitFor("Peer fabric: the peer at " + bAt + " is probe-west (west), "));
    EXPECT_TRUE(b.WaitFor("PeerSocket::OnConnect: TCP Socket From " + b.address));
    EXPECT_TRUE(b.WaitFor("To " + aAt + " is Now Connected."));
    EXPECT_TRUE(b.WaitFor("Peer fabric: peer east is connected at " + aAt + " over TCP."));
    EXPECT_TRUE(a.WaitFor("PeerSocket OnAccept : TCP Socket From " + aAt + " To " + b.address));
    EXPECT_TRUE(a.WaitFor("PeerSockets AddPeerTCPSocket : Added TCP Socket"));
    EXPECT_TRUE(
        a.WaitFor("Peer fabric: received OPTIONS Request from probe-west (west) at " + b.address));
    // A's first connect was refused (B was not up yet); its reconnect brings its own link up,
    // and its hello goes over it.
    EXPECT_TRUE(a.WaitFor("Peer fabric: peer west is connected at " + bAt + " over TCP."));
    EXPECT_TRUE(
        b.WaitFor("Peer fabric: received OPTIONS Request from probe-east (east) at " + a.address));
    EXPECT_TRUE(b.WaitFor("over TCP.", 2));

    // B stops: A's link to it is reported, taken out of the registry and closed.
    ASSERT_TRUE(b.Stop());
    EXPECT_TRUE(a.WaitFor("PeerSocket OnClose : TCP Socket From " + a.address));
    EXPECT_TRUE(a.WaitFor("Peer fabric: the TCP link to " + bAt +
                          " is down (error 10054); it is removed and will be connected again."));
    EXPECT_TRUE(a.WaitFor("PeerSockets: Closing TCP socket"));
    // The link B had made to A goes too, though no peer of A's asked for it.
    EXPECT_TRUE(a.WaitFor("(error 10054); it is removed."));

    // B comes back: A's reconnect finds it, the link is up again and carries A's hello.
    ASSERT_TRUE(b.Start());
    EXPECT_TRUE(a.WaitFor("Peer fabric: peer west is connected at " + bAt + " over TCP.", 2));
    EXPECT_TRUE(
        b.WaitFor("Peer fabric: received OPTIONS Request from probe-east (east) at " + a.address));

    ASSERT_TRUE(a.Stop());
    ASSERT_TRUE(b.Stop());
    EXPECT_NE(a.Log().find("PeerSockets: Global Sockets Closed"), std::string::npos);
    EXPECT_EQ(testkit::CountOf(a.Log(), "are refused"), 0) << a.Log();
}

TEST(PeerLinkProgramTest, AProbeThatLoadsNoWanPeersAtTheStartStillTakesTheirLinks) {
    Probe a{"east", "127.0.0.2"};
    Probe b{"west", "127.0.0.3"};
    a.port = testkit::FreePeerPort(a.address);
    b.port = testkit::FreePeerPort(b.address);
    if (a.port == 0 || b.port == 0)
        GTEST_SKIP() << "127.0.0.2 and 127.0.0.3 cannot be bound here";
    a.Configure(&b, "Load Static Peer List When Peering Starts=FALSE\n");
    b.Configure(&a);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    // B is one of A's WAN peers, so its hello and its link are taken; A connects to no one.
    EXPECT_TRUE(
        a.WaitFor("Peer fabric: received OPTIONS Request from probe-west (west) at " + b.address));
    EXPECT_TRUE(a.WaitFor("PeerSocket OnAccept : TCP Socket From"));
    EXPECT_TRUE(b.WaitFor("Peer fabric: peer east is connected at"));
    ASSERT_TRUE(b.Stop());
    ASSERT_TRUE(a.Stop());
    EXPECT_EQ(testkit::CountOf(a.Log(), "PeerSocket::OnConnect"), 0) << a.Log();
    EXPECT_EQ(testkit::CountOf(a.Log(), "are refused"), 0) << a.Log();
}

// A probe that knows no peer could only refuse what arrives on its command port: it opens none,
// so nothing listens on the host's addresses for nobody.
TEST(PeerLinkProgramTest, AProbeThatKnowsNoPeerOpensNoCommandPort) {
    Probe lone{"lone", "127.0.0.2"};
    lone.port = testkit::FreePeerPort(lone.address);
    if (lone.port == 0)
        GTEST_SKIP() << "127.0.0.2 cannot be bound here";
    lone.Configure(nullptr);
    ASSERT_TRUE(lone.Start());
    EXPECT_TRUE(lone.WaitFor("the command port stays closed"));
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(lone.port));
    inet_pton(AF_INET, lone.address.c_str(), &where.sin_addr);
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof where), 0)
        << "the command port " << lone.port << " is taken";
    close(probe);
    ASSERT_TRUE(lone.Stop());
}

} // namespace
