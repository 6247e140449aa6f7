// A probe applying the documents another probe sends it: probe B is the vantora program ("-q",
// its own working folder, 127.0.0.3 and a command port of its own), probe A this test process
// with the peer library's real sockets at 127.0.0.2, sending NOTIFY requests built from the
// peer message templates. B's log, its replies and its reports show what each document did.
//
// The live test captures on the loopback adapter: a SIP call between two sockets of this test
// on 127.0.0.1 is the call B measures, watched through A's watch document and set beside A's
// call summary of it in B's QoS Compare Summary.
#include "core/ActionItem.h"
#include "core/ViewMessages.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerMessage.h"
#include "peer/PeerObject.h"
#include "peer/PeerSocketService.h"
#include "peer/PeerTexts.h"
#include "sip/SipMessage.h"
#include "tests/kit/FreePortRange.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/ProbeProcess.h"
#include "tests/kit/ProgramUnderTest.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/TextParts.h"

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

constexpr auto kWaitTimeout = 30s;
constexpr const char* kAddressA = "127.0.0.2";
constexpr const char* kAddressB = "127.0.0.3";

// The status document a peer sends: every field of its status.
std::string StatusOf(CPeerObject& peer) {
    peer.SetStatus(PEER_STATUS_ONLINE);
    peer.SetCalls(2);
    std::string document;
    return peer.BuildStatusXml(document);
}

std::string Document(const std::string& body) {
    return "<peerxml peerid=\"probe-east\">\r\n" + body + "</peerxml>\r\n";
}

// A bound UDP socket on 127.0.0.1 of one side of the SIP call.
struct SipSide {
    int fd = -1;
    int port = 0;
    SipSide() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof where;
        if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) == 0)
            port = ntohs(where.sin_port);
    }
    ~SipSide() { close(fd); }
    void SendTo(const SipSide& other, const std::string& text) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(other.port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
};

class PeerDocumentsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        portA = testkit::FreePeerPort(kAddressA);
        portB = testkit::FreePeerPort(kAddressB);
        if (portA == 0 || portB == 0)
            GTEST_SKIP() << "127.0.0.2 and 127.0.0.3 cannot be bound here";
        sender->SetPort(portA);
        target->SetPort(portB);
        replaced = MessageBus::SetSink(replies);
        CPeerSocketService::Settings settings;
        settings.localAddress = kAddressA;
        settings.commandPort = portA;
        settings.knownAddresses = {kAddressB};
        ASSERT_TRUE(links.Start(settings));
    }
    void TearDown() override {
        links.Stop();
        MessageBus::SetSink(replaced);
    }

    // B's options: `options` added to the peer settings; A is its one WAN peer.
    void Configure(const std::string& options, const std::string& reports = "") {
        std::ofstream(dir / "Vantora.cfg") << "[Configuration]\n"
                                           << options << "LogLevel=2\n"
                                           << "Command Port=" << portB << "\n"
                                           << "Peer ReConnect Timer=1\n";
        std::ofstream(dir / "Vantora.prs") << "[Instance 1]\nPeer Name=west\nPeer ID=probe-west\n"
                                           << "Peer Address=" << kAddressB << "\n"
                                           << "Peer Port=" << portB << "\n"
                                           << "Peer Type=5\nPeer Lifespan=0\nPeer Privacy=0\n"
                                           << "Peer Mode=0\nReporting Station=\n";
        std::ofstream(dir / "PeerAddresses.lst") << "east:" << kAddressA << ":" << portA << "\n";
        if (!reports.empty())
            std::ofstream(dir / "Reports.cfg") << reports;
    }
    ::testing::AssertionResult Start() {
        const ::testing::AssertionResult started = probe.Start(testkit::ProgramUnderTest());
        return started ? WaitFor("(UDP bound, TCP listening).") : started;
    }
    ::testing::AssertionResult Stop() { return probe.Stop(); }
    std::string Log() const { return probe.Log(); }
    ::testing::AssertionResult WaitFor(const std::string& text, int count = 1) const {
        return probe.WaitFor(text, count);
    }
    // A NOTIFY of `package` from A to B's command port, as a datagram.
    void Notify(const std::string& package, const std::string& contentType,
                const std::string& body) {
        PeerRequest request;
        request.method = PeerMethod::Notify;
        request.eventPackage = package;
        request.contentType = contentType;
        request.body = body;
        const CPeerMessage message = BuildPeerRequest(*sender, *target, request);
        ASSERT_TRUE(message.IsValid());
        const std::string& text = message.GetText();
        const size_t at = text.find("Call-ID: ") + 9;
        sentCallIds.push_back(text.substr(at, text.find("\r\n", at) - at));
        links.GetSendQueue().WriteToPeer(CActionItem(CActionItem::kWriteToPeer, nullptr,
                                                     message.GetText(), kAddressB, portB, "", ""));
    }
    // The NOTIFY responses A received, in order.
    std::vector<std::shared_ptr<CReceivedPeerMessage>> Replies() const {
        std::vector<std::shared_ptr<CReceivedPeerMessage>> found;
        for (const auto& received : replies->Objects<CReceivedPeerMessage>(CM_MESSAGE_RECEIVED))
            if (received->message && received->message->GetResponseCode() != 0 &&
                std::string_view(received->message->GetMethodName()) == "NOTIFY")
                found.push_back(received);
        return found;
    }
    std::vector<int> ReplyCodes() const {
        std::vector<int> codes;
        for (const auto& reply : Replies())
            codes.push_back(reply->message->GetResponseCode());
        return codes;
    }
    // Each reply answers its request: the Call-IDs in the order sent, from B's command port.
    void ExpectEachReplyAnswersItsRequest() const {
        std::vector<std::string> callIds;
        for (const auto& reply : Replies()) {
            callIds.push_back(reply->message->GetCallID());
            EXPECT_EQ(reply->remoteAddress, kAddressB);
            EXPECT_EQ(reply->remotePort, portB);
            EXPECT_FALSE(reply->tcp);
            EXPECT_NE(reply->text.find("\r\nContent-Length: 0\r\n\r\n"), std::string::npos)
                << reply->text;
        }
        EXPECT_EQ(callIds, sentCallIds);
    }
    bool WaitForReplies(size_t count) const {
        const auto until = std::chrono::steady_clock::now() + kWaitTimeout;
        while (ReplyCodes().size() < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        return ReplyCodes().size() >= count;
    }

    int portA = 0;
    int portB = 0;
    testkit::TempDir dir;
    testkit::ProbeProcess probe{"B", dir.Path(), kWaitTimeout};
    CPeerSocketService links;
    std::shared_ptr<testkit::RecordingSink> replies = std::make_shared<testkit::RecordingSink>();
    std::shared_ptr<ViewMessageSink> replaced;
    std::vector<std::string> sentCallIds;
    CPeerObject::Handle sender = CPeerObject::Create("Vantora", "probe-east", kAddressA, "east");
    CPeerObject::Handle target = CPeerObject::Create(nullptr, "probe-west", kAddressB, "west");
};

TEST_F(PeerDocumentsProgramTest, AMembersDocumentsAreAppliedAndItsCallsCompared) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    Configure("AutoStart=TRUE\nNetwork Adapter=lo\n",
              "[Reports]\nQoS Compare Summary=TRUE\nWatch Summary=TRUE\n");
    ASSERT_TRUE(Start());
    const std::string aAt = std::string(kAddressA) + ":" + std::to_string(portA);
    // B captures from here on.
    ASSERT_TRUE(WaitFor("StartAnalyzer: Starting VantoraView Timer..."));
    // A is B's WAN peer, so a member: its hello went out as B started.
    ASSERT_TRUE(WaitFor("Peer fabric: peer east is connected at " + aAt + " over TCP."));

    struct Step {
        const char* package;
        const char* contentType;
        std::string body;
        std::string logged;
    };
    const Step steps[] = {
        {"brightwell.peer.status", "application/peerml/peer/status", StatusOf(*sender),
         "Peer fabric: the peer at " + aAt + " is probe-east (east), Online."},
        {"brightwell.peer.watch.summary", "application/peerml/peer/call/data",
         Document("  <callstatus mode=\"summary\" depth=\"summary\" />\r\n  <watches>\r\n"
                  "    <setwatch value=\"watched7001\" />\r\n  </watches>\r\n"),
         "Peer fabric: probe-east (east) watches 1 values at this probe."},
        {"brightwell.peer.call.summary", "application/peerml/peer/call/data",
         Document("  <callstatus mode=\"periodic\" frequency=\"30\" depth=\"detail\" />\r\n"),
         "Peer fabric: probe-east (east) asks for call reports: mode 3, every 30 s, depth 2."},
        {"brightwell.peer.event.alarm", "application/peerml/peer/events",
         Document("  <alarm component=\"1\" metric=\"3\" value=\"61.5\" threshold=\"40\" "
                  "callid=\"c-9\" timestamp=\"2026-12-28 10:00:00\" text=\"Audio Jitter\" />\r\n"),
         "Peer fabric: alarm from probe-east (east): Audio Jitter (metric 3, value 61.50, "
         "threshold 40.00, call c-9, at 2026-12-28 10:00:00)."},
        {"brightwell.peer.heartbeat", "application/peerml/peer/status",
         Document("  <sitesummary rca=\"4\" rcc=\"3\" cac=\"1\" hwm=\"2\" />\r\n"),
         "Peer fabric: site summary of probe-east (east): 4 calls, 3 completed, 1 active, a "
         "peak of 2."},
        // A watched call's summary is the same call once more: not compared.
        {"brightwell.peer.watch.summary", "application/peerml/peer/call/data",
         testkit::ReadFile(testkit::TestData("detail/remote-call-summary.xml")),
         "Peer fabric: the call summaries of brightwell.peer.watch.summary from probe-east (east) "
         "are not compared."},
        // Bad input: a body that is no document is counted and dropped.
        {"brightwell.peer.status", "application/peerml/peer/status", "<peerxml><status",
         "Peer fabric: the NOTIFY of brightwell.peer.status from probe-east (east) carries no "
         "peer document; it is dropped."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.logged);
        Notify(step.package, step.contentType, step.body);
        ASSERT_TRUE(WaitFor(step.logged));
    }

    // The call B sees on the loopback adapter: its caller is the watched value.
    SipSide caller;
    SipSide callee;
    ASSERT_GT(caller.port, 0);
    ASSERT_GT(callee.port, 0);
    const std::string callId = "apply-live-1@127.0.0.1";
    const std::string from =
        "From: \"Watched\" <sip:watched7001@127.0.0.1:" + std::to_string(caller.port) +
        ">;tag=f1\r\n";
    const std::string to = "To: <sip:bob@127.0.0.1:" + std::to_string(callee.port) + ">";
    const std::string via =
        "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(caller.port) + ";branch=z9hG4bK-apply-";
    const auto request = [&](const std::string& method, int cseq, const std::string& branch) {
        return method + " sip:bob@127.0.0.1:" + std::to_string(callee.port) + " SIP/2.0\r\n" + via +
               branch + "\r\n" + from + to + (cseq == 1 ? "" : ";tag=t1") + "\r\n" +
               "Call-ID: " + callId + "\r\nCSeq: " + std::to_string(cseq) + " " + method +
               "\r\nContact: <sip:watched7001@127.0.0.1:" + std::to_string(caller.port) +
               ">\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    };
    const auto response = [&](const std::string& method, int cseq, const std::string& branch) {
        return "SIP/2.0 200 OK\r\n" + via + branch + "\r\n" + from + to + ";tag=t1\r\n" +
               "Call-ID: " + callId + "\r\nCSeq: " + std::to_string(cseq) + " " + method +
               "\r\nContact: <sip:bob@127.0.0.1:" + std::to_string(callee.port) +
               ">\r\nContent-Length: 0\r\n\r\n";
    };
    caller.SendTo(callee, request("INVITE", 1, "1"));
    callee.SendTo(caller, response("INVITE", 1, "1"));
    caller.SendTo(callee, request("ACK", 1, "2"));

    // A's summary of the same call, while it runs at B.
    std::string summary = testkit::ReadFile(testkit::TestData("detail/remote-call-summary.xml"));
    const std::string fixtureId = "4711@127.0.0.1";
    summary.replace(summary.find(fixtureId), fixtureId.size(), callId);
    summary.replace(summary.find("probe-b"), 7, "probe-east");
    Notify("brightwell.peer.call.summary", "application/peerml/peer/call/data", summary);
    ASSERT_TRUE(WaitFor("Peer fabric: call " + callId +
                        " as probe-east measured it waits for its QoS comparison."));

    caller.SendTo(callee, request("BYE", 2, "3"));
    callee.SendTo(caller, response("BYE", 2, "3"));
    // Every NOTIFY was answered at A's command port: the bad one with 400.
    ASSERT_TRUE(WaitForReplies(8));
    EXPECT_EQ(ReplyCodes(), (std::vector<int>{200, 200, 200, 200, 200, 200, 400, 200}));
    ExpectEachReplyAnswersItsRequest();
    ASSERT_TRUE(Stop());

    const std::string log = Log();
    EXPECT_NE(log.find("Peer fabric: 7 peer documents applied, 0 refused (not from a member), "
                       "1 faulty."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Peer fabric: QoS comparison: 1 rows, "), std::string::npos) << log;
    // The QoS Compare Summary holds the call as both probes measured it.
    const std::vector<std::string> compare =
        testkit::Lines(testkit::ReadFile(dir / "Reports" / "QoSCompareSummary.txt"));
    ASSERT_EQ(compare.size(), 2u) << log;
    const std::vector<std::string> row = testkit::Split(compare[1], "\t");
    ASSERT_GT(row.size(), 20u);
    EXPECT_EQ(row[0], "west");
    EXPECT_EQ(row[1], "probe-east");
    // The watch A placed marked B's call watched: the Watch Summary lists it.
    const std::string watches = testkit::ReadFile(dir / "Reports" / "WatchSummary.txt");
    EXPECT_NE(watches.find(callId), std::string::npos) << watches;
}

// A sender that B hears (a WAN peer of its list) but that is no member may change nothing:
// its watches are refused, counted and logged once, and answered with 403.
TEST_F(PeerDocumentsProgramTest, DocumentsOfAPeerThatIsNoMemberAreRefused) {
    Configure("Load Static Peer List When Peering Starts=FALSE\n");
    ASSERT_TRUE(Start());
    const std::string watches = Document("  <callstatus mode=\"summary\" />\r\n  <watches>\r\n"
                                         "    <setwatch value=\"1001\" />\r\n  </watches>\r\n");
    Notify("brightwell.peer.watch.summary", "application/peerml/peer/call/data", watches);
    Notify("brightwell.peer.watch.summary", "application/peerml/peer/call/data", watches);
    ASSERT_TRUE(WaitForReplies(2));
    EXPECT_EQ(ReplyCodes(), (std::vector<int>{403, 403}));
    ExpectEachReplyAnswersItsRequest();
    ASSERT_TRUE(Stop());
    const std::string log = Log();
    EXPECT_EQ(testkit::CountOf(log, "Peer fabric: documents from " + std::string(kAddressA) + ":" +
                                        std::to_string(portA) +
                                        " are refused: it is no member of this probe."),
              1)
        << log;
    EXPECT_EQ(testkit::CountOf(log, "watches 1 values"), 0) << log;
    EXPECT_NE(log.find("Peer fabric: 0 peer documents applied, 2 refused (not from a member), "
                       "0 faulty."),
              std::string::npos)
        << log;
}

} // namespace
