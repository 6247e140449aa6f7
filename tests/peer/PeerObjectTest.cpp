// The peer object: its identity and the dictionary that follows it, the link state, the member
// and remote lists, and the documents it writes and reads.
#include "peer/PeerObject.h"

#include "core/Configuration.h"
#include "core/Statistics.h"
#include "peer/EventPackages.h"
#include "peer/PeerInstall.h"
#include "peer/PeerMessage.h"
#include "peer/PeerTexts.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Value(const CPeerObject& peer, const std::string& key) {
    std::string value;
    peer.GetDictionary().Lookup(key, value);
    return value;
}

// The first child of the document's root of the given kind.
template <class Element>
const Element* FirstChild(const CPeerFabric& reader) {
    CFabricElement::Position position = 0;
    for (CFabricElement* child = reader.GetRoot()->GetFirstChild(position); child != nullptr;
         child = reader.GetRoot()->GetNextChild(position)) {
        if (auto* element = dynamic_cast<const Element*>(child))
            return element;
    }
    return nullptr;
}

class PeerObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPeerFabric();
        Configuration.SetCustomerID("");
    }
    void TearDown() override {
        Configuration.SetCustomerID("");
        CPeerObject::SetPublisher(nullptr);
    }
};

TEST_F(PeerObjectTest, ANewPeerHasTheDefaultsAndItsDictionary) {
    const CPeerObject peer;
    EXPECT_EQ(peer.GetApplicationName(), "Unidentified Application");
    EXPECT_EQ(peer.GetPort(), Configuration.GetCommandPort());
    EXPECT_EQ(peer.GetContactPort(), Configuration.GetCommandPort());
    EXPECT_EQ(peer.GetLocalSocketPort(), Configuration.GetCommandPort());
    EXPECT_EQ(peer.GetStatusText(), "Offline");
    EXPECT_EQ(peer.GetTypeText(), "Test App");
    EXPECT_EQ(peer.GetLifespanText(), "Transient");
    EXPECT_EQ(peer.GetPrivacyText(), "Invitation Only");
    EXPECT_EQ(peer.GetModeText(), "Undefined");
    EXPECT_EQ(peer.GetMaxCalls(), 10);
    EXPECT_EQ(peer.IsHeartbeatAlive(), 1);
    EXPECT_FALSE(peer.IsChanged());
    EXPECT_EQ(Value(peer, "LOCAL-PORT"), std::to_string(Configuration.GetCommandPort()));
    EXPECT_EQ(Value(peer, "TRANSPORT-PROTOCOL"), "UDP");
    EXPECT_EQ(Value(peer, "SIP-VERSION"), "2.0");
    EXPECT_EQ(Value(peer, "APP-NAME"), "Vantora");
    EXPECT_EQ(Value(peer, "APP-VERSION"), "3.12.1");
    std::string unset;
    EXPECT_FALSE(peer.GetDictionary().Lookup("REPORTED-BY", unset));
}

TEST_F(PeerObjectTest, TheSettersKeepTheDictionaryInStep) {
    CPeerObject peer("Vantora", "p1", "127.0.0.5", "Probe One");
    EXPECT_EQ(Value(peer, "LOCAL-ID"), "p1");
    peer.SetId("p2");
    peer.SetDisplayName("Probe Two");
    peer.SetAddress("127.0.0.6");
    peer.SetPort(5060);
    peer.SetReportingStation("Station 9");
    EXPECT_EQ(Value(peer, "LOCAL-ID"), "p2");
    EXPECT_EQ(Value(peer, "LOCAL-DISPLAY-NAME"), "Probe Two");
    EXPECT_EQ(Value(peer, "LOCAL-ADDR"), "127.0.0.6");
    EXPECT_EQ(Value(peer, "LOCAL-PORT"), "5060");
    EXPECT_EQ(Value(peer, "REPORTED-BY"), "Station 9");
}

// Status, mode and max calls tell the subscribers only when they change on a peer that has
// members; the calls count never does.
TEST_F(PeerObjectTest, PublishingSettersPublishOnlyChangesOfAGroupedPeer) {
    std::vector<std::string> published;
    CPeerObject::SetPublisher(
        [&published](CPeerObject&, const std::string& package) { published.push_back(package); });
    const CPeerObject::Handle local = CPeerObject::Create();
    local->SetStatus(PEER_STATUS_ONLINE);
    EXPECT_EQ(local->GetStatus(), PEER_STATUS_ONLINE);
    EXPECT_TRUE(published.empty());

    local->AddMember(CPeerObject::Create(nullptr, "m1"));
    local->SetStatus(PEER_STATUS_ONLINE);
    local->SetMode(local->GetMode());
    local->SetMaxCalls(local->GetMaxCalls());
    local->SetCalls(3);
    EXPECT_TRUE(published.empty());
    local->SetStatus(PEER_STATUS_ACTIVE);
    local->SetMode(PEER_MODE_ANALYZE_NETWORK);
    local->SetMaxCalls(20);
    EXPECT_EQ(published, std::vector<std::string>(3, kStatusPackage));
    EXPECT_EQ(local->GetPublicationCount(), 3);
}

TEST_F(PeerObjectTest, TheLinkCountsOnlyRealTransitions) {
    CPeerObject peer;
    peer.SetConnected(0);
    EXPECT_EQ(peer.GetDisconnectCount(), 0);
    EXPECT_EQ(peer.GetDisconnectedTime(), 0);
    EXPECT_EQ(peer.GetConnectedTime(), 0);
    peer.SetConnected(1);
    EXPECT_EQ(peer.IsConnected(), 1);
    const int64_t up = peer.GetConnectedTime();
    EXPECT_NE(up, 0);
    peer.SetConnected(1);
    EXPECT_EQ(peer.GetConnectedTime(), up);
    peer.SetConnected(0);
    EXPECT_EQ(peer.IsConnected(), 0);
    EXPECT_NE(peer.GetDisconnectedTime(), 0);
    peer.SetConnected(0);
    peer.SetConnected(1);
    peer.SetConnected(0);
    EXPECT_EQ(peer.GetDisconnectCount(), 2);
}

TEST_F(PeerObjectTest, TheContactIsTheTcpOneOnlyOnATcpLink) {
    CPeerObject peer(nullptr, "p", "127.0.0.7");
    peer.SetPort(998);
    peer.SetContactAddress("127.0.0.8");
    peer.SetContactPort(40000);
    EXPECT_EQ(peer.GetContactAddress(), "127.0.0.7");
    EXPECT_EQ(peer.GetContactPort(), 998);
    peer.SetTCPLink(1);
    EXPECT_EQ(peer.GetContactAddress(), "127.0.0.8");
    EXPECT_EQ(peer.GetContactPort(), 40000);
}

TEST_F(PeerObjectTest, CopyFromTakesTheMembersButNotTheDictionary) {
    CPeerObject source("Vantora", "src", "127.0.0.9", "Source");
    source.SetPort(7000);
    source.SetStatus(PEER_STATUS_IN_USE);
    source.SetMaxCalls(44);
    source.SetCalls(4);
    source.SetType(PEER_TYPE_PROBE);
    source.SetMode(PEER_MODE_RECORD_ONLY);
    source.SetLifespan(PEER_LIFESPAN_PERMANENT);
    source.SetPrivacy(PEER_PRIVACY_PUBLIC);
    CPeerObject copy(nullptr, "old");
    copy.CopyFrom(source);
    EXPECT_TRUE(copy.IsChanged());
    EXPECT_EQ(copy.GetIdentity().id, "src");
    EXPECT_EQ(copy.GetDisplayName(), "Source");
    EXPECT_EQ(copy.GetAddress(), "127.0.0.9");
    EXPECT_EQ(copy.GetPort(), 7000);
    EXPECT_EQ(copy.GetStatus(), PEER_STATUS_IN_USE);
    EXPECT_EQ(copy.GetMaxCalls(), 44);
    EXPECT_EQ(copy.GetCalls(), 4);
    EXPECT_EQ(copy.GetType(), PEER_TYPE_PROBE);
    EXPECT_EQ(copy.GetMode(), PEER_MODE_RECORD_ONLY);
    EXPECT_EQ(copy.GetLifespan(), PEER_LIFESPAN_PERMANENT);
    EXPECT_EQ(copy.GetPrivacy(), PEER_PRIVACY_PUBLIC);
    EXPECT_EQ(Value(copy, "LOCAL-ID"), "old");
}

TEST_F(PeerObjectTest, MembersAreHeldOnceAndFoundByIdAndDisconnectedContact) {
    const CPeerObject::Handle local = CPeerObject::Create(nullptr, "local");
    const CPeerObject::Handle one = CPeerObject::Create(nullptr, "m1", "127.0.0.11");
    const CPeerObject::Handle two = CPeerObject::Create(nullptr, "m2", "127.0.0.12");
    EXPECT_EQ(local->AddMember(one), 1);
    EXPECT_TRUE(local->IsChanged());
    EXPECT_EQ(local->AddMember(one), 0);
    EXPECT_EQ(local->AddMember(local), 0);
    EXPECT_EQ(local->AddMember(nullptr), 0);
    EXPECT_EQ(local->AddMember(two), 1);
    EXPECT_TRUE(local->IsMember(local.get()));
    EXPECT_TRUE(local->IsMember(two.get()));
    EXPECT_EQ(local->FindMemberById("m2"), two);
    EXPECT_EQ(local->FindMemberById("M2"), nullptr);
    EXPECT_EQ(local->FindDisconnectedMember("127.0.0.12"), nullptr);
    two->SetStatus(PEER_STATUS_DISCONNECTED);
    EXPECT_EQ(local->FindDisconnectedMember("127.0.0.12"), two);

    const CPeerObject::Handle stranger = CPeerObject::Create(nullptr, "x");
    EXPECT_EQ(local->RemoveMember(stranger), 0);
    EXPECT_EQ(local->GetMemberCount(), 2u);
}

// A removed member leaves every list of the group: its subscriptions and the remote list hold
// no handle that would keep it, or a dangling pointer to it.
TEST_F(PeerObjectTest, ARemovedMemberLeavesItsSubscriptionsAndTheRemoteList) {
    const CPeerObject::Handle local = CPeerObject::Create(nullptr, "local");
    CPeerObject::Handle member = CPeerObject::Create(nullptr, "m1", "127.0.0.11", "Member");
    std::weak_ptr<CPeerObject> watch = member;
    local->AddMember(member);
    for (const std::string& package : AllEventPackages())
        local->GetSubscriptionList().Add(package, member);
    EXPECT_EQ(local->AddRemotePeer(member), 1);
    EXPECT_EQ(local->AddRemotePeer(member), 0);
    EXPECT_EQ(local->GetRemoteCount(), 1);

    EXPECT_EQ(local->RemoveMember(member), 1);
    EXPECT_EQ(local->GetRemoteCount(), 0);
    EXPECT_EQ(local->GetSubscriptionList().IsSubscribed(kStatusPackage, member), 0);
    EXPECT_EQ(local->GetSubscriptionList().IsSubscribed(kHeartbeatPackage, member), 0);
    member.reset();
    EXPECT_TRUE(watch.expired());
    CStringList texts;
    EXPECT_FALSE(local->GetSubscriptionTexts(texts));
}

TEST_F(PeerObjectTest, RemoteListHoldsPeersWithoutOwningThem) {
    const CPeerObject::Handle local = CPeerObject::Create(nullptr, "local");
    CPeerObject::Handle remote = CPeerObject::Create(nullptr, "r1");
    EXPECT_EQ(local->AddRemotePeer(remote), 1);
    EXPECT_EQ(local->RemoveRemotePeer(remote), 1);
    EXPECT_EQ(local->RemoveRemotePeer(remote), 0);
    local->AddRemotePeer(remote);
    remote.reset();
    EXPECT_EQ(local->GetRemoteCount(), 0);

    local->AddMember(CPeerObject::Create(nullptr, "m"));
    CPeerObject fresh;
    fresh.RemoveAllMembers();
    EXPECT_FALSE(fresh.IsChanged());
    local->RemoveAllMembers();
    EXPECT_EQ(local->GetMemberCount(), 0u);
}

// The status document is the peerxml writer's: the reader gets back every value, a display
// name with markup in it included, and the customer's id only when one is set.
TEST_F(PeerObjectTest, StatusDocumentReadsBackThroughThePeerReader) {
    CPeerObject peer("Vantora", "p1", "127.0.0.5", "Probe \"One\" <a>");
    peer.SetPort(998);
    peer.SetStatus(PEER_STATUS_ACTIVE);
    peer.SetType(PEER_TYPE_VANTORA);
    peer.SetMode(PEER_MODE_ANALYZE_NETWORK);
    peer.SetCalls(3);
    for (const char* customer : {"", "cust-7"}) {
        Configuration.SetCustomerID(customer);
        std::string document;
        peer.BuildStatusXml(document);
        EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n", 0), 0u);
        EXPECT_EQ(document.find("custid") != std::string::npos, *customer != '\0') << document;
        CPeerFabric reader;
        ASSERT_TRUE(reader.ParseDocument(document)) << document;
        EXPECT_EQ(reader.GetRoot()->GetPeerId(), "p1");
        const CStatusElement* status = FirstChild<CStatusElement>(reader);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->name, "Probe \"One\" <a>");
        EXPECT_EQ(status->addr, "127.0.0.5");
        EXPECT_EQ(status->port, 998);
        EXPECT_EQ(status->status, PEER_STATUS_ACTIVE);
        EXPECT_EQ(status->type, PEER_TYPE_VANTORA);
        EXPECT_EQ(status->lifespan, 0);
        EXPECT_EQ(status->privacy, 1);
        EXPECT_EQ(status->mode, PEER_MODE_ANALYZE_NETWORK);
        EXPECT_EQ(status->calls, 3);
        EXPECT_EQ(status->max, 10);
    }
}

TEST_F(PeerObjectTest, SiteSummaryCountsTheCallsSinceTheSummaryBefore) {
    const CPeerObject::Handle local = CPeerObject::Create(nullptr, "local");
    const CPeerObject::Handle subscriber = CPeerObject::Create(nullptr, "s1");
    struct Figures {
        int64_t rtd = -1, lst = -1, lct = -1, ldt = -1;
        int rca = -1, rcc = -1, tcl = -1;
    };
    auto read = [&] {
        std::string document;
        local->BuildSiteSummaryXml(*subscriber, document);
        CPeerFabric reader;
        EXPECT_TRUE(reader.ParseDocument(document)) << document;
        EXPECT_EQ(reader.GetRoot()->GetPeerId(), "local");
        const CSiteSummaryElement* summary = FirstChild<CSiteSummaryElement>(reader);
        EXPECT_NE(summary, nullptr) << document;
        if (summary == nullptr)
            return Figures();
        return Figures{summary->rtd, summary->lst, summary->lct, summary->ldt,
                       summary->rca, summary->rcc, summary->tcl};
    };
    g_TotalCalls.fetch_add(5);
    g_CallsCompleted.fetch_add(4);
    const Figures first = read();
    EXPECT_EQ(first.lst, local->GetCreatedTime());
    EXPECT_EQ(first.lct, 0);
    EXPECT_EQ(first.ldt, 0);
    EXPECT_EQ(first.tcl, 0);
    EXPECT_EQ(first.rtd, 0);

    const Figures second = read();
    EXPECT_EQ(second.rca, 0);
    EXPECT_EQ(second.rcc, 0);

    g_TotalCalls.fetch_add(3);
    g_CallsCompleted.fetch_add(2);
    subscriber->SetConnected(1);
    subscriber->SetConnected(0);
    const Figures third = read();
    EXPECT_EQ(third.rca, 3);
    EXPECT_EQ(third.rcc, 2);
    EXPECT_EQ(third.lct, subscriber->GetConnectedTime());
    EXPECT_EQ(third.ldt, subscriber->GetDisconnectedTime());
    EXPECT_EQ(third.tcl, 1);
}

TEST_F(PeerObjectTest, AStatusDocumentOfAnotherPeerIsAppliedToItsObject) {
    CPeerObject sender("Vantora", "remote-1", "127.0.0.21", "Remote One");
    sender.SetStatus(PEER_STATUS_ONLINE);
    sender.SetType(PEER_TYPE_PROBE);
    std::string document;
    sender.BuildStatusXml(document);

    CPeerObject copy;
    EXPECT_TRUE(copy.ApplyStatusDocument(document));
    EXPECT_EQ(copy.GetId(), "remote-1");
    EXPECT_EQ(copy.GetDisplayName(), "Remote One");
    EXPECT_EQ(copy.GetStatus(), PEER_STATUS_ONLINE);
    EXPECT_EQ(copy.GetType(), PEER_TYPE_PROBE);
    EXPECT_EQ(Value(copy, "LOCAL-ID"), "remote-1");

    CPeerObject other;
    EXPECT_FALSE(other.ApplyStatusDocument("<peerxml><status name=\"x\""));
    EXPECT_FALSE(other.ApplyStatusDocument(
        "<peerxml peerid=\"a\">\r\n  <status name=\"a\" />\r\n  <status name=\"b\" />\r\n"
        "</peerxml>\r\n"));
    EXPECT_FALSE(other.IsChanged());
}

// A status NOTIFY as one peer sends it and the SIP parser reads it: the receiver finds the
// sender's id in the body and applies the status to the sender's object.
TEST_F(PeerObjectTest, AReceivedStatusNotifyNamesItsSenderAndAppliesItsStatus) {
    const CPeerObject::Handle sender = CPeerObject::Create("Vantora", "s-9", "127.0.0.31", "Nine");
    const CPeerObject::Handle receiver = CPeerObject::Create(nullptr, "r-1", "127.0.0.32", "R");
    sender->SetStatus(PEER_STATUS_RECEIVING);
    PeerRequest request;
    request.method = PeerMethod::Notify;
    request.eventPackage = kStatusPackage;
    request.contentType = "application/peerml/status";
    sender->BuildStatusXml(request.body);
    const CPeerMessage notify = BuildPeerRequest(*sender, *receiver, request);
    ASSERT_TRUE(notify.IsValid());
    std::unique_ptr<CSipMessage> parsed =
        CSipMessageParser::Parse(notify.GetText(), CSipMessageParser::kDefaultLevel);
    ASSERT_NE(parsed, nullptr);

    std::string id = "stale";
    EXPECT_TRUE(CPeerObject::GetMessagePeerId(parsed.get(), id));
    EXPECT_EQ(id, "s-9");
    EXPECT_FALSE(CPeerObject::GetMessagePeerId(nullptr, id));
    EXPECT_EQ(id, "");

    const CPeerObject::Handle known = CPeerObject::Create();
    EXPECT_TRUE(known->ApplyStatusMessage(parsed.get()));
    EXPECT_EQ(known->GetId(), "s-9");
    EXPECT_EQ(known->GetStatus(), PEER_STATUS_RECEIVING);
    EXPECT_FALSE(known->ApplyStatusMessage(nullptr));
}

} // namespace
