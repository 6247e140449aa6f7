// A SUBSCRIBE as the document takes it from the window's message: from a member only; the alert
// and alarm thresholds of its body become the analyzer's own and its withdrawal takes them back;
// a call summary subscription sets the member's depth; what is published then is queued for the
// member, and only while someone subscribes are finished calls and raised events handed over.
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "media/AlarmThresholds.h"
#include "media/AlertAlarm.h"
#include "peer/EventPackages.h"
#include "peer/InboundPeerMessage.h"
#include "peer/PeerNotifyThread.h"
#include "peer/PeerObject.h"
#include "peer/PeerTexts.h"
#include "shell/VantoraDoc.h"
#include "sip/SipMessage.h"
#include "sip/SipMessageParser.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::unique_ptr<CActionItem>> Queued() {
    std::vector<std::unique_ptr<CActionItem>> items;
    while (auto item = g_ActionQueue.RemoveHead())
        items.push_back(std::move(item));
    return items;
}

class PeerSubscriptionHandlingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        Configuration.SetPeerConfigFile((dir / "Vantora.prs").string());
        Configuration.SetCommandPort(0);
        std::ofstream(dir / "Vantora.prs") << "[Instance 1]\nPeer Name=west\nPeer ID=probe-west\n"
                                              "Peer Address=127.0.0.3\nPeer Port=998\n"
                                              "Peer Type=5\nPeer Lifespan=0\nPeer Privacy=0\n"
                                              "Peer Mode=0\nReporting Station=\n";
        std::ofstream(dir / "PeerAddresses.lst") << "east:127.0.0.2:5555\n";
        doc.StartPeerFabric();
        ASSERT_NE(doc.GetPeerObject(), nullptr);
        Queued();
        a->SetPort(5555);
        b->SetPort(998);
        a->AddMember(b);
    }
    void TearDown() override {
        doc.StopPeerFabric();
        Queued();
        g_AlarmThresholds = saved;
    }
    // A's request as B's window receives it, from A's command port unless said otherwise.
    CReceivedPeerMessage Received(const std::string& package, const std::string& body,
                                  const std::string& expires,
                                  const std::string& from = "127.0.0.2") {
        CReceivedPeerMessage received;
        received.text = a->BuildSubscribeRequest(package, body, *b, expires).GetText();
        received.remoteAddress = from;
        received.remotePort = 5555;
        CSipMessageParser parser;
        received.message = parser.ParseBuffer(received.text, 3);
        return received;
    }

    testkit::ScopedLogCapture log{LOG_DEBUG};
    testkit::TempDir dir;
    CAlarmThresholds saved = g_AlarmThresholds;
    CVantoraDoc doc;
    CPeerObject::Handle a = CPeerObject::Create("Vantora", "probe-east", "127.0.0.2", "east");
    CPeerObject::Handle b = CPeerObject::Create(nullptr, "probe-west", "127.0.0.3", "west");
};

TEST_F(PeerSubscriptionHandlingTest, ThresholdsComeWithTheSubscriptionAndGoWithItsEnd) {
    g_AlarmThresholds.SetEnabled(AlarmRow::AudioJitter, true);
    g_AlarmThresholds.SetEnabled(AlarmRow::AudioPacketLoss, false);
    CAlarmThresholds& asked = b->GetAlarmThresholds();
    for (size_t row = 0; row < kAlarmRowCount; ++row)
        asked.SetEnabled(static_cast<AlarmRow>(row), false);
    asked.SetEnabled(AlarmRow::AudioPacketLoss, true);
    asked.SetThresholds(AlarmRow::AudioPacketLoss, 0.5, 1.25);
    b->GetSNMPSettings() = {1, 1, "probes", "127.0.0.1", 1162};
    std::string events;
    a->BuildAlertAlarmSubscription(events, b.get());

    // From an address that is no member's: nothing is taken.
    doc.OnPeerMessageReceived(Received(kAlertAlarmPackage, events, "3600", "127.0.0.9"));
    doc.OnPeerMessageReceived(Received(kAlertAlarmPackage, events, "3600", "127.0.0.9"));
    EXPECT_FALSE(g_AlarmThresholds.IsEnabled(AlarmRow::AudioPacketLoss));
    EXPECT_FALSE(ArePeerEventsWanted());
    EXPECT_EQ(log.Count("is refused: the sender is no member of this probe."), 1);

    doc.OnPeerMessageReceived(Received(kAlertAlarmPackage, events, "3600"));
    EXPECT_TRUE(g_AlarmThresholds.IsEnabled(AlarmRow::AudioPacketLoss));
    EXPECT_FALSE(g_AlarmThresholds.IsEnabled(AlarmRow::AudioJitter));
    EXPECT_DOUBLE_EQ(g_AlarmThresholds.GetAlertThreshold(AlarmRow::AudioPacketLoss), 0.5);
    EXPECT_DOUBLE_EQ(g_AlarmThresholds.GetAlarmThreshold(AlarmRow::AudioPacketLoss), 1.25);
    EXPECT_TRUE(ArePeerEventsWanted());
    const CPeerObject::Handle member = doc.GetPeerObject()->GetMembers().front();
    EXPECT_EQ(member->GetSNMPSettings().destination, "127.0.0.1");
    EXPECT_EQ(member->GetSNMPSettings().sendAlertTraps, 1);
    EXPECT_EQ(member->GetSNMPSettings().sendAlarmTraps, 1);

    // An alarm raised now goes to the subscriber, over its link, by its id.
    PeerPublication publication;
    publication.package = kAlertAlarmPackage;
    publication.selector = 1;
    publication.event = std::make_shared<CAlertAlarm>(CAlertAlarm::KIND_ALARM);
    doc.OnPeerPublication(publication);
    const auto items = Queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetPeerAddress(), "127.0.0.2");
    EXPECT_EQ(items[0]->GetPeerPort(), 5555);
    EXPECT_EQ(items[0]->GetPeer(), nullptr);
    EXPECT_NE(items[0]->GetText().find("Content-Type: application/peerml/peer/event/alarm\r\n"),
              std::string::npos);

    doc.OnPeerMessageReceived(Received(kAlertAlarmPackage, events, "0"));
    EXPECT_FALSE(g_AlarmThresholds.IsEnabled(AlarmRow::AudioPacketLoss));
    EXPECT_DOUBLE_EQ(g_AlarmThresholds.GetAlarmThreshold(AlarmRow::AudioPacketLoss), 0);
    EXPECT_FALSE(ArePeerEventsWanted());
    doc.OnPeerPublication(publication);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(log.Count("Peer fabric: east (east) ended its subscription to "
                        "brightwell.peer.alert.alarm."),
              1);
}

TEST_F(PeerSubscriptionHandlingTest, CallSummariesAreWantedWhileSubscribedAtTheDepthAsked) {
    b->SetCallStatusMode(1);
    b->SetCallStatusDepth(2);
    std::string calls;
    a->BuildCallSummarySubscription(calls, b.get());
    EXPECT_FALSE(ArePeerCallSummariesWanted());
    doc.OnPeerMessageReceived(Received(kCallSummaryPackage, calls, "3600"));
    EXPECT_TRUE(ArePeerCallSummariesWanted());
    const CPeerObject::Handle member = doc.GetPeerObject()->GetMembers().front();
    EXPECT_EQ(member->GetCallStatusDepth(), 2);
    PeerPublication publication;
    publication.package = kCallSummaryPackage;
    publication.selector = 1;
    publication.text = "<peerxml peerid=\"probe-west\">\r\n</peerxml>\r\n";
    doc.OnPeerPublication(publication);
    const auto items = Queued();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0]->GetText().find("\r\n\r\n" + publication.text), std::string::npos);

    // A package not offered is refused; the one held stays.
    doc.OnPeerMessageReceived(Received("brightwell.peer.weather", calls, "3600"));
    EXPECT_EQ(log.Count("a package this probe does not offer; the subscription is refused."), 1);
    EXPECT_TRUE(ArePeerCallSummariesWanted());
    doc.OnPeerMessageReceived(Received(kCallSummaryPackage, calls, "0"));
    EXPECT_FALSE(ArePeerCallSummariesWanted());
    doc.OnPeerPublication(publication);
    EXPECT_TRUE(Queued().empty());
    // Idle, the local peer is Online.
    doc.CheckPeerNotifications();
    EXPECT_EQ(doc.GetPeerObject()->GetStatus(), PEER_STATUS_ONLINE);
}

// Each heartbeat check sends a heartbeat subscriber its site summary; one that was not heard of
// since the check before has a dead link.
TEST_F(PeerSubscriptionHandlingTest, TheHeartbeatCheckSendsSiteSummariesAndFindsDeadLinks) {
    Configuration.SetPeerKeepAliveTimer(1);
    std::string status;
    a->BuildStatusXml(status);
    doc.OnPeerMessageReceived(Received(kHeartbeatPackage, status, "60"));
    const CPeerObject::Handle member = doc.GetPeerObject()->GetMembers().front();
    member->SetConnected(1);
    // The first tick only sets the period going.
    doc.CheckPeerNotifications();
    Queued();
    const auto nextCheck = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        doc.CheckPeerNotifications();
        return Queued();
    };
    auto items = nextCheck();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0]->GetText().find("Event: brightwell.peer.heartbeat\r\n"), std::string::npos);
    EXPECT_NE(items[0]->GetText().find("Content-Type: application/peerml/site/summary\r\n"),
              std::string::npos);
    EXPECT_NE(items[0]->GetText().find("<sitesummary "), std::string::npos) << items[0]->GetText();
    EXPECT_EQ(member->IsHeartbeatAlive(), 0);
    // Not heard of since: its link is taken for dead, and with no link nothing more goes.
    items = nextCheck();
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(log.Count("NetworkKeepAliveTimerEvent: The heartbeat service has detected a dead "
                        "link to east."),
              1);
    EXPECT_EQ(member->GetStatus(), PEER_STATUS_DISCONNECTED);
    EXPECT_EQ(member->IsConnected(), 0);
    // Its renewal says it is alive again, with the status its document reports, and the next
    // check reaches it.
    a->SetStatus(PEER_STATUS_ACTIVE);
    a->BuildStatusXml(status);
    doc.OnPeerMessageReceived(Received(kHeartbeatPackage, status, "60"));
    EXPECT_EQ(member->IsHeartbeatAlive(), 1);
    EXPECT_EQ(member->IsConnected(), 1);
    EXPECT_EQ(member->GetStatus(), PEER_STATUS_ACTIVE);
    EXPECT_EQ(log.Count("renewed its subscription to brightwell.peer.heartbeat"), 1);
    EXPECT_EQ(log.Count("Peer fabric: probe-east (east) is heard of again, Active."), 1);
    EXPECT_EQ(nextCheck().size(), 1u);
}

} // namespace
