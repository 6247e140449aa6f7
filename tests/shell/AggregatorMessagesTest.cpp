// The main frame's aggregator messages at a probe whose peer fabric runs (its command port on
// 127.0.0.3): the recording stop told to each aggregator member, a recording cut into chunks for
// them, the end of a peer link, the keep-alive and the restart of the analyzer. The messages go
// through the frame's own handling on this thread, as the window's thread handles them; the
// aggregator is a socket of the test on 127.0.0.2.
#include "capture/NetworkStatistics.h"
#include "capture/PacketAnalyzer.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/QueueWriterThread.h"
#include "core/ViewMessages.h"
#include "peer/ArchiveTransferRequest.h"
#include "peer/EventPackages.h"
#include "peer/PeerLinkEvent.h"
#include "peer/PeerMessage.h"
#include "peer/PeerObject.h"
#include "peer/PeerSocketService.h"
#include "peer/PeerTexts.h"
#include "platform/Thread.h"
#include "shell/FrameMessages.h"
#include "shell/VantoraDoc.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kProbeAddress = "127.0.0.3";
constexpr const char* kPeerAddress = "127.0.0.2";
constexpr const char* kOtherProbeAddress = "127.0.0.4";

// A UDP socket bound to a port of the kernel's choice on `address`; -1 when it cannot be bound.
int BoundUdp(const char* address, int& port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    inet_pton(AF_INET, address, &where.sin_addr);
    socklen_t length = sizeof where;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(where.sin_port);
    return fd;
}

// The next datagram on `fd`; empty when none comes within `timeout`.
std::string Receive(int fd, std::chrono::milliseconds timeout = 10s) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(timeout.count())) != 1)
        return std::string();
    char buffer[65536];
    const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
}

// A TCP listener on `address`:`port`; -1 when it cannot be made.
int ListeningTcp(const char* address, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &where.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(fd, 4) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// What arrives on the stream `fd` until it holds `part` and the `length` bytes behind the empty
// line after it; empty when that does not come within `timeout`.
std::string ReadStreamUntil(int fd, const std::string& part, std::chrono::milliseconds timeout) {
    std::string text;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        const size_t at = text.find(part);
        if (at != std::string::npos) {
            const size_t length = text.find("Content-Length: ", at);
            const size_t body = text.find("\r\n\r\n", at);
            if (length != std::string::npos && body != std::string::npos &&
                text.size() >= body + 4 + std::stoul(text.substr(length + 16)))
                return text;
        }
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, 100) != 1)
            continue;
        char buffer[65536];
        const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0)
            return std::string();
        text.append(buffer, static_cast<size_t>(count));
    }
    return std::string();
}

void SendTo(int fd, const std::string& text, const char* address, int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

class AggregatorMessagesTest : public ::testing::Test {
protected:
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_TRACE};
    testkit::TempDir dir;
    std::shared_ptr<testkit::RecordingSink> sink = std::make_shared<testkit::RecordingSink>();
    std::unique_ptr<ScopedViewMessageSink> installed;
    CVantoraDoc doc;
    Thread queueWriter;
    int commandPort = 0;
    int hubPort = 0;
    int hubFd = -1;
    int probePort = 0;
    int probeFd = -1;
    CPeerObject::Handle hub;
    CPeerObject::Handle probe;

    void SetUp() override {
        const int taken = BoundUdp(kProbeAddress, commandPort);
        hubFd = BoundUdp(kPeerAddress, hubPort);
        probeFd = BoundUdp(kOtherProbeAddress, probePort);
        if (taken < 0 || hubFd < 0 || probeFd < 0)
            GTEST_SKIP() << "127.0.0.2, 127.0.0.3 and 127.0.0.4 cannot be bound here";
        close(taken);
        // The probe hears its WAN peers' address; it loads none of them as a member itself.
        std::ofstream(dir / "Vantora.cfg") << "[Configuration]\n"
                                           << "Command Port=" << commandPort << "\n"
                                           << "Load Static Peer List When Peering Starts=FALSE\n";
        std::ofstream(dir / "Vantora.prs") << "[Instance 1]\nPeer Name=west\nPeer ID=probe-west\n"
                                           << "Peer Address=" << kProbeAddress << "\n"
                                           << "Peer Port=" << commandPort << "\n"
                                           << "Peer Type=5\nPeer Lifespan=0\nPeer Privacy=0\n"
                                           << "Peer Mode=0\nReporting Station=\n";
        std::ofstream(dir / "PeerAddresses.lst")
            << "hub:" << kPeerAddress << ":" << hubPort << "\n";
        Configuration.Load(std::string(), 1, dir.Path().string());
        installed = std::make_unique<ScopedViewMessageSink>(sink);
        ASSERT_TRUE(StartQueueWriterThread(queueWriter, g_ActionQueue));
        g_CaptureTransferQueue.Flush();
        doc.StartPeerFabric();
        ASSERT_NE(doc.GetPeerObject(), nullptr);
        ASSERT_NE(doc.GetPeerLinks(), nullptr);
        ASSERT_TRUE(doc.GetPeerLinks()->IsRunning());
        hub = Member("hub-1", "hub", kPeerAddress, hubPort, PEER_TYPE_AGGREGATOR);
        probe = Member("probe-1", "east", kOtherProbeAddress, probePort, PEER_TYPE_PROBE);
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        doc.StopPeerFabric();
        if (queueWriter.IsRunning())
            queueWriter.Stop();
        installed.reset();
        g_CaptureTransferQueue.Flush();
        for (int fd : {hubFd, probeFd})
            if (fd >= 0)
                close(fd);
        CaptureMode = CAPTURE_MODE_ANALYZE;
        Configuration.SetDefaults();
    }

    CPeerObject::Handle Member(const char* id, const char* name, const char* address, int port,
                               int type) {
        CPeerObject::Handle member = CPeerObject::Create(nullptr, id, address, name);
        member->SetPort(port);
        member->SetType(type);
        member->SetStatus(PEER_STATUS_ONLINE);
        doc.GetPeerObject()->AddMember(member);
        return member;
    }
    // The frame's handling of every message posted so far, on this thread.
    void HandlePosted() {
        const std::vector<ViewMessage> posted = sink->Messages();
        sink->Clear();
        for (const ViewMessage& message : posted)
            if (message.target == MessageTarget::MainFrame)
                HandleFrameMessage(&doc, message);
    }
    // Until a message `id` has been posted.
    bool WaitForPosted(unsigned id) const {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (sink->Count(id) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        return sink->Count(id) > 0;
    }
    void Handle(unsigned id, std::shared_ptr<PeerLinkEvent> link = nullptr) {
        ViewMessage message;
        message.target = MessageTarget::MainFrame;
        message.id = id;
        if (link) {
            message.object = link;
            message.objectType = &typeid(PeerLinkEvent);
        }
        HandleFrameMessage(&doc, message);
    }
};

// The aggregator is linked over TCP, as aggregators are: the probe makes the link.
TEST_F(AggregatorMessagesTest, TheRecordingStopReachesEachAggregatorAsCometStopRecording) {
    const int listener = ListeningTcp(kPeerAddress, hubPort);
    ASSERT_GE(listener, 0);
    doc.ConnectPeer(kPeerAddress, hubPort);
    pollfd incoming{listener, POLLIN, 0};
    ASSERT_EQ(poll(&incoming, 1, 10000), 1) << log.Text();
    const int link = accept(listener, nullptr, nullptr);
    close(listener);
    ASSERT_GE(link, 0);
    ASSERT_TRUE(WaitForPosted(PM_PEER_SOCKET_CONNECTED));
    HandlePosted();
    ASSERT_EQ(hub->IsConnected(), 1);
    Handle(UM_STOP_RECORDING);
    // The link's hello comes first.
    const std::string stream = ReadStreamUntil(link, "COMET sip:", 10s);
    close(link);
    ASSERT_FALSE(stream.empty()) << log.Text();
    const std::string text = stream.substr(stream.find("COMET sip:"));
    std::unique_ptr<CSipMessage> parsed =
        CSipMessageParser::Parse(text, CSipMessageParser::kDefaultLevel);
    ASSERT_TRUE(parsed);
    EXPECT_STREQ(parsed->GetMethodName(), "COMET");
    // TCP named on a datagram link; the aggregator's id at its address and the command port.
    EXPECT_EQ(text.rfind("COMET sip:hub-1@127.0.0.2:" + std::to_string(commandPort) +
                             ";transport=TCP SIP/2.0\r\nVia: SIP/2.0/TCP ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\r\nSubject: stop recording\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("To: hub <sip:hub-1@127.0.0.2:" + std::to_string(hubPort) + ">"),
              std::string::npos)
        << text;
    std::string status;
    doc.GetPeerObject()->BuildStatusXml(status);
    EXPECT_EQ(parsed->GetPayload(), status);
    EXPECT_EQ(log.Count("UM_STOP_RECORDING: Calling SignalRecordingStop() for peer id"), 1);
    EXPECT_EQ(log.Count("UM_STOP_RECORDING: SignalRecordingStop() successful for peer id 'hub-1'"),
              1);
    // The probe member is no aggregator: it hears nothing of the recording.
    EXPECT_EQ(log.Count("'probe-1'"), 0);
}

// An aggregator without its link is logged as unsuccessful; nothing is sent or retried.
TEST_F(AggregatorMessagesTest, AnAggregatorWithoutItsLinkIsLoggedUnsuccessful) {
    Handle(UM_STOP_RECORDING);
    EXPECT_EQ(
        log.Count("UM_STOP_RECORDING: SignalRecordingStop() unsuccessful for peer id 'hub-1'"), 1);
    EXPECT_EQ(log.Count("@ SignalRecordingStop: Exiting - failure"), 1);
    EXPECT_EQ(log.Count("@ SignalRecordingStop: Checking socket (not okay)"), 1);
}

// A live run that records with a chunk size: the writer asks for the next chunk, the frame
// closes the chunk, queues it for the aggregator member (only that one) and opens the next file.
TEST_F(AggregatorMessagesTest, AFullChunkIsQueuedForTheAggregatorAndTheNextFileOpened) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "no capture permission on lo";
    int trafficPort = 0;
    const int traffic = BoundUdp("127.0.0.1", trafficPort);
    ASSERT_GE(traffic, 0);
    Configuration.ClearNetworkAdapters();
    Configuration.AddNetworkAdapter("lo");
    Configuration.SetPacketFilter("udp port " + std::to_string(trafficPort));
    Configuration.SetRecordingFilename((dir / "rec.Vora").string());
    Configuration.SetRecordingMaximumChunkSize(1); // 1,024,000 bytes
    CaptureMode = CAPTURE_MODE_ANALYZE_AND_RECORD;
    doc.GetPeerObject()->SetCaptureArchiveName("site.zip");
    ASSERT_GT(doc.StartAnalyzer(), 0);
    const std::string payload(1400, 'v');
    for (int sent = 0; sent < 20000 && sink->Count(UM_CREATE_CHUNK_FILE) == 0; ++sent) {
        SendTo(traffic, payload, "127.0.0.1", trafficPort);
        if (sent % 100 == 99)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(WaitForPosted(UM_CREATE_CHUNK_FILE)) << log.Text();
    ASSERT_EQ(sink->Count(UM_CREATE_CHUNK_FILE), 1u);
    HandlePosted();
    EXPECT_EQ(log.Count("@ CreateChunkFile: re-opened dumpfile."), 1) << log.Text();
    ASSERT_EQ(g_CaptureTransferQueue.GetCount(), 1u);
    std::unique_ptr<CArchiveTransferRequest> request = g_CaptureTransferQueue.Get(0ms);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->target.lock(), hub);
    EXPECT_TRUE(std::regex_match(request->archiveName, std::regex(R"(site\.\d{5}\.zip)")))
        << request->archiveName;
    EXPECT_EQ(request->remoteFileName, request->archiveName);
    EXPECT_EQ(request->memberFile, (dir / "rec.001.Vora").string());
    for (int i = 0; i < 10; ++i)
        SendTo(traffic, payload, "127.0.0.1", trafficPort);
    close(traffic);
    EXPECT_TRUE(doc.StopAnalyzer(false));
    EXPECT_GT(std::filesystem::file_size(dir / "rec.001.Vora"), 1024000u);
    EXPECT_TRUE(std::filesystem::exists(dir / "rec.002.Vora"));
    // A request that comes after the recording cuts nothing.
    Handle(UM_CREATE_CHUNK_FILE);
    EXPECT_EQ(log.Count("@ CreateChunkFile: no recording file is open"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "rec.003.Vora"));
}

struct LinkCase {
    const char* name;
    bool aggregator;
    bool owned;      // the link was the probe's own
    bool otherLink;  // the probe has its own link to the peer besides
    bool subscribed; // the peer's subscriptions afterwards
};

// The end of a link: a peer that is no aggregator loses its subscriptions (unless the probe has a
// link of its own to it that goes on); the link the probe made loses its TCP contact.
TEST_F(AggregatorMessagesTest, AnEndedLinkEndsAProbesSubscriptionsAndKeepsAnAggregators) {
    const std::vector<LinkCase> cases = {
        {"probe, own link", false, true, false, false},
        {"probe, its link", false, false, false, false},
        {"probe, its link beside ours", false, false, true, true},
        {"aggregator, own link", true, true, false, true},
    };
    CPeerObject& local = *doc.GetPeerObject();
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CPeerObject::Handle& peer = c.aggregator ? hub : probe;
        const int port = c.aggregator ? hubPort : probePort;
        const char* address = c.aggregator ? kPeerAddress : kOtherProbeAddress;
        peer->SetTCPLink(1);
        peer->SetContactAddress(address);
        peer->SetContactPort(port);
        peer->SetConnected(c.otherLink || c.owned ? 1 : 0);
        local.GetSubscriptionList().Add(kStatusPackage, peer);
        local.GetSubscriptionList().Add(kHeartbeatPackage, peer);
        auto link = std::make_shared<PeerLinkEvent>();
        link->owned = c.owned;
        link->remoteAddress = address;
        link->remotePort = c.owned ? port : 40000;
        Handle(c.owned ? PM_DELETE_PEER_SOCKET : PM_PEER_SOCKET_CLOSED, link);
        EXPECT_EQ(local.GetSubscriptionsOf(peer).size(), c.subscribed ? 2u : 0u);
        if (c.owned) {
            EXPECT_EQ(peer->IsTCPLink(), 0);
            EXPECT_EQ(peer->IsConnected(), 0);
            // Reached at its own address and port until a link is made anew.
            EXPECT_EQ(peer->GetContactAddress(), address);
            EXPECT_EQ(peer->GetContactPort(), port);
        }
        for (const std::string& package : local.GetSubscriptionsOf(peer))
            local.GetSubscriptionList().Remove(package, peer);
    }
}

// Each keep-alive period every member hears the hello; a member that said nothing for a whole
// period is taken for gone, one that spoke stays.
TEST_F(AggregatorMessagesTest, TheKeepAliveTakesASilentMemberForGone) {
    Handle(UM_PEER_KEEPALIVE);
    for (int fd : {hubFd, probeFd}) {
        const std::string hello = Receive(fd);
        EXPECT_EQ(hello.rfind("OPTIONS sip:", 0), 0u) << hello;
    }
    EXPECT_EQ(log.Count("The heartbeat service has detected a dead link"), 0);
    // The hub answers with a hello of its own, from its port.
    CPeerObject::Handle self = CPeerObject::Create("Vantora", "hub-1", kPeerAddress, "hub");
    self->SetPort(hubPort);
    self->SetType(PEER_TYPE_AGGREGATOR);
    PeerRequest request;
    request.method = PeerMethod::Options;
    self->BuildStatusXml(request.body);
    const CPeerMessage answer = BuildPeerRequest(*self, *doc.GetPeerObject(), request);
    ASSERT_TRUE(answer.IsValid());
    SendTo(hubFd, answer.GetText(), kProbeAddress, commandPort);
    ASSERT_TRUE(WaitForPosted(CM_MESSAGE_RECEIVED));
    HandlePosted();
    EXPECT_EQ(log.Count("Peer fabric: received OPTIONS Request from hub-1"), 1) << log.Text();
    Handle(UM_PEER_KEEPALIVE);
    EXPECT_EQ(log.Count("NetworkKeepAliveTimerEvent: The heartbeat service has detected a dead "
                        "link to probe-1."),
              1);
    EXPECT_EQ(log.Count("The heartbeat service has detected a dead link"), 1);
    EXPECT_EQ(probe->GetStatus(), PEER_STATUS_DISCONNECTED);
    EXPECT_NE(hub->GetStatus(), PEER_STATUS_DISCONNECTED);
}

// A restart runs a live run again as it ran, a member's run staying the member's; without a run
// there is nothing to restart.
TEST_F(AggregatorMessagesTest, ARestartRunsTheLiveRunAgainAsItRan) {
    Handle(UM_RESTART_ANALYZER);
    EXPECT_EQ(log.Count("UM_RESTART_ANALYZER, the analyzer does not run; nothing to restart."), 1);
    EXPECT_FALSE(doc.IsRunning());
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "no capture permission on lo";
    Configuration.ClearNetworkAdapters();
    Configuration.AddNetworkAdapter("lo");
    Configuration.SetPacketFilter("udp port " + std::to_string(hubPort));
    ASSERT_GT(doc.StartAnalyzer(), 0);
    doc.GetPeerObject()->SetStatus(PEER_STATUS_REMOTE);
    Handle(UM_RESTART_ANALYZER);
    EXPECT_TRUE(doc.IsRunning());
    EXPECT_EQ(log.Count("MainFrame: UM_RESTART_ANALYZER, restarting the analyzer..."), 1);
    EXPECT_EQ(log.Count("Stopping Session..."), 1);
    EXPECT_EQ(log.Count("StartAnalyzer: Complete"), 2);
    EXPECT_EQ(doc.GetPeerObject()->GetStatus(), PEER_STATUS_REMOTE);
    EXPECT_TRUE(doc.StopAnalyzer(false));
    EXPECT_EQ(doc.GetPeerObject()->GetStatus(), PEER_STATUS_ONLINE);
}

} // namespace
