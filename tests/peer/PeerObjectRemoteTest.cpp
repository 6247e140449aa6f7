// The direct requests of a peer object: whom each one reaches, what it carries, and the exact
// text it sends (its random branch, tag and Call-ID put in fixed form). What they send is what
// goes on the action queue for the peer-send queue.
#include "peer/PeerObject.h"

#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "peer/EventPackages.h"
#include "peer/PeerTexts.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Sent {
    std::string text;
    std::string address;
    int port = 0;
    int pauseAfterMs = 0;
};

// Everything the senders queued, in order; the queue is left empty.
std::vector<Sent> TakeSent() {
    std::vector<Sent> sent;
    while (std::unique_ptr<CActionItem> item = g_ActionQueue.Get(0ms)) {
        EXPECT_EQ(item->GetType(), CActionItem::kWriteToPeer);
        sent.push_back({item->GetText(), item->GetPeerAddress(), item->GetPeerPort(),
                        item->GetPauseAfterMs()});
    }
    return sent;
}

// The text with its per-request random parts in fixed form.
std::string Fixed(const std::string& text) {
    std::string out =
        std::regex_replace(text, std::regex("branch=z9hG4bK[0-9a-f]+"), "branch=z9hG4bK<branch>");
    out = std::regex_replace(out, std::regex("tag=[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}"),
                             "tag=<tag>");
    return std::regex_replace(out, std::regex("Call-ID: [0-9a-f]{4}-[0-9]{8}-[0-9a-f]{4}-"),
                              "Call-ID: <call>-");
}

constexpr const char* kStatus =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
    "<!DOCTYPE peerfabric SYSTEM \"peerfbrc.dtd\">\r\n"
    "<peerxml peerid=\"local-1\">\r\n"
    "  <status name=\"Local\" addr=\"127.0.0.1\" port=\"998\" status=\"1\" type=\"5\" "
    "lifespan=\"0\" privacy=\"0\" mode=\"0\" calls=\"0\" max=\"10\" />\r\n"
    "</peerxml>\r\n";

class PeerObjectRemoteTest : public ::testing::Test {
protected:
    CPeerObject::Handle local = CPeerObject::Create("Vantora", "local-1", "127.0.0.1", "Local");
    CPeerObject::Handle west = CPeerObject::Create(nullptr, "probe-west", "127.0.0.5", "west");

    void SetUp() override {
        TakeSent();
        local->SetPort(998);
        local->SetType(PEER_TYPE_PROBE);
        local->SetPrivacy(PEER_PRIVACY_PUBLIC);
        local->SetMode(0);
        local->SetStatus(PEER_STATUS_ONLINE);
        local->SetLocalSocketAddress("127.0.0.1");
        local->SetLocalSocketPort(998);
        west->SetPort(5060);
        west->SetContactAddress("127.0.0.5");
        west->SetContactPort(5060);
        west->SetStatus(PEER_STATUS_ONLINE);
        local->AddMember(west);
    }
    void TearDown() override { TakeSent(); }

    std::string Status() const {
        std::string text;
        local->BuildStatusXml(text);
        return text;
    }
};

std::string Head(const std::string& method, const std::string& uri, const std::string& transport,
                 const std::string& to, const std::string& callee) {
    return method + " sip:" + uri + ";transport=" + transport +
           " SIP/2.0\r\n"
           "Via: SIP/2.0/" +
           transport +
           " 127.0.0.1:998;branch=z9hG4bK<branch>\r\n"
           "Max-Forwards: 70\r\n"
           "From: Local <sip:local-1@127.0.0.1:998>;tag=<tag>\r\n"
           "To: " +
           to +
           "\r\n"
           "User-Agent: Vantora/3.12.1\r\n"
           "Call-ID: <call>-" +
           callee + "\r\nCSeq: 1 " + method +
           "\r\n"
           "Contact: Local <sip:local-1@127.0.0.1:998;transport=" +
           transport + ">\r\n";
}

const std::string kWestTo = "west <sip:probe-west@127.0.0.5:5060>";

struct GoldenCase {
    const char* name;
    std::function<void(CPeerObject& local, const CPeerObject::Handle& west)> send;
    std::function<std::string(const std::string& status, const std::string& westStatus)> text;
    int pauseAfterMs;
};

TEST_F(PeerObjectRemoteTest, EachRequestSendsItsGoldenText) {
    ASSERT_EQ(Configuration.GetCommandPort(), 998);
    const std::vector<GoldenCase> cases = {
        {"INVITE", [](CPeerObject& l, const CPeerObject::Handle& w) { l.StartRemote({w}); },
         [](const std::string& status, const std::string&) {
             return Head("INVITE", "probe-west@127.0.0.5:5060", "UDP", kWestTo, "probe-west") +
                    "Content-Type: application/peerml/peer/remote/start\r\n"
                    "Content-Length: " +
                    std::to_string(status.size()) + "\r\n\r\n" + status;
         },
         0},
        {"BYE",
         [](CPeerObject& l, const CPeerObject::Handle& w) {
             w->SetStatus(PEER_STATUS_REMOTE);
             l.AddRemotePeer(w);
             l.StopRemote({w});
         },
         [](const std::string& status, const std::string&) {
             return Head("BYE", "probe-west@127.0.0.5:5060", "UDP", kWestTo, "probe-west") +
                    "Content-Type: application/peerml/peer/remote/stop\r\n"
                    "Content-Length: " +
                    std::to_string(status.size()) + "\r\n\r\n" + status;
         },
         CPeerObject::kStopRemotePauseMs},
        // The mode goes in the target's own document; the command port in URI and To line.
        {"COMET",
         [](CPeerObject& l, const CPeerObject::Handle& w) {
             w->SetMode(8);
             EXPECT_EQ(l.SendOpMode({w}), 1);
         },
         [](const std::string&, const std::string& westStatus) {
             return Head("COMET", "probe-west@127.0.0.5:998", "UDP",
                         "west <sip:probe-west@127.0.0.5:998>", "probe-west") +
                    "Content-Type: Application/PeerML/Peer/Info\r\n"
                    "Content-Disposition: session\r\n"
                    "Subject: opmode\r\n"
                    "Content-Length: " +
                    std::to_string(westStatus.size()) + "\r\n\r\n" + westStatus;
         },
         0},
        {"INFO", [](CPeerObject& l, const CPeerObject::Handle&) { l.SendOnline(); },
         [](const std::string& status, const std::string&) {
             return Head("INFO", "probe-west@127.0.0.5:5060", "UDP", kWestTo, "probe-west") +
                    "Subject: online\r\n"
                    "Content-Type: Application/PeerML/Peer/Info\r\n"
                    "Content-Disposition: session\r\n"
                    "Content-Length: " +
                    std::to_string(status.size()) + "\r\n\r\n" + status;
         },
         0},
        // Five letters: a Content-Length of 5, and a line end after them.
        {"MESSAGE",
         [](CPeerObject& l, const CPeerObject::Handle& w) {
             EXPECT_EQ(l.SendMessage("hello", {w}), 1);
         },
         [](const std::string&, const std::string&) {
             return Head("MESSAGE", "probe-west@127.0.0.5:998", "UDP", kWestTo, "probe-west") +
                    "Content-Type: Text\r\n"
                    "Content-Length: 5\r\n\r\nhello\r\n";
         },
         0},
        // The leave names the sender itself, over TCP, at the command port; Offline by then.
        {"REGISTER",
         [](CPeerObject& l, const CPeerObject::Handle&) {
             l.SetReportingStation("Station A");
             l.Unregister();
         },
         [](const std::string&, const std::string&) {
             const std::string offline =
                 std::regex_replace(kStatus, std::regex("status=\"1\""), "status=\"0\"");
             return Head("REGISTER", "local-1@127.0.0.1:998", "TCP",
                         "Local <sip:local-1@127.0.0.1:998>", "local-1") +
                    "Expires: 0\r\n"
                    "Organization: Station A\r\n"
                    "Content-Type: Application/PeerML/Peer/Info\r\n"
                    "Content-Disposition: session\r\n"
                    "Content-Length: " +
                    std::to_string(offline.size()) + "\r\n\r\n" + offline;
         },
         CPeerObject::kUnregisterPauseMs},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(Status(), kStatus);
        c.send(*local, west);
        std::string westStatus;
        west->BuildStatusXml(westStatus);
        const std::vector<Sent> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Fixed(sent[0].text), c.text(kStatus, westStatus));
        EXPECT_EQ(sent[0].address, "127.0.0.5");
        EXPECT_EQ(sent[0].port, 5060);
        EXPECT_EQ(sent[0].pauseAfterMs, c.pauseAfterMs);
        // The program's own SIP parser reads each one back as the request it is.
        std::unique_ptr<CSipMessage> parsed =
            CSipMessageParser::Parse(sent[0].text, CSipMessageParser::kDefaultLevel);
        ASSERT_TRUE(parsed);
        EXPECT_STREQ(parsed->GetMethodName(), c.name);
        local->RemoveAllMembers();
        local->RemoveRemotePeer(west);
    }
}

struct GatingCase {
    const char* name;
    int targetStatus;
    bool member;
    bool startSends;
    bool stopSends;
};

// Start reaches only an Online peer, stop only a Remote member; a Disconnected one neither.
TEST_F(PeerObjectRemoteTest, StartAndStopKeepToTheTargetsStatus) {
    const std::vector<GatingCase> cases = {
        {"online member", PEER_STATUS_ONLINE, true, true, false},
        {"remote member", PEER_STATUS_REMOTE, true, false, true},
        {"disconnected member", PEER_STATUS_DISCONNECTED, true, false, false},
        {"offline member", PEER_STATUS_OFFLINE, true, false, false},
        {"remote stranger", PEER_STATUS_REMOTE, false, false, false},
        {"online stranger", PEER_STATUS_ONLINE, false, true, false},
    };
    for (const GatingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPeerObject::Handle target = CPeerObject::Create(nullptr, "t", "127.0.0.6", "t");
        target->SetContactAddress("127.0.0.6");
        target->SetContactPort(998);
        target->SetStatus(c.targetStatus);
        if (c.member)
            local->AddMember(target);
        local->StartRemote({target});
        EXPECT_EQ(TakeSent().size(), c.startSends ? 1u : 0u);
        EXPECT_EQ(local->GetRemoteCount(), c.startSends ? 1 : 0);
        local->AddRemotePeer(target);
        local->StopRemote({target});
        EXPECT_EQ(TakeSent().size(), c.stopSends ? 1u : 0u);
        // A stop that was sent takes the peer out of the remote list; one that was not, not.
        EXPECT_EQ(local->GetRemoteCount(), c.stopSends ? 0 : 1);
        local->RemoveRemotePeer(target);
        local->RemoveMember(target);
    }
}

TEST_F(PeerObjectRemoteTest, StopAllReachesTheRemoteListOnly) {
    local->StopAllRemote();
    EXPECT_TRUE(TakeSent().empty());
    CPeerObject::Handle east = CPeerObject::Create(nullptr, "probe-east", "127.0.0.7", "east");
    east->SetContactAddress("127.0.0.7");
    east->SetContactPort(998);
    local->AddMember(east);
    west->SetStatus(PEER_STATUS_REMOTE);
    east->SetStatus(PEER_STATUS_REMOTE);
    local->AddRemotePeer(west);
    local->StopAllRemote();
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, "127.0.0.5");
    EXPECT_EQ(local->GetRemoteCount(), 0);
}

TEST_F(PeerObjectRemoteTest, AMessageOrModeWithNothingToSayOrNobodyToTellSendsNothing) {
    EXPECT_EQ(local->SendMessage("", {west}), 0);
    EXPECT_EQ(local->SendMessage("hello", {}), 0);
    EXPECT_EQ(local->SendOpMode({}), 0);
    EXPECT_TRUE(TakeSent().empty());
    // A text that would add a header line stays in the body, where it is only text.
    EXPECT_EQ(local->SendMessage("a\r\nVia: forged", {west}), 1);
    const std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& text = sent[0].text;
    EXPECT_EQ(text.substr(text.find("\r\n\r\n")), "\r\n\r\na\r\nVia: forged\r\n");
}

TEST_F(PeerObjectRemoteTest, UnregisterGoesOfflineFirstThenLeavesEveryMemberAndSubscription) {
    CPeerObject::Handle east = CPeerObject::Create(nullptr, "probe-east", "127.0.0.7", "east");
    east->SetContactAddress("127.0.0.7");
    east->SetContactPort(998);
    local->AddMember(east);
    CSubscriptionList& subscriptions = local->GetSubscriptionList();
    ASSERT_EQ(subscriptions.Add(kStatusPackage, west), 1);
    ASSERT_EQ(subscriptions.Add(kHeartbeatPackage, west), 1);
    ASSERT_EQ(subscriptions.Add(kCallSummaryPackage, east), 1);
    std::vector<std::string> published;
    CPeerObject::SetPublisher([&](CPeerObject& publisher, const std::string& package) {
        // The status goes out while the subscribers are still there.
        published.push_back(
            package + ":" + std::to_string(publisher.GetStatus()) + ":" +
            std::to_string(publisher.GetSubscriptionList().GetSubscribers(kStatusPackage).size()));
    });
    local->Unregister();
    CPeerObject::SetPublisher(nullptr);
    EXPECT_EQ(published, (std::vector<std::string>{std::string(kStatusPackage) + ":0:1"}));
    std::vector<Sent> sent = TakeSent();
    // First the Offline status to its subscriber, then one REGISTER a member.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].text.rfind("NOTIFY ", 0), 0u) << sent[0].text;
    EXPECT_EQ(sent[0].address, "127.0.0.5");
    sent.erase(sent.begin());
    for (const Sent& one : sent) {
        EXPECT_EQ(one.text.rfind("REGISTER ", 0), 0u) << one.text;
        EXPECT_NE(one.text.find("Expires: 0\r\n"), std::string::npos);
        EXPECT_EQ(one.pauseAfterMs, CPeerObject::kUnregisterPauseMs);
    }
    EXPECT_EQ(sent[0].address, "127.0.0.5");
    EXPECT_EQ(sent[1].address, "127.0.0.7");
    EXPECT_EQ(local->GetStatus(), PEER_STATUS_OFFLINE);
    EXPECT_TRUE(subscriptions.GetSubscriptionsOf(west).empty());
    EXPECT_TRUE(subscriptions.GetSubscriptionsOf(east).empty());
    EXPECT_EQ(subscriptions.GetPackageCount(), 0u);
}

} // namespace
