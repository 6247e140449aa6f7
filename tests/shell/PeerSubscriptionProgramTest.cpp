// Subscriptions between two probes on loopback: probe B is the vantora program ("-q", a live
// capture of the loopback adapter), probe A the test itself, with a real local peer object that
// writes its requests and a command port of its own (a UDP socket and a TCP listener on
// 127.0.0.2). A subscribes to B's status, heartbeat, alerts and alarms (with thresholds and trap
// settings), call and watch summaries; B records each, and what happens at B reaches A as
// NOTIFY requests over the link B made to it: the heartbeat's site summary, a status change
// while sipp's call is up, the alarm its jitter raises against A's thresholds, and the call's
// summary once it ended. Ending a subscription stops its notifications; a package B does not
// offer, a trap target that is no host and a sender that is no member are refused.
#include "peer/EventPackages.h"
#include "peer/PeerInstall.h"
#include "peer/PeerObject.h"
#include "peer/PeerTexts.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "tests/kit/FreePortRange.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/ProbeProcess.h"
#include "tests/kit/ProgramUnderTest.h"
#include "tests/kit/SippCalls.h"
#include "tests/kit/SippPorts.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kWaitTimeout = 40s;
const std::string kAddressA = "127.0.0.2";
const std::string kAddressB = "127.0.0.3";

sockaddr_in At(const std::string& address, int port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    return where;
}

// A port the kernel hands out as free on `address` for TCP, and that UDP can take too.
std::string Header(const std::string& message, const std::string& name) {
    const size_t at = message.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > message.find("\r\n\r\n"))
        return std::string();
    const size_t start = at + name.size() + 4;
    return message.substr(start, message.find("\r\n", start) - start);
}

std::string Body(const std::string& message) {
    return message.substr(message.find("\r\n\r\n") + 4);
}

// Probe A's command port: a UDP socket its requests leave from, and a TCP listener whose links
// are read into whole messages (by their Content-Length) on a thread of the test's own.
class CommandPort {
public:
    CommandPort(const std::string& address, int port)
        : m_udp(socket(AF_INET, SOCK_DGRAM, 0)), m_listener(socket(AF_INET, SOCK_STREAM, 0)) {
        const sockaddr_in where = At(address, port);
        const int on = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        m_bound = bind(m_udp, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 &&
                  bind(m_listener, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 &&
                  listen(m_listener, 8) == 0;
        if (m_bound)
            m_reader = std::thread([this] { Read(); });
    }
    ~CommandPort() {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        close(m_udp);
        close(m_listener);
    }
    bool IsBound() const { return m_bound; }
    void SendTo(const std::string& text, const std::string& address, int port) const {
        const sockaddr_in where = At(address, port);
        sendto(m_udp, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&where),
               sizeof where);
    }
    std::vector<std::string> Messages() const {
        std::lock_guard lock(m_lock);
        return m_messages;
    }
    // The messages whose Event header names `package`.
    std::vector<std::string> Notifications(const std::string& package) const {
        std::vector<std::string> found;
        for (const std::string& message : Messages())
            if (message.rfind("NOTIFY ", 0) == 0 && Header(message, "Event") == package)
                found.push_back(message);
        return found;
    }
    // Waits until a NOTIFY of `package` arrived whose body holds `part`; that message.
    std::string WaitForNotify(const std::string& package, const std::string& part) const {
        const auto until = std::chrono::steady_clock::now() + kWaitTimeout;
        while (std::chrono::steady_clock::now() < until) {
            for (const std::string& message : Notifications(package))
                if (Body(message).find(part) != std::string::npos)
                    return message;
            std::this_thread::sleep_for(50ms);
        }
        return std::string();
    }

private:
    void Read() {
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
        std::map<int, std::string> buffers;
        while (!m_stop) {
            if (poll(watched.data(), watched.size(), 100) <= 0)
                continue;
            for (size_t i = 0; i < watched.size(); ++i) {
                if ((watched[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                if (watched[i].fd == m_listener) {
                    const int link = accept(m_listener, nullptr, nullptr);
                    if (link >= 0)
                        watched.push_back({link, POLLIN, 0});
                    continue;
                }
                char chunk[8192];
                const ssize_t n = recv(watched[i].fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    close(watched[i].fd);
                    watched[i].fd = -1;
                    continue;
                }
                std::string& buffer = buffers[watched[i].fd];
                buffer.append(chunk, static_cast<size_t>(n));
                TakeMessages(buffer);
            }
            std::erase_if(watched, [](const pollfd& entry) { return entry.fd < 0; });
        }
        for (const pollfd& entry : watched)
            if (entry.fd != m_listener)
                close(entry.fd);
    }
    void TakeMessages(std::string& buffer) {
        for (;;) {
            const size_t end = buffer.find("\r\n\r\n");
            if (end == std::string::npos)
                return;
            const std::string head = buffer.substr(0, end + 2);
            const std::string length = Header(head + "\r\n", "Content-Length");
            const size_t total = end + 4 + (length.empty() ? 0 : std::stoul(length));
            if (buffer.size() < total)
                return;
            std::lock_guard lock(m_lock);
            m_messages.push_back(buffer.substr(0, total));
            buffer.erase(0, total);
        }
    }

    int m_udp;
    int m_listener;
    bool m_bound = false;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
    mutable std::mutex m_lock;
    std::vector<std::string> m_messages; // guarded by m_lock
};

class PeerSubscriptionProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPeerFabric();
        portA = testkit::FreePeerPort(kAddressA);
        portB = testkit::FreePeerPort(kAddressB);
        if (portA == 0 || portB == 0)
            GTEST_SKIP() << "127.0.0.2 and 127.0.0.3 cannot be bound here";
        a->SetPort(portA);
        a->SetType(5);
        a->SetStatus(PEER_STATUS_ONLINE);
        a->SetLocalSocketAddress(kAddressA);
        a->SetLocalSocketPort(portA);
        b->SetPort(portB);
        b->SetContactAddress(kAddressB);
        b->SetContactPort(portB);
        a->AddMember(b);
    }
    // B's folder: its options, its peer file and A as its one WAN peer.
    void Configure(const std::string& options) {
        std::ofstream(dir / "Vantora.cfg") << "[Configuration]\n"
                                           << options << "LogLevel=2\n"
                                           << "Command Port=" << portB << "\n"
                                           << "Peer ReConnect Timer=1\n"
                                           << "Trace Peer Messages=TRUE\n";
        std::ofstream(dir / "Vantora.prs")
            << "[Instance 1]\nPeer Name=west\n"
            << "Peer ID=probe-west\nPeer Address=" << kAddressB << "\nPeer Port=" << portB << "\n"
            << "Peer Type=5\nPeer Lifespan=0\nPeer Privacy=0\n"
            << "Peer Mode=0\nReporting Station=\n";
        std::ofstream(dir / "PeerAddresses.lst") << "east:" << kAddressA << ":" << portA << "\n";
    }
    ::testing::AssertionResult Start() { return probe.Start(testkit::ProgramUnderTest()); }
    ::testing::AssertionResult Stop() { return probe.Stop(); }
    std::string Log() const { return probe.Log(); }
    ::testing::AssertionResult WaitFor(const std::string& text, int count = 1) const {
        return probe.WaitFor(text, count);
    }
    // A's request to B, as its local peer writes it.
    std::string Request(const std::string& package, const std::string& body,
                        const std::string& expires) {
        return a->BuildSubscribeRequest(package, body, *b, expires).GetText();
    }
    void Subscribe(const CommandPort& port, const std::string& package, const std::string& body,
                   const std::string& expires) {
        port.SendTo(Request(package, body, expires), kAddressB, portB);
    }
    std::string StatusDocument() {
        std::string status;
        a->BuildStatusXml(status);
        return status;
    }

    int portA = 0;
    int portB = 0;
    testkit::TempDir dir;
    testkit::ProbeProcess probe{"B", dir.Path(), kWaitTimeout};
    CPeerObject::Handle a = CPeerObject::Create("Vantora", "probe-east", kAddressA.c_str(), "east");
    CPeerObject::Handle b = CPeerObject::Create(nullptr, "probe-west", kAddressB.c_str(), "west");
};

TEST_F(PeerSubscriptionProgramTest, WhatASubscriberAskedForReachesItAsNotifications) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    CommandPort commandPort(kAddressA, portA);
    ASSERT_TRUE(commandPort.IsBound());
    // B raises nothing of its own: its alert and alarm settings are A's to give. B's operator
    // watches no call of the test; A's watch subscription makes calls to "service" watched.
    Configure("AutoStart=TRUE\nNetwork Adapter=lo\nPacket Filter=" + sipPorts.CaptureFilter() +
              "\nMaximum Calls=100\nPeer Keep Alive Timer=2\nPersistent Watches=TRUE\n"
              "Pattern Match Watches=TRUE\n");
    std::ofstream(dir / "Watches.lst") << "nobody-here\n";
    std::ofstream(dir / "Reports.cfg") << "[Reports]\nWatch Summary=TRUE\n[Formats]\n"
                                          "Watch Summary=2\n";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor("StartAnalyzer: Complete"));
    const std::string aAt = kAddressA + ":" + std::to_string(portA);
    ASSERT_TRUE(WaitFor("Peer fabric: peer east is connected at " + aAt + " over TCP."));
    // A's hello tells B who it is.
    PeerRequest hello;
    hello.method = PeerMethod::Options;
    hello.body = StatusDocument();
    commandPort.SendTo(BuildPeerRequest(*a, *b, hello).GetText(), kAddressB, portB);
    ASSERT_TRUE(WaitFor("Peer fabric: the peer at " + aAt + " is probe-east (east), "));

    // Status and heartbeat carry A's status document; alerts and alarms A's thresholds (any
    // audio jitter is an alert, more than 0.01 ms an alarm) and trap settings.
    Subscribe(commandPort, kStatusPackage, StatusDocument(), "3600");
    Subscribe(commandPort, kHeartbeatPackage, StatusDocument(), "60");
    CAlarmThresholds& thresholds = b->GetAlarmThresholds();
    for (size_t row = 0; row < kAlarmRowCount; ++row)
        thresholds.SetEnabled(static_cast<AlarmRow>(row), false);
    thresholds.SetEnabled(AlarmRow::AudioJitter, true);
    thresholds.SetThresholds(AlarmRow::AudioJitter, 0, 0.01);
    b->GetSNMPSettings() = {0, 1, "probes", "127.0.0.1", 1162};
    std::string events;
    a->BuildAlertAlarmSubscription(events, b.get());
    Subscribe(commandPort, kAlertAlarmPackage, events, "3600");
    // The same again with a multicast trap target: the thresholds are taken, the target not.
    b->GetSNMPSettings().destination = "224.0.0.9";
    std::string multicast;
    a->BuildAlertAlarmSubscription(multicast, b.get());
    Subscribe(commandPort, kAlertAlarmPackage, multicast, "3600");
    std::string calls;
    a->BuildCallSummarySubscription(calls, b.get());
    Subscribe(commandPort, kCallSummaryPackage, calls, "3600");
    b->GetWatchList().AddTail("service");
    std::string watches;
    a->BuildWatchSubscription(watches, b.get());
    Subscribe(commandPort, kWatchSummaryPackage, watches, "3600");
    Subscribe(commandPort, "brightwell.peer.weather", StatusDocument(), "3600");

    EXPECT_TRUE(WaitFor("Peer fabric: probe-east (east) subscribed to brightwell.peer.status "
                        "(expires 3600)."));
    EXPECT_TRUE(WaitFor("Peer fabric: probe-east (east) subscribed to brightwell.peer.heartbeat "
                        "(expires 60)."));
    EXPECT_TRUE(WaitFor("Peer fabric: probe-east (east) subscribed to "
                        "brightwell.peer.alert.alarm (expires 3600)."));
    // The second one renews it, with the settings it carries.
    EXPECT_TRUE(WaitFor("Peer fabric: probe-east (east) renewed its subscription to "
                        "brightwell.peer.alert.alarm (expires 3600)."));
    EXPECT_TRUE(WaitFor("Peer fabric: the trap target 224.0.0.9 (it is a multicast address) "
                        "that probe-east sent is refused; its trap settings stay as they were."));
    EXPECT_TRUE(WaitFor("Peer fabric: probe-east (east) at " + aAt +
                        " subscribed to 'brightwell.peer.weather', a package this probe does not "
                        "offer; the subscription is refused."));
    ASSERT_TRUE(WaitFor("Peer fabric: probe-east (east) subscribed to "
                        "brightwell.peer.watch.summary (expires 3600)."));

    // The heartbeat check sends A B's site summary, over the link B made.
    const std::string heartbeat = commandPort.WaitForNotify(kHeartbeatPackage, "<sitesummary");
    ASSERT_FALSE(heartbeat.empty()) << Log();
    EXPECT_NE(heartbeat.find(";transport=TCP SIP/2.0\r\n"), std::string::npos) << heartbeat;
    EXPECT_EQ(Header(heartbeat, "Content-Type"), "application/peerml/site/summary");
    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(Body(heartbeat))) << heartbeat;
    EXPECT_EQ(reader.GetCount(CPeerFabric::SITESUMMARY), 1);
    EXPECT_EQ(reader.GetRoot()->GetPeerId(), "probe-west");
    // Ended, it stops: no heartbeat is queued after B took the end.
    Subscribe(commandPort, kHeartbeatPackage, StatusDocument(), "0");
    ASSERT_TRUE(WaitFor("Peer fabric: probe-east (east) ended its subscription to "
                        "brightwell.peer.heartbeat."));
    const size_t heartbeats = commandPort.Notifications(kHeartbeatPackage).size();

    // A call between the sipp processes: B's status changes while it is up, its jitter raises
    // alerts and alarms, and its end a call summary; the callee "service" makes it watched.
    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    EXPECT_TRUE(sipp.Run(1, &sippOutput)) << sippOutput;

    const std::string alarm = commandPort.WaitForNotify(kAlertAlarmPackage, "<alarm ");
    ASSERT_FALSE(alarm.empty()) << Log();
    EXPECT_EQ(Header(alarm, "Content-Type"), "application/peerml/peer/event/alarm");
    ASSERT_TRUE(reader.ParseDocument(Body(alarm))) << alarm;
    EXPECT_EQ(reader.GetCount(CPeerFabric::ALARM), 1);
    EXPECT_NE(Body(alarm).find("<source address=\"127.0.0.1\" port=\""), std::string::npos);
    // The metric A asked about, over the threshold A gave (two decimals).
    EXPECT_NE(Body(alarm).find("text=\"Audio Jitter High Alarm\""), std::string::npos) << alarm;
    EXPECT_NE(Body(alarm).find("threshold=\"0.00\""), std::string::npos) << alarm;
    const std::string alert = commandPort.WaitForNotify(kAlertAlarmPackage, "<alert ");
    EXPECT_EQ(Header(alert, "Content-Type"), "application/peerml/peer/event/alert");

    // In Use while the call was up.
    const std::string status = commandPort.WaitForNotify(kStatusPackage, "status=\"6\"");
    ASSERT_FALSE(status.empty()) << Log();
    EXPECT_EQ(Header(status, "Content-Type"), "application/peerml/peer/status");
    ASSERT_TRUE(reader.ParseDocument(Body(status)));
    EXPECT_EQ(reader.GetCount(CPeerFabric::STATUS), 1);
    EXPECT_NE(Body(status).find("name=\"west\""), std::string::npos);

    const std::string summary = commandPort.WaitForNotify(kCallSummaryPackage, "<callsummary");
    ASSERT_FALSE(summary.empty()) << Log();
    EXPECT_EQ(Header(summary, "Content-Type"), "application/peerml/peer/call/data");
    ASSERT_TRUE(reader.ParseDocument(Body(summary))) << summary;
    EXPECT_EQ(reader.GetCount(CPeerFabric::CALLSUMMARY), 1);
    // A asked for summaries: no details, no streams.
    EXPECT_EQ(reader.GetCount(CPeerFabric::CALLDETAIL), 0);
    EXPECT_EQ(reader.GetCount(CPeerFabric::MEDIASUMMARY), 0);
    EXPECT_NE(Body(summary).find("srcip=\"127.0.0.1\""), std::string::npos) << summary;
    const std::string watched = commandPort.WaitForNotify(kWatchSummaryPackage, "<callsummary");
    ASSERT_FALSE(watched.empty()) << Log();
    EXPECT_EQ(Body(watched), Body(summary));

    EXPECT_LE(commandPort.Notifications(kHeartbeatPackage).size(), heartbeats + 1);
    for (const char* package :
         {kStatusPackage, kAlertAlarmPackage, kCallSummaryPackage, kWatchSummaryPackage})
        Subscribe(commandPort, package, StatusDocument(), "0");
    EXPECT_TRUE(WaitFor("ended its subscription to brightwell.peer.watch.summary."));
    ASSERT_TRUE(Stop());
    const std::string log = Log();
    // A's watch was never B's operator's: the watch file holds the operator's own alone.
    EXPECT_EQ(testkit::ReadFile(dir / "Watches.lst"), "nobody-here\n");
    // The call A's watch marked has its row in B's Watch Summary.
    const std::string watchSummary = testkit::ReadFile(dir / "Reports" / "WatchSummary.txt");
    EXPECT_NE(watchSummary.find("service"), std::string::npos) << watchSummary;
    EXPECT_NE(log.find("Peer fabric: 2 subscriptions refused (0 from no member, 1 to a package "
                       "not offered, 1 with a trap target that is no host)."),
              std::string::npos)
        << log;
    // The notification thread ran from the start of the peer fabric to its stop.
    EXPECT_EQ(testkit::CountOf(log, "PeerThread: Starting thread for west"), 1);
    EXPECT_EQ(testkit::CountOf(log, "PeerThread: Stopping"), 1);
    EXPECT_EQ(testkit::CountOf(log, "subscribed to brightwell.peer.alert.alarm"), 1);
    // Every NOTIFY B sent is in its peer trace.
    const std::string trace = testkit::ReadFile(dir / "PeerTrace.txt");
    EXPECT_GE(testkit::CountOf(trace, "NOTIFY sip:probe-east@" + aAt + ";transport=TCP"),
              static_cast<int>(commandPort.Notifications(kStatusPackage).size()));
}

// A WAN peer may talk to B, but until B made it a member it may not subscribe: refused, logged
// once, every one counted.
TEST_F(PeerSubscriptionProgramTest, ASenderThatIsNoMemberCannotSubscribe) {
    CommandPort commandPort(kAddressA, portA);
    ASSERT_TRUE(commandPort.IsBound());
    Configure("Load Static Peer List When Peering Starts=FALSE\n");
    ASSERT_TRUE(Start());
    const std::string bAt = kAddressB + ":" + std::to_string(portB);
    ASSERT_TRUE(WaitFor("Peer fabric: command port " + bAt));
    std::string events;
    a->BuildAlertAlarmSubscription(events, b.get());
    Subscribe(commandPort, kAlertAlarmPackage, events, "3600");
    Subscribe(commandPort, kStatusPackage, StatusDocument(), "3600");
    EXPECT_TRUE(WaitFor("Peer fabric: received SUBSCRIBE Request from probe-east", 2));
    EXPECT_TRUE(WaitFor("Peer fabric: a SUBSCRIBE from probe-east at " + kAddressA + ":" +
                        std::to_string(portA) +
                        " is refused: the sender is no member of this probe."));
    ASSERT_TRUE(Stop());
    const std::string log = Log();
    EXPECT_EQ(testkit::CountOf(log, "is refused: the sender is no member"), 1) << log;
    EXPECT_NE(log.find("Peer fabric: 2 subscriptions refused (2 from no member, 0 to a package "
                       "not offered, 0 with a trap target that is no host)."),
              std::string::npos)
        << log;
    EXPECT_EQ(testkit::CountOf(log, "subscribed to"), 0) << log;
}

} // namespace
