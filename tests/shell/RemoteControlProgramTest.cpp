// Remote control of a probe: this test is probe A (a local peer with its own command port and
// Queue Writer thread, 127.0.0.2), and B is the real program ("-q", 127.0.0.3) that knows A as
// its WAN peer. A's INVITE makes B run (a capture on lo, or the replay its options name), A's
// BYE ends the run, COMET sets B's mode, INFO tells B that A is online, a MESSAGE is logged at B,
// and A's REGISTER with Expires 0 takes A out of B's members, after which B refuses A.
#include "core/ActionItem.h"
#include "core/QueueWriterThread.h"
#include "peer/PeerObject.h"
#include "peer/PeerSocket.h"
#include "peer/PeerSocketRegistry.h"
#include "peer/PeerSocketService.h"
#include "peer/PeerTexts.h"
#include "platform/Thread.h"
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
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kStepTimeout = 30s;

// A port the kernel hands out as free on `address` for TCP, and that UDP can take too.
class RemoteControlProgramTest : public ::testing::Test {
protected:
    const std::string aAddress = "127.0.0.2";
    const std::string bAddress = "127.0.0.3";
    int aPort = 0;
    int bPort = 0;
    testkit::TempDir dir;
    testkit::ProbeProcess probe{"B", dir.Path(), kStepTimeout};
    CPeerObject::Handle a;
    CPeerObject::Handle b;
    CPeerSocketService links;
    Thread queueWriter;

    void SetUp() override {
        aPort = testkit::FreePeerPort(aAddress);
        bPort = testkit::FreePeerPort(bAddress);
        if (aPort == 0 || bPort == 0)
            GTEST_SKIP() << "127.0.0.2 and 127.0.0.3 cannot be bound here";
    }
    void TearDown() override {
        if (links.IsRunning())
            links.Stop();
        if (queueWriter.IsRunning())
            queueWriter.Stop();
    }

    // B's folder: its options, its peer file and A as its WAN peer.
    void ConfigureB(const std::string& options) {
        std::ofstream(dir / "Vantora.cfg") << "[Configuration]\n"
                                           << options << "LogLevel=2\n"
                                           << "Command Port=" << bPort << "\n"
                                           << "Peer ReConnect Timer=1\n";
        std::ofstream(dir / "Vantora.prs") << "[Instance 1]\nPeer Name=west\nPeer ID=probe-west\n"
                                           << "Peer Address=" << bAddress << "\n"
                                           << "Peer Port=" << bPort << "\n"
                                           << "Peer Type=5\nPeer Lifespan=0\nPeer Privacy=0\n"
                                           << "Peer Mode=0\nReporting Station=\n";
        std::ofstream(dir / "PeerAddresses.lst") << "east:" << aAddress << ":" << aPort << "\n";
    }
    // B quiet ("-q"), or with its window on Qt's offscreen platform.
    ::testing::AssertionResult StartB(bool window = false) {
        const ::testing::AssertionResult started =
            window ? probe.Start(testkit::ProgramUnderTest(), {}, {"QT_QPA_PLATFORM=offscreen"})
                   : probe.Start(testkit::ProgramUnderTest());
        if (!started)
            return started;
        return WaitFor("Peer fabric: command port " + bAddress + ":" + std::to_string(bPort));
    }
    ::testing::AssertionResult StopB() { return probe.Stop(); }
    std::string Log() const { return probe.Log(); }
    ::testing::AssertionResult WaitFor(const std::string& text, int count = 1) const {
        return probe.WaitFor(text, count);
    }

    // A: its local peer with B as a member, its command port and the thread that sends.
    void StartA() {
        a = CPeerObject::Create("Vantora", "probe-east", aAddress.c_str(), "east");
        a->SetPort(aPort);
        a->SetType(PEER_TYPE_PROBE);
        a->SetPrivacy(PEER_PRIVACY_PUBLIC);
        a->SetStatus(PEER_STATUS_ONLINE);
        b = CPeerObject::Create(nullptr, "probe-west", bAddress.c_str(), "west");
        b->SetPort(bPort);
        b->SetContactAddress(bAddress);
        b->SetContactPort(bPort);
        b->SetStatus(PEER_STATUS_ONLINE);
        a->AddMember(b);
        CPeerSocketService::Settings settings;
        settings.localAddress = aAddress;
        settings.commandPort = aPort;
        settings.knownAddresses = {bAddress};
        ASSERT_TRUE(links.Start(settings));
        a->SetLocalSocketAddress(aAddress);
        a->SetLocalSocketPort(links.GetUdpPort());
        ASSERT_TRUE(StartQueueWriterThread(queueWriter, g_ActionQueue));
    }
};

TEST_F(RemoteControlProgramTest, AStartsStopsSetsTellsAndLeavesTheOtherProbe) {
    ConfigureB("Network Adapter=lo\n");
    ASSERT_TRUE(StartB());
    StartA();
    const std::string member = "east (east)";

    // Only an Online probe is started; it runs a capture on its adapter and is Remote then.
    a->StartRemote({b});
    ASSERT_TRUE(WaitFor("Peer fabric: remote start from " + member + "."));
    // The start's outcome: the run, or the analyzer that did not start.
    const auto decided = std::chrono::steady_clock::now() + kStepTimeout;
    while (Log().find("Peer fabric: the analyzer runs for") == std::string::npos &&
           Log().find("the analyzer did not start") == std::string::npos &&
           std::chrono::steady_clock::now() < decided)
        std::this_thread::sleep_for(100ms);
    if (Log().find("Peer fabric: the analyzer runs for") == std::string::npos &&
        Log().find("the analyzer did not start") != std::string::npos) {
        StopB();
        GTEST_SKIP() << "B cannot capture on lo here";
    }
    EXPECT_TRUE(WaitFor("Peer fabric: the analyzer runs for " + member + " (capture)."));
    EXPECT_EQ(a->GetRemoteCount(), 1);
    // A second start finds B at work: refused.
    a->StartRemote({b});
    EXPECT_TRUE(WaitFor("Peer fabric: remote start from " + member +
                        " refused: this probe is Remote and already runs."));

    // The stop reaches B once A knows it as Remote (B's status notification tells A that).
    b->SetStatus(PEER_STATUS_REMOTE);
    a->StopRemote({b});
    EXPECT_EQ(a->GetRemoteCount(), 0);
    EXPECT_TRUE(WaitFor("Peer fabric: remote stop from " + member + "."));
    EXPECT_TRUE(WaitFor("Stopping Session..."));
    EXPECT_TRUE(WaitFor("** Peering fabric information"));
    // The status after the run: Online again, so B may be started again.
    EXPECT_TRUE(WaitFor("StopAnalyzer: Done."));

    b->SetMode(8);
    EXPECT_EQ(a->SendOpMode({b}), 1);
    EXPECT_TRUE(WaitFor("Peer fabric: " + member + " set the mode of operation to "));
    a->SendOnline();
    EXPECT_TRUE(WaitFor("(east) is online."));
    EXPECT_EQ(a->SendMessage("lunch at noon\r\nVia: forged", {b}), 1);
    // Shown as text on one line; never taken for a header.
    EXPECT_TRUE(WaitFor("(east): lunch at noon Via: forged"));

    // The leave goes over TCP: A's link to B carries it.
    links.Connect(bAddress, bPort);
    const auto until = std::chrono::steady_clock::now() + kStepTimeout;
    while (!links.WithRegistry([&](CPeerSockets& registry) {
        const CPeerSockets::Handle link = registry.FindTCPSocket(bAddress, bPort);
        return link && link->IsConnected();
    }) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    a->Unregister();
    EXPECT_TRUE(WaitFor("(east) took its leave; it is no member any more."));
    ASSERT_TRUE(StopB());
    EXPECT_EQ(testkit::CountOf(Log(), "Peer fabric: remote start from " + member + "."), 1)
        << Log();
}

// A run a peer starts asks nobody at B, even where B has its window: with the call trace report
// selected the start would ask whether to go on, and nobody there is to answer.
TEST_F(RemoteControlProgramTest, ARemoteStartOfAProbeWithAWindowAsksNobody) {
    ConfigureB("Network Adapter=lo\n");
    std::ofstream(dir / "Reports.cfg") << "[Reports]\nCall Trace=TRUE\n";
    ASSERT_TRUE(StartB(true));
    StartA();
    const std::string member = "east (east)";
    a->StartRemote({b});
    ASSERT_TRUE(WaitFor("Peer fabric: remote start from " + member + "."));
    if (Log().find("Peer fabric: the analyzer runs for") == std::string::npos &&
        Log().find("the analyzer did not start") != std::string::npos) {
        StopB();
        GTEST_SKIP() << "B cannot capture on lo here";
    }
    EXPECT_TRUE(WaitFor("Peer fabric: the analyzer runs for " + member + " (capture)."));
    // The warning is logged; the question is not asked.
    EXPECT_TRUE(WaitFor("You currently have the call trace report selected."));
    b->SetStatus(PEER_STATUS_REMOTE);
    a->StopRemote({b});
    EXPECT_TRUE(WaitFor("StopAnalyzer: Done."));
    ASSERT_TRUE(StopB());
    EXPECT_EQ(testkit::CountOf(Log(), "Message box \""), 0) << Log();
}

// A peer B may hear but does not hold as a member (a WAN peer it does not load) controls
// nothing: its requests are refused and counted, and the log says so once.
TEST_F(RemoteControlProgramTest, APeerThatIsNoMemberControlsNothing) {
    ConfigureB("Network Adapter=lo\nLoad Static Peer List When Peering Starts=FALSE\n");
    ASSERT_TRUE(StartB());
    StartA();
    a->StartRemote({b});
    a->SendMessage("stop now", {b});
    EXPECT_TRUE(WaitFor("Peer fabric: received MESSAGE Request from probe-east"));
    ASSERT_TRUE(StopB());
    const std::string log = Log();
    EXPECT_EQ(testkit::CountOf(log, "Peer fabric: INVITE requests from " + aAddress + ":" +
                                        std::to_string(aPort) +
                                        " are refused: the sender is no member of this probe."),
              1)
        << log;
    EXPECT_EQ(testkit::CountOf(log, "are refused: the sender is no member"), 1) << log;
    EXPECT_EQ(testkit::CountOf(log, "remote start from"), 0) << log;
    EXPECT_EQ(testkit::CountOf(log, "stop now"), 0) << log;
    EXPECT_EQ(testkit::CountOf(log, "StartAnalyzer: Complete"), 0) << log;
}

// B's keep-alive: each period its member A hears the hello again; A says nothing, so after a
// whole period without a word from it B takes A's link for dead. A here is only a socket.
TEST_F(RemoteControlProgramTest, TheKeepAliveHelloesAMemberAndTakesASilentOneForGone) {
    ConfigureB("Network Adapter=lo\nPeer Keep Alive Timer=1\n");
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(aPort));
    inet_pton(AF_INET, aAddress.c_str(), &where.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    timeval wait{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ASSERT_TRUE(StartB());
    // The hello of the start, then the keep-alive's.
    int hellos = 0;
    char buffer[65536];
    while (hellos < 3) {
        const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
        ASSERT_GT(count, 0) << Log();
        if (std::string(buffer, static_cast<size_t>(count)).rfind("OPTIONS sip:", 0) == 0)
            ++hellos;
    }
    EXPECT_TRUE(WaitFor("NetworkKeepAliveTimerEvent: The heartbeat service has detected a dead "
                        "link to east."));
    close(fd);
    ASSERT_TRUE(StopB());
    // Once: a member taken for gone is not reported again each period.
    EXPECT_EQ(testkit::CountOf(Log(), "The heartbeat service has detected a dead link"), 1)
        << Log();
}

} // namespace
