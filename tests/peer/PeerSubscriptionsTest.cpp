// Event packages, subscriptions and notifications of a peer object: the package groups, the
// SUBSCRIBE requests and the documents they carry, the appliers a received subscription runs,
// and the NOTIFY requests a publication queues on the action queue.
#include "peer/PeerObject.h"

#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "media/AlertAlarm.h"
#include "peer/EventPackages.h"
#include "peer/PeerInstall.h"
#include "peer/PeerTexts.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// The request with its random identifiers put to fixed ones, so that a whole text compares.
std::string Fixed(const std::string& text) {
    std::string out =
        std::regex_replace(text, std::regex("branch=z9hG4bK[0-9a-f]+"), "branch=z9hG4bK0");
    out = std::regex_replace(out, std::regex("tag=[0-9a-f]{4}(-[0-9a-f]{4}){3}"), "tag=1-2-3-4");
    return std::regex_replace(out, std::regex("Call-ID: [^\r]*"), "Call-ID: 1");
}

// Everything queued on the action queue since the last call.
std::vector<std::unique_ptr<CActionItem>> Queued() {
    std::vector<std::unique_ptr<CActionItem>> items;
    while (auto item = g_ActionQueue.RemoveHead())
        items.push_back(std::move(item));
    return items;
}

std::string Body(const std::string& text) {
    const size_t end = text.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : text.substr(end + 4);
}

std::string Header(const std::string& text, const std::string& name) {
    const size_t at = text.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "(none)";
    const size_t start = at + name.size() + 4;
    return text.substr(start, text.find("\r\n", start) - start);
}

class PeerSubscriptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPeerFabric();
        Configuration.SetCustomerID("");
        Configuration.SetRemoteCallUpdateMode(1);
        Queued();
        local->SetPort(998);
        local->SetLocalSocketAddress("127.0.0.1");
        local->SetLocalSocketPort(998);
        member = Member("m1", "127.0.0.5", 5000);
    }
    void TearDown() override {
        Configuration.SetRemoteCallUpdateMode(1);
        Queued();
    }
    CPeerObject::Handle Member(const std::string& id, const std::string& address, int port,
                               bool tcp = false) {
        CPeerObject::Handle peer =
            CPeerObject::Create(nullptr, id.c_str(), address.c_str(), ("Name " + id).c_str());
        peer->SetPort(port);
        peer->SetContactAddress(address);
        peer->SetContactPort(port);
        peer->SetTCPLink(tcp ? 1 : 0);
        local->AddMember(peer);
        return peer;
    }

    CPeerObject::Handle local = CPeerObject::Create("Vantora", "local-1", "127.0.0.1", "Local");
    CPeerObject::Handle member;
};

struct PackageCase {
    std::string name;
    bool callSummary, event, alert, alarm, remoteTest, status, updates, offered;
};

TEST_F(PeerSubscriptionsTest, PackageGroupsCompareWholeNamesButTheRemoteTestPrefix) {
    const std::vector<PackageCase> cases = {
        {kStatusPackage, false, false, false, false, false, true, false, true},
        {kHeartbeatPackage, false, false, false, false, false, true, false, true},
        {kCallSummaryPackage, true, false, false, false, false, false, false, true},
        {kWatchSummaryPackage, true, false, false, false, false, false, false, true},
        {kErrorSummaryPackage, true, false, false, false, false, false, false, true},
        {kAlertAlarmPackage, false, true, false, false, false, false, false, true},
        {kEventAlertPackage, false, true, true, false, false, false, false, true},
        {kEventAlarmPackage, false, true, false, true, false, false, false, true},
        {"audio.jitter", false, true, false, false, false, false, false, true},
        {"media.duplicate.stream", false, true, false, false, false, false, false, true},
        {"application.failure", false, true, false, false, false, false, false, true},
        {kRemoteTestPackage, false, false, false, false, true, false, false, true},
        {std::string(kRemoteTestPackage) + ".netlat", false, false, false, false, true, false,
         false, true},
        {kRemoteUpdatesPackage, false, false, false, false, false, false, true, true},
        {"Brightwell.peer.status", false, false, false, false, false, false, false, false},
        {"brightwell.peer.status.more", false, false, false, false, false, false, false, false},
        {"audio.Jitter", false, false, false, false, false, false, false, false},
        {"", false, false, false, false, false, false, false, false},
    };
    for (const PackageCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPeerObject::IsCallSummaryPackage(c.name), c.callSummary);
        EXPECT_EQ(CPeerObject::IsEventPackage(c.name), c.event);
        EXPECT_EQ(CPeerObject::IsEventAlertPackage(c.name), c.alert);
        EXPECT_EQ(CPeerObject::IsEventAlarmPackage(c.name), c.alarm);
        EXPECT_EQ(CPeerObject::IsRemoteTestPackage(c.name), c.remoteTest);
        EXPECT_EQ(CPeerObject::IsStatusPackage(c.name), c.status);
        EXPECT_EQ(CPeerObject::IsRemoteUpdatesPackage(c.name), c.updates);
        EXPECT_EQ(CPeerObject::IsOfferedPackage(c.name), c.offered);
    }
}

TEST_F(PeerSubscriptionsTest, RecordsGoBothWaysAndTheListingsKeepTheirOrderAndPackages) {
    for (const char* package : {kHeartbeatPackage, kStatusPackage, kRemoteTestPackage,
                                kEventAlarmPackage, kAlertAlarmPackage})
        EXPECT_EQ(local->AddSubscriber(package, member), 1);
    EXPECT_EQ(local->AddSubscriber(kStatusPackage, member), 0);
    CStringList of;
    ASSERT_TRUE(local->GetSubscriptionsOf(of, member));
    // Neither remote.test nor the event packages are listed.
    EXPECT_EQ(of.GetCount(), 3u);
    EXPECT_EQ(of[0], kStatusPackage);
    EXPECT_EQ(of[1], kAlertAlarmPackage);
    EXPECT_EQ(of[2], kHeartbeatPackage);
    EXPECT_FALSE(local->GetSubscriptionsOf(of, nullptr));

    // The local peer subscribes at the member: the member's own list records it, and the
    // listing of the local peer's subscriptions covers remote.test too.
    EXPECT_EQ(local->SubscribeAt(kRemoteTestPackage, member), 1);
    EXPECT_EQ(local->SubscribeAt(kCallSummaryPackage, member), 1);
    CStringList at;
    ASSERT_TRUE(local->GetSubscriptions(at, {member}));
    ASSERT_EQ(at.GetCount(), 2u);
    EXPECT_EQ(at[0], kCallSummaryPackage);
    EXPECT_EQ(at[1], kRemoteTestPackage);
    EXPECT_EQ(local->UnsubscribeAt(kCallSummaryPackage, member), 1);
    EXPECT_EQ(local->Unsubscribe(kStatusPackage, member), 1);
    ASSERT_TRUE(local->GetSubscriptions(at, {member}));
    EXPECT_EQ(at.GetCount(), 1u);
    // A member that leaves leaves every subscription of the local peer.
    local->RemoveMember(member);
    EXPECT_TRUE(local->GetSubscriptionList().GetSubscribers(kHeartbeatPackage).empty());
}

struct SubscribeCase {
    std::string package;
    bool end;
    std::string expires;
    std::string contentType;
};

// The requests the senders queue, whole, with fixed identifiers; each reads back through the
// probe's SIP parser.
TEST_F(PeerSubscriptionsTest, SubscribeAndEndSubscriptionSendTheirExpiresAndContentTypes) {
    const std::vector<SubscribeCase> cases = {
        {kStatusPackage, false, "3600", "application/peerml/peer/status"},
        {kHeartbeatPackage, false, "60", "application/peerml/peer/status"},
        {kAlertAlarmPackage, false, "3600", "application/peerml/peer/events"},
        {kCallSummaryPackage, false, "3600", "application/peerml/peer/call/data"},
        {kWatchSummaryPackage, true, "0", "application/peerml/peer/call/data"},
        {kHeartbeatPackage, true, "0", "application/peerml/peer/status"},
    };
    const std::string body = "<peerxml peerid=\"local-1\">\r\n</peerxml>\r\n";
    for (const SubscribeCase& c : cases) {
        SCOPED_TRACE(c.package + (c.end ? " ended" : ""));
        EXPECT_EQ(c.end ? local->EndSubscription(c.package, body, member)
                        : local->Subscribe(c.package, body, member),
                  1);
        const auto items = Queued();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetType(), CActionItem::kWriteToPeer);
        EXPECT_EQ(items[0]->GetPeer(), nullptr);
        EXPECT_EQ(items[0]->GetPeerId(), "m1");
        EXPECT_EQ(items[0]->GetPeerAddress(), "127.0.0.5");
        EXPECT_EQ(items[0]->GetPeerPort(), 5000);
        EXPECT_EQ(items[0]->GetEventPackage(), c.package);
        const std::string expected =
            "SUBSCRIBE sip:m1@127.0.0.5:5000;transport=UDP SIP/2.0\r\n"
            "Via: SIP/2.0/UDP 127.0.0.1:998;branch=z9hG4bK0\r\n"
            "Max-Forwards: 70\r\n"
            "From: Local <sip:local-1@127.0.0.1:998>;tag=1-2-3-4\r\n"
            "To: Name m1 <sip:m1@127.0.0.5:5000>\r\n"
            "User-Agent: Vantora/3.12.1\r\n"
            "Call-ID: 1\r\n"
            "CSeq: 1 SUBSCRIBE\r\n"
            "Contact: Local <sip:local-1@127.0.0.1:998;transport=UDP>\r\n"
            "Event: " +
            c.package + "\r\nExpires: " + c.expires + "\r\nContent-Type: " + c.contentType +
            "\r\nContent-Disposition: session\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
        EXPECT_EQ(Fixed(items[0]->GetText()), expected);
        CSipMessageParser parser;
        const std::unique_ptr<CSipMessage> parsed = parser.ParseBuffer(items[0]->GetText(), 3);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(std::string(parsed->GetMethodName()), "SUBSCRIBE");
        EXPECT_EQ(std::string(parsed->GetPayload()), body);
    }
    // Nothing goes to a peer that is no member, nor for an empty package.
    const CPeerObject::Handle stranger = CPeerObject::Create(nullptr, "s1", "127.0.0.9", "S");
    EXPECT_EQ(local->Subscribe(kStatusPackage, body, stranger), 0);
    EXPECT_EQ(local->Subscribe("", body, member), 0);
    EXPECT_EQ(local->EndSubscription(kStatusPackage, body, nullptr), 0);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(PeerSubscriptionsTest, EndAllSubscriptionsEndsWhatIsHeldAtLiveMembersOnly) {
    const CPeerObject::Handle gone = Member("m2", "127.0.0.6", 5000);
    gone->SetStatus(PEER_STATUS_DISCONNECTED);
    local->SubscribeAt(kStatusPackage, member);
    local->SubscribeAt(kHeartbeatPackage, member);
    local->SubscribeAt(kStatusPackage, gone);
    EXPECT_EQ(local->EndAllSubscriptions(), 2);
    const auto items = Queued();
    ASSERT_EQ(items.size(), 2u);
    std::string status;
    local->BuildStatusXml(status);
    for (const auto& item : items) {
        EXPECT_EQ(item->GetPeerId(), "m1");
        EXPECT_EQ(Header(item->GetText(), "Expires"), "0");
        EXPECT_EQ(Body(item->GetText()), status);
    }
    EXPECT_EQ(Header(items[0]->GetText(), "Event"), kStatusPackage);
    EXPECT_EQ(Header(items[1]->GetText(), "Event"), kHeartbeatPackage);
}

// The alert and alarm subscription document, byte for byte: the SNMP settings when a trap flag
// is set, one event line per enabled metric (alert and alarm parts only where not 0), the
// rogue flags when one is set.
TEST_F(PeerSubscriptionsTest, TheAlertAndAlarmDocumentWritesWhatThePeerIsAskedFor) {
    CAlarmThresholds& thresholds = member->GetAlarmThresholds();
    thresholds = CAlarmThresholds();
    for (size_t row = 0; row < kAlarmRowCount; ++row)
        thresholds.SetEnabled(static_cast<AlarmRow>(row), false);
    thresholds.SetRogueAlerts(false);
    thresholds.SetRogueAlarms(false);
    thresholds.SetEnabled(AlarmRow::AudioJitter, true);
    thresholds.SetThresholds(AlarmRow::AudioJitter, 30, 0);
    std::string text;
    local->BuildAlertAlarmSubscription(text, member.get());
    const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<!DOCTYPE "
                             "peerfabric SYSTEM \"peerfbrc.dtd\">\r\n<peerxml peerid=\"local-1\">"
                             "\r\n";
    EXPECT_EQ(text, head + "  <events>\r\n    <event type=\"audio.jitter\" alert=\"30.00\"/>\r\n"
                           "  </events>\r\n</peerxml>\r\n");
    thresholds.SetThresholds(AlarmRow::AudioJitter, 0, 50);
    local->BuildAlertAlarmSubscription(text, member.get());
    EXPECT_NE(text.find("    <event type=\"audio.jitter\" alarm=\"50.00\"/>\r\n"),
              std::string::npos)
        << text;

    thresholds.SetThresholds(AlarmRow::AudioJitter, 0, 0);
    thresholds.SetEnabled(AlarmRow::OneWayAudio, true);
    thresholds.SetThresholds(AlarmRow::OneWayAudio, 1.5, 2.25);
    thresholds.SetEnabled(AlarmRow::DuplicateDestination, true);
    thresholds.SetThresholds(AlarmRow::DuplicateDestination, 3, 7);
    thresholds.SetRogueAlarms(true);
    CSNMPSettings& snmp = member->GetSNMPSettings();
    snmp.sendAlarmTraps = 1;
    snmp.community = "probes";
    snmp.destination = "127.0.0.7";
    snmp.port = 1162;
    local->BuildAlertAlarmSubscription(text, member.get());
    EXPECT_EQ(text, head + "  <snmp community=\"probes\" address=\"127.0.0.7\" port=\"1162\">\r\n"
                           "    <alarms />\r\n"
                           "  </snmp>\r\n"
                           "  <events>\r\n"
                           "    <event type=\"audio.jitter\" />\r\n"
                           "    <event type=\"audio.oneway\" alert=\"1.50\" alarm=\"2.25\"/>\r\n"
                           "    <event type=\"media.duplicate.stream\" alert=\"3.00\" "
                           "alarm=\"7.00\"/>\r\n"
                           "  </events>\r\n"
                           "  <othermedia alerts=\"false\" alarms=\"true\" />\r\n"
                           "</peerxml>\r\n");
    // Not about a member (or the sender itself): no document.
    const CPeerObject::Handle stranger = CPeerObject::Create(nullptr, "s1");
    local->BuildAlertAlarmSubscription(text, stranger.get());
    EXPECT_EQ(text, "");
}

TEST_F(PeerSubscriptionsTest, CallSummaryAndWatchDocumentsCarryModeDepthFrequencyAndWatches) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<!DOCTYPE "
                             "peerfabric SYSTEM \"peerfbrc.dtd\">\r\n<peerxml peerid=\"local-1\">"
                             "\r\n";
    std::string text;
    member->SetCallStatusMode(3);
    member->SetCallStatusDepth(2);
    member->SetCallStatusFrequency(60);
    local->BuildCallSummarySubscription(text, member.get());
    EXPECT_EQ(text, head + "    <callstatus mode=\"periodic\" depth=\"detail\" frequency=\"60\" "
                           "/>\r\n</peerxml>\r\n");
    member->SetCallStatusMode(2);
    local->BuildCallSummarySubscription(text, member.get());
    EXPECT_EQ(text, head + "    <callstatus mode=\"summaryex\" depth=\"detail\" />\r\n"
                           "</peerxml>\r\n");
    member->SetCallStatusMode(7);
    member->SetCallStatusDepth(0);
    local->BuildCallSummarySubscription(text, member.get());
    EXPECT_NE(text.find("<callstatus mode=\"\" depth=\"\" />"), std::string::npos);

    member->SetCallStatusMode(1);
    member->GetWatchList().AddTail("alice");
    member->GetWatchList().AddTail("10.0.0.1");
    local->BuildWatchSubscription(text, member.get());
    EXPECT_EQ(text, head + "  <callstatus mode=\"summary\" />\r\n  <watches>\r\n"
                           "    <setwatch value=\"alice\" />\r\n"
                           "    <setwatch value=\"10.0.0.1\" />\r\n"
                           "  </watches>\r\n</peerxml>\r\n");
    Configuration.SetRemoteCallUpdateMode(3);
    Configuration.SetRemoteCallUpdateFrequency(20);
    local->BuildWatchSubscription(text, member.get());
    EXPECT_NE(text.find("  <callstatus mode=\"summary\" frequency=\"20\" />\r\n"),
              std::string::npos)
        << text;
    // A received call report request sets what it names.
    CPeerObject::Handle other = Member("m3", "127.0.0.8", 5000);
    member->SetCallStatusMode(3);
    member->SetCallStatusDepth(2);
    local->BuildCallSummarySubscription(text, member.get());
    EXPECT_TRUE(other->ApplyCallStatusDocument(text));
    EXPECT_EQ(other->GetCallStatusMode(), 3);
    EXPECT_EQ(other->GetCallStatusDepth(), 2);
    EXPECT_EQ(other->GetCallStatusFrequency(), 60);
    EXPECT_FALSE(other->ApplyCallStatusDocument("<peerxml><status /></peerxml>"));
    // The request is taken as the call report walker takes it, what it leaves out as read (no
    // depth: -1, no frequency: 0), and a document with two requests asks for nothing.
    EXPECT_TRUE(other->ApplyCallStatusDocument(
        "<peerxml peerid=\"m1\"><callstatus mode=\"summary\" /></peerxml>"));
    EXPECT_EQ(other->GetCallStatusMode(), 1);
    EXPECT_EQ(other->GetCallStatusFrequency(), 0);
    EXPECT_EQ(other->GetCallStatusDepth(), -1);
    EXPECT_FALSE(other->ApplyCallStatusDocument(
        "<peerxml><callstatus mode=\"periodic\" /><callstatus mode=\"debug\" /></peerxml>"));
    EXPECT_EQ(other->GetCallStatusMode(), 1);
}

// What one probe's alert and alarm document asks, another takes: the thresholds into the
// record given, the trap settings to the subscriber, the subscriber to each metric's package;
// a withdrawal clears the metrics it names.
TEST_F(PeerSubscriptionsTest, AnAppliedAlertAndAlarmDocumentSetsThresholdsTrapsAndPackages) {
    CAlarmThresholds& asked = member->GetAlarmThresholds();
    asked = CAlarmThresholds();
    asked.SetEnabled(AlarmRow::AudioPacketLoss, true);
    asked.SetThresholds(AlarmRow::AudioPacketLoss, 0.5, 1.25);
    asked.SetEnabled(AlarmRow::AudioJitter, false);
    member->GetSNMPSettings() = {1, 0, "probes", "127.0.0.7", 1162};
    std::string text;
    local->BuildAlertAlarmSubscription(text, member.get());

    // The publisher: another local peer, with the sender as its member.
    const CPeerObject::Handle publisher = CPeerObject::Create("Vantora", "pub", "127.0.0.5");
    const CPeerObject::Handle subscriber = CPeerObject::Create(nullptr, "local-1", "127.0.0.1");
    publisher->AddMember(subscriber);
    CAlarmThresholds thresholds;
    thresholds.SetEnabled(AlarmRow::AudioJitter, true);
    std::string refused = "x";
    EXPECT_FALSE(publisher->ApplyEventsDocument(text, subscriber, thresholds, true, &refused));
    EXPECT_EQ(refused, "");
    EXPECT_TRUE(thresholds.IsEnabled(AlarmRow::AudioPacketLoss));
    EXPECT_FALSE(thresholds.IsEnabled(AlarmRow::AudioJitter));
    EXPECT_DOUBLE_EQ(thresholds.GetAlertThreshold(AlarmRow::AudioPacketLoss), 0.5);
    EXPECT_DOUBLE_EQ(thresholds.GetAlarmThreshold(AlarmRow::AudioPacketLoss), 1.25);
    const CSNMPSettings& snmp = subscriber->GetSNMPSettings();
    EXPECT_EQ(snmp.destination, "127.0.0.7");
    EXPECT_EQ(snmp.community, "probes");
    EXPECT_EQ(snmp.port, 1162);
    EXPECT_EQ(snmp.sendAlertTraps, 1);
    EXPECT_EQ(snmp.sendAlarmTraps, 0);
    for (const char* metric : {"audio.jitter", "audio.packetloss", "media.duplicate.stream"})
        EXPECT_EQ(publisher->GetSubscriptionList().IsSubscribed(metric, subscriber), 1) << metric;

    EXPECT_FALSE(publisher->ApplyEventsDocument(text, subscriber, thresholds, false));
    EXPECT_FALSE(thresholds.IsEnabled(AlarmRow::AudioPacketLoss));
    EXPECT_DOUBLE_EQ(thresholds.GetAlarmThreshold(AlarmRow::AudioPacketLoss), 0);
    EXPECT_EQ(publisher->GetSubscriptionList().IsSubscribed("audio.packetloss", subscriber), 0);
    // A document without events, or no document, changes nothing.
    thresholds.SetEnabled(AlarmRow::MOS, true);
    EXPECT_FALSE(publisher->ApplyEventsDocument("<peerxml><snmp address=\"127.0.0.9\"/></peerxml>",
                                                subscriber, thresholds, true));
    EXPECT_FALSE(publisher->ApplyEventsDocument("not a document", subscriber, thresholds, true));
    EXPECT_TRUE(thresholds.IsEnabled(AlarmRow::MOS));
    EXPECT_EQ(snmp.destination, "127.0.0.7");
}

// A trap target from a peer's document must be one host: a broadcast, multicast or reserved
// address, or a name, is refused and the subscriber's trap settings stay as they were.
TEST_F(PeerSubscriptionsTest, ATrapTargetThatIsNoSingleHostIsRefused) {
    struct Case {
        std::string element;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"<snmp community=\"c\" address=\"127.0.0.9\" port=\"2162\"><alarms /></snmp>", true},
        {"<snmp community=\"c\" address=\"255.255.255.255\" port=\"2162\"><alarms /></snmp>",
         false},
        // Without an address the element's default is the broadcast address.
        {"<snmp community=\"c\" port=\"2162\"><alarms /></snmp>", false},
        {"<snmp address=\"127.255.255.255\" />", false},
        {"<snmp address=\"224.0.0.1\" />", false},
        {"<snmp address=\"239.255.255.250\" />", false},
        {"<snmp address=\"240.0.0.1\" />", false},
        {"<snmp address=\"0.0.0.0\" />", false},
        {"<snmp address=\"traps.example\" />", false},
        {"<snmp address=\"127.0.0.1 \" />", false},
        // A marker beside a refused target is not taken either.
        {"<snmp address=\"224.0.0.1\" /><alarms />", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const CPeerObject::Handle subscriber = Member("t", "127.0.0.10", 5000);
        subscriber->GetSNMPSettings() = {0, 0, "public", "127.0.0.3", 162};
        const std::string document = "<peerxml peerid=\"t\">" + c.element +
                                     "<events><event type=\"audio.jitter\" alert=\"1\"/></events>"
                                     "</peerxml>";
        CAlarmThresholds thresholds;
        std::string refused;
        local->ApplyEventsDocument(document, subscriber, thresholds, true, &refused);
        const CSNMPSettings& snmp = subscriber->GetSNMPSettings();
        EXPECT_EQ(refused.empty(), c.taken) << refused;
        if (c.taken) {
            EXPECT_EQ(snmp.destination, "127.0.0.9");
            EXPECT_EQ(snmp.port, 2162);
            EXPECT_EQ(snmp.sendAlarmTraps, 1);
        } else {
            EXPECT_EQ(snmp.destination, "127.0.0.3");
            EXPECT_EQ(snmp.port, 162);
            EXPECT_EQ(snmp.sendAlarmTraps, 0);
        }
        // The thresholds of the document are taken either way.
        EXPECT_TRUE(thresholds.IsEnabled(AlarmRow::AudioJitter));
        local->RemoveMember(subscriber);
    }
}

TEST_F(PeerSubscriptionsTest, PublishingReachesOnlySubscribersOfOfferedPackages) {
    // No subscriber: nothing is queued.
    EXPECT_EQ(local->Publish(kStatusPackage), 0);
    // A package that is not offered, even with an entry in the list.
    local->AddSubscriber("brightwell.peer.unknown", member);
    EXPECT_EQ(local->Publish("brightwell.peer.unknown"), 0);
    EXPECT_TRUE(Queued().empty());

    local->AddSubscriber(kStatusPackage, member);
    local->SetStatus(PEER_STATUS_ACTIVE);
    const auto items = Queued();
    ASSERT_EQ(items.size(), 1u);
    const std::string& text = items[0]->GetText();
    std::string status;
    local->BuildStatusXml(status);
    EXPECT_EQ(Fixed(text), "NOTIFY sip:m1@127.0.0.5:5000;transport=UDP SIP/2.0\r\n"
                           "Via: SIP/2.0/UDP 127.0.0.1:998;branch=z9hG4bK0\r\n"
                           "Max-Forwards: 70\r\n"
                           "From: Local <sip:local-1@127.0.0.1:998>;tag=1-2-3-4\r\n"
                           "To: Name m1 <sip:m1@127.0.0.5:5000>\r\n"
                           "User-Agent: Vantora/3.12.1\r\n"
                           "Call-ID: 1\r\n"
                           "CSeq: 1 NOTIFY\r\n"
                           "Contact: Local <sip:local-1@127.0.0.1:998;transport=UDP>\r\n"
                           "Event: brightwell.peer.status\r\n"
                           "Content-Type: application/peerml/peer/status\r\n"
                           "Content-Disposition: session\r\n"
                           "Content-Length: " +
                               std::to_string(status.size()) + "\r\n\r\n" + status);
    EXPECT_EQ(Header(text, "Event"), kStatusPackage);
    EXPECT_EQ(Header(text, "Content-Type"), "application/peerml/peer/status");
    EXPECT_EQ(Body(text), status);
    EXPECT_NE(status.find("status=\"5\""), std::string::npos) << status;
    EXPECT_EQ(Header(text, "Content-Length"), std::to_string(status.size()));
    EXPECT_EQ(items[0]->GetPeerId(), "m1");
    EXPECT_EQ(items[0]->GetEventPackage(), kStatusPackage);
}

// Status and heartbeat go only where a link is; alerts are queued whatever the link.
TEST_F(PeerSubscriptionsTest, StatusWaitsForALinkAlertsAndAlarmsDoNot) {
    const CPeerObject::Handle tcp = Member("m2", "127.0.0.6", 5000, true);
    local->AddSubscriber(kStatusPackage, tcp);
    local->AddSubscriber(kAlertAlarmPackage, tcp);
    EXPECT_EQ(local->Publish(kStatusPackage), 1);
    EXPECT_TRUE(Queued().empty());

    CAlertAlarm alarm(CAlertAlarm::KIND_ALARM);
    alarm.SetKeyName("Audio Jitter High Alarm");
    alarm.SetSourceAddress("127.0.0.1");
    alarm.SetDestAddress("127.0.0.2");
    PeerNotifyPayload payload;
    payload.event = &alarm;
    EXPECT_EQ(local->Publish(kAlertAlarmPackage, 1, payload), 1);
    auto items = Queued();
    ASSERT_EQ(items.size(), 1u);
    const std::string text = items[0]->GetText();
    EXPECT_NE(text.find(";transport=TCP SIP/2.0\r\n"), std::string::npos);
    EXPECT_EQ(Header(text, "Content-Type"), "application/peerml/peer/event/alarm");
    const std::string body = Body(text);
    const size_t element = body.find("\r\n  <alarm ");
    ASSERT_NE(element, std::string::npos) << body;
    EXPECT_LT(body.find("<peerxml peerid=\"local-1\">"), element);
    EXPECT_NE(body.find("</peerxml>\r\n", element), std::string::npos);
    CPeerFabric reader;
    EXPECT_TRUE(reader.ParseDocument(body)) << body;
    EXPECT_EQ(reader.GetCount(CPeerFabric::ALARM), 1);
    // An alert of the same record kind's other value.
    CAlertAlarm alert(CAlertAlarm::KIND_ALERT);
    payload.event = &alert;
    local->Publish(kAlertAlarmPackage, 0, payload);
    items = Queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Header(items[0]->GetText(), "Content-Type"), "application/peerml/peer/event/alert");

    // Without its record an alarm says nothing: nothing is sent.
    EXPECT_EQ(local->Publish(kAlertAlarmPackage, 1), 1);
    EXPECT_TRUE(Queued().empty());

    tcp->SetConnected(1);
    EXPECT_EQ(local->Publish(kStatusPackage), 1);
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(PeerSubscriptionsTest, CallSummariesGoToModesAtLeastTheSelectorAndNeverEmpty) {
    const CPeerObject::Handle quiet = Member("m2", "127.0.0.6", 5000);
    quiet->SetCallStatusMode(0);
    member->SetCallStatusMode(1);
    local->AddSubscriber(kCallSummaryPackage, quiet);
    local->AddSubscriber(kCallSummaryPackage, member);
    const std::string document = "<peerxml peerid=\"local-1\">\r\n  <callsummary protocol=\"1\">"
                                 "\r\n  </callsummary>\r\n</peerxml>\r\n";
    PeerNotifyPayload payload;
    payload.text = &document;
    EXPECT_EQ(local->Publish(kCallSummaryPackage, 1, payload), 1);
    auto items = Queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetPeerId(), "m1");
    EXPECT_EQ(Header(items[0]->GetText(), "Content-Type"), "application/peerml/peer/call/data");
    EXPECT_EQ(Body(items[0]->GetText()), document);
    const std::string empty;
    payload.text = &empty;
    EXPECT_EQ(local->Publish(kCallSummaryPackage, 1, payload), 1);
    EXPECT_TRUE(Queued().empty());
    // Given no finished document at all, nothing goes either.
    EXPECT_EQ(local->Publish(kCallSummaryPackage, 1), 1);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(PeerSubscriptionsTest, ASubscriberThatIsNoMemberEndsTheWalk) {
    const CPeerObject::Handle stranger = CPeerObject::Create(nullptr, "s1", "127.0.0.9", "S");
    const CPeerObject::Handle third = Member("m3", "127.0.0.8", 5000);
    EXPECT_EQ(local->Notify({member, stranger, third}, kStatusPackage, 0, {}), 0);
    const auto items = Queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetPeerId(), "m1");
    EXPECT_EQ(local->Notify({}, kStatusPackage, 0, {}), 0);
    EXPECT_EQ(local->NotifyPeerById("nobody", kStatusPackage, 0, {}), 0);
    EXPECT_EQ(local->NotifyPeerById("m3", kStatusPackage, 0, {}), 1);
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(PeerSubscriptionsTest, HeartbeatsCarryTheSiteSummaryAndUpdatesTheirOrder) {
    EXPECT_EQ(local->NotifyPeer(member, kHeartbeatPackage, 0, {}), 1);
    auto items = Queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Header(items[0]->GetText(), "Content-Type"), "application/peerml/site/summary");
    CPeerFabric reader;
    ASSERT_TRUE(reader.ParseDocument(Body(items[0]->GetText())));
    EXPECT_EQ(reader.GetCount(CPeerFabric::SITESUMMARY), 1);
    EXPECT_EQ(reader.GetRoot()->GetPeerId(), "local-1");

    local->AddSubscriber(kRemoteUpdatesPackage, member);
    const std::string files = "update.zip";
    PeerNotifyPayload payload;
    payload.files = &files;
    EXPECT_EQ(local->Publish(kRemoteUpdatesPackage, 1, payload), 1);
    items = Queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(Body(items[0]->GetText()).find("  <update verb=\"get\" files=\"update.zip\" />\r\n"),
              std::string::npos)
        << items[0]->GetText();
}

} // namespace
