// The walkers that apply received peer documents: real documents read by the real reader,
// applied to real peer objects, the process-wide watch map and a threshold record.
#include "capture/WatchLists.h"
#include "media/AlarmThresholds.h"
#include "peer/PeerObject.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::string Key(const CPeerObject& peer, const char* key) {
    std::string value;
    peer.GetDictionary().Lookup(key, value);
    return value;
}

std::string Document(const std::string& body, const std::string& peerId = "probe-a") {
    std::string document;
    BuildPeerXmlDocument(peerId, body, document);
    return document;
}

class PeerFabricWalkersTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        std::lock_guard<std::mutex> lock(WatchListsMutex());
        g_Watches.clear();
    }
    // The watch map as text → owner's id ("" for the operator's own).
    static std::map<std::string, std::string> Watches() {
        std::lock_guard<std::mutex> lock(WatchListsMutex());
        std::map<std::string, std::string> texts;
        for (const auto& [key, owner] : g_Watches)
            texts[key] = owner ? static_cast<CPeerObject*>(owner.get())->GetId() : "";
        return texts;
    }
    bool Parse(const std::string& body) { return reader.ParseDocument(Document(body)); }

    CPeerFabric reader;
    CPeerObject::Handle peer = CPeerObject::Create(nullptr, "probe-a", "127.0.0.2", "A");
    CPeerObject::Handle other = CPeerObject::Create(nullptr, "probe-c", "127.0.0.4", "C");
};

// The reader gives an absent text as empty, which is not applied, and an absent number as 0,
// which is.
TEST_F(PeerFabricWalkersTest, StatusIsAppliedThroughTheSetters) {
    ASSERT_TRUE(Parse("<status name=\"East\" port=\"5099\" status=\"1\" calls=\"3\" />\r\n"));
    EXPECT_TRUE(reader.ApplyStatus(*peer));
    EXPECT_EQ(peer->GetDisplayName(), "East");
    EXPECT_EQ(peer->GetAddress(), "127.0.0.2"); // not in the document: kept
    EXPECT_EQ(peer->GetPort(), 5099);
    EXPECT_EQ(peer->GetStatus(), 1);
    EXPECT_EQ(peer->GetCalls(), 3);
    EXPECT_EQ(peer->GetMaxCalls(), 0);
    EXPECT_EQ(Key(*peer, "LOCAL-DISPLAY-NAME"), "East");
    EXPECT_EQ(Key(*peer, "LOCAL-PORT"), "5099");

    // Nothing set changes nothing.
    CPeerObject::Handle fresh = CPeerObject::Create(nullptr, "x", "127.0.0.9", "X");
    CStatusElement empty;
    EXPECT_FALSE(empty.ApplyTo(*fresh));
    EXPECT_EQ(fresh->GetDisplayName(), "X");
}

TEST_F(PeerFabricWalkersTest, StatusDocumentsThatSayNothingClearApplyNothing) {
    struct Case {
        const char* what;
        std::string document;
        std::string idAfter;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"two status elements", Document("<status name=\"a\" />\r\n<status name=\"b\" />\r\n"),
         "probe-a", false},
        {"no status", Document("<callstatus mode=\"summary\" />\r\n"), "probe-a", false},
        // A root without a peer id empties the peer's id before the fields are applied.
        {"no peer id", "<peerxml>\r\n<status name=\"Z\" />\r\n</peerxml>\r\n", "", true},
    };
    for (const Case& c : cases) {
        CPeerObject::Handle target = CPeerObject::Create(nullptr, "probe-a", "127.0.0.2", "A");
        CPeerFabric parsed;
        ASSERT_TRUE(parsed.ParseDocument(c.document)) << c.what;
        EXPECT_EQ(parsed.ApplyStatus(*target), c.applied) << c.what;
        EXPECT_EQ(target->GetId(), c.idAfter) << c.what;
        EXPECT_EQ(Key(*target, "LOCAL-ID"), c.idAfter) << c.what;
    }
}

TEST_F(PeerFabricWalkersTest, ACallReportRequestSetsModeFrequencyAndDepthWhateverTheirValues) {
    ASSERT_TRUE(Parse("<callstatus mode=\"periodic\" frequency=\"30\" depth=\"detail\" />\r\n"));
    EXPECT_TRUE(reader.ApplyCallStatus(*peer));
    EXPECT_EQ(peer->GetCallStatusMode(), CCallStatusElement::MODE_PERIODIC);
    EXPECT_EQ(peer->GetCallStatusFrequency(), 30);
    EXPECT_EQ(peer->GetCallStatusDepth(), CCallStatusElement::DEPTH_DETAIL);
    // No mode: -1, and still applied.
    ASSERT_TRUE(Parse("<callstatus frequency=\"5\" />\r\n"));
    EXPECT_TRUE(reader.ApplyCallStatus(*peer));
    EXPECT_EQ(peer->GetCallStatusMode(), -1);
    EXPECT_EQ(peer->GetCallStatusDepth(), -1);
    ASSERT_TRUE(Parse("<status name=\"a\" />\r\n"));
    EXPECT_FALSE(reader.ApplyCallStatus(*peer));
}

// A peer's watches replace that peer's own entries and no other: the operator's watches and
// another peer's stay, and a value one of them holds keeps its owner.
TEST_F(PeerFabricWalkersTest, APeersWatchesReplaceOnlyItsOwnEntries) {
    ReplaceLocalWatches({"1001", "alice"});
    ReplacePeerWatches(other, {"2002"});
    const std::string subscription = "<callstatus mode=\"summary\" depth=\"summary\" />\r\n"
                                     "<watches>\r\n"
                                     "<setwatch value=\"3003\" />\r\n"
                                     "<setwatch value=\"bob\" />\r\n"
                                     "<setwatch value=\"alice\" />\r\n"
                                     "<setwatch value=\"2002\" />\r\n"
                                     "</watches>\r\n";
    ASSERT_TRUE(Parse(subscription));
    EXPECT_TRUE(reader.ApplyWatches(*peer, true));
    const std::map<std::string, std::string> installed = {
        {"1001", ""}, {"alice", ""}, {"2002", "probe-c"}, {"3003", "probe-a"}, {"bob", "probe-a"}};
    EXPECT_EQ(Watches(), installed);
    EXPECT_EQ(peer->GetCallStatusMode(), CCallStatusElement::MODE_SUMMARY);
    EXPECT_TRUE(peer->GetWatchList().IsEmpty());

    // The next subscription replaces the peer's set.
    ASSERT_TRUE(Parse("<callstatus mode=\"summary\" />\r\n<watches>\r\n"
                      "<setwatch value=\"4004\" />\r\n</watches>\r\n"));
    EXPECT_TRUE(reader.ApplyWatches(*peer, true));
    EXPECT_EQ(PeerWatches(peer), std::vector<std::string>{"4004"});

    // The withdrawal removes the peer's entries only.
    ASSERT_TRUE(Parse(subscription));
    EXPECT_TRUE(reader.ApplyWatches(*peer, false));
    const std::map<std::string, std::string> withdrawn = {
        {"1001", ""}, {"alice", ""}, {"2002", "probe-c"}};
    EXPECT_EQ(Watches(), withdrawn);
}

TEST_F(PeerFabricWalkersTest, WatchDocumentsOfOtherShapes) {
    struct Case {
        const char* what;
        std::string body;
        bool result;
        std::vector<std::string> peerWatches;
    };
    const std::vector<Case> cases = {
        // The walk stops at the first child of `watches` that is no `setwatch`.
        {"a status between two watches",
         "<callstatus mode=\"summary\" />\r\n<watches>\r\n<setwatch value=\"one\" />\r\n"
         "<status name=\"x\" />\r\n<setwatch value=\"two\" />\r\n</watches>\r\n",
         true,
         {"one"}},
        // An unknown element is not in the tree and does not stop it.
        {"an unknown element between two watches",
         "<callstatus mode=\"summary\" />\r\n<watches>\r\n<setwatch value=\"one\" />\r\n"
         "<bogus />\r\n<setwatch value=\"two\" />\r\n</watches>\r\n",
         true,
         {"one", "two"}},
        // No `setwatch`: the peer's earlier watches go, and it is no subscription.
        {"no setwatch",
         "<callstatus mode=\"summary\" />\r\n<watches>\r\n</watches>\r\n",
         false,
         {}},
    };
    for (const Case& c : cases) {
        ReplacePeerWatches(peer, {"earlier"});
        ReplaceLocalWatches({"mine"});
        ASSERT_TRUE(Parse(c.body)) << c.what;
        EXPECT_EQ(reader.ApplyWatches(*peer, true), c.result) << c.what;
        EXPECT_EQ(PeerWatches(peer), c.peerWatches) << c.what;
        EXPECT_EQ(LocalWatches(), std::vector<std::string>{"mine"}) << c.what;
    }
    // Without a `callstatus` nothing is touched.
    ReplacePeerWatches(peer, {"earlier"});
    ASSERT_TRUE(Parse("<watches>\r\n<setwatch value=\"x\" />\r\n</watches>\r\n"));
    EXPECT_FALSE(reader.ApplyWatches(*peer, true));
    EXPECT_EQ(PeerWatches(peer), std::vector<std::string>{"earlier"});
}

TEST_F(PeerFabricWalkersTest, AnEventsSubscriptionSetsItsRowsAndListsTheSubscriber) {
    CPeerObject::Handle publisher = CPeerObject::Create(nullptr, "probe-b", "127.0.0.3", "B");
    CAlarmThresholds thresholds;
    thresholds.SetEnabled(AlarmRow::VideoJitter, true);
    thresholds.SetThresholds(AlarmRow::VideoJitter, 7, 8);
    ASSERT_TRUE(Parse("<events>\r\n"
                      "<event type=\"audio.jitter\" alert=\"20\" alarm=\"40\" />\r\n"
                      "<event type=\"media.duplicate.stream\" alert=\"99.9\" alarm=\"150.7\" />\r\n"
                      "<event type=\"application.failure\" alert=\"1\" alarm=\"2\" />\r\n"
                      "</events>\r\n"
                      "<othermedia alerts=\"true\" alarms=\"false\" />\r\n"));
    EXPECT_FALSE(reader.ApplyEvents(*publisher, *peer, thresholds));
    EXPECT_TRUE(thresholds.IsEnabled(AlarmRow::AudioJitter));
    EXPECT_DOUBLE_EQ(thresholds.GetAlertThreshold(AlarmRow::AudioJitter), 20.0);
    EXPECT_DOUBLE_EQ(thresholds.GetAlarmThreshold(AlarmRow::AudioJitter), 40.0);
    EXPECT_TRUE(thresholds.IsEnabled(AlarmRow::DuplicateDestination));
    EXPECT_EQ(thresholds.GetDuplicateAlertThreshold(), 99);
    EXPECT_EQ(thresholds.GetDuplicateAlarmThreshold(), 150);
    // Every other row is off; its values stay.
    EXPECT_FALSE(thresholds.IsEnabled(AlarmRow::VideoJitter));
    EXPECT_DOUBLE_EQ(thresholds.GetAlertThreshold(AlarmRow::VideoJitter), 7.0);
    EXPECT_TRUE(thresholds.GetRogueAlerts());
    EXPECT_FALSE(thresholds.GetRogueAlarms());
    const CSubscriptionList& list = publisher->GetSubscriptionList();
    for (const char* metric :
         {"audio.jitter", "audio.interval", "audio.packetloss", "audio.burstloss", "audio.lrfactor",
          "audio.lmos", "audio.oneway", "video.jitter", "video.interval", "video.packetloss",
          "video.burstloss", "video.oneway", "media.duplicate.stream", "application.failure"}) {
        ASSERT_EQ(list.GetSubscribers(metric).size(), 1u) << metric;
        EXPECT_EQ(list.GetSubscribers(metric)[0], peer) << metric;
    }

    // The withdrawal of one metric clears its row and ends that subscription only.
    thresholds.SetEnabled(AlarmRow::VideoJitter, true);
    ASSERT_TRUE(Parse("<events>\r\n<event type=\"video.jitter\" />\r\n</events>\r\n"));
    EXPECT_FALSE(reader.RemoveEvents(*publisher, *peer, thresholds));
    EXPECT_FALSE(thresholds.IsEnabled(AlarmRow::VideoJitter));
    EXPECT_DOUBLE_EQ(thresholds.GetAlertThreshold(AlarmRow::VideoJitter), 0.0);
    EXPECT_TRUE(thresholds.IsEnabled(AlarmRow::AudioJitter));
    EXPECT_TRUE(list.GetSubscribers("video.jitter").empty());
    EXPECT_EQ(list.GetSubscribers("audio.jitter").size(), 1u);
}

// A trap target is taken only when it names one host: what would reach a whole network or a
// group is refused and the subscriber's trap settings stay as they were.
TEST_F(PeerFabricWalkersTest, TrapTargetsThatWouldBroadcastAreRefused) {
    struct Case {
        std::string address;
        bool taken;
    };
    std::vector<Case> cases = {
        {"127.0.0.5", true},      {"255.255.255.255", false},
        {"224.0.0.1", false},     {"239.1.2.3", false},
        {"0.0.0.0", false},       {"240.0.0.1", false},
        {"traps.example", false}, {"", false},
    };
    // This host's own directed broadcasts, from its interfaces' addresses and masks.
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            entry->ifa_netmask == nullptr)
            continue;
        const uint32_t host =
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        const uint32_t mask =
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
        if (mask >= 0xFFFFFFFEu)
            continue;
        in_addr broadcast{htonl(host | ~mask)};
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &broadcast, text, sizeof text);
        cases.push_back({text, false});
    }
    freeifaddrs(list);
    CPeerObject::Handle publisher = CPeerObject::Create(nullptr, "probe-b", "127.0.0.3", "B");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        CPeerObject::Handle subscriber = CPeerObject::Create(nullptr, "s", "127.0.0.2", "S");
        CAlarmThresholds thresholds;
        const std::string target =
            c.address.empty() ? std::string() : "address=\"" + c.address + "\" ";
        // A marker beside the element counts with it: not taken when the target is refused.
        ASSERT_TRUE(Parse("<events>\r\n</events>\r\n<snmp community=\"ops\" " + target +
                          "port=\"1162\">\r\n<alarms />\r\n</snmp>\r\n<alerts />\r\n"));
        std::string refused = "x";
        reader.ApplyEvents(*publisher, *subscriber, thresholds, &refused);
        EXPECT_EQ(refused.empty(), c.taken) << refused;
        const CSNMPSettings& settings = subscriber->GetSNMPSettings();
        if (c.taken) {
            EXPECT_EQ(settings.destination, c.address);
            EXPECT_EQ(settings.community, "ops");
            EXPECT_EQ(settings.port, 1162);
            EXPECT_EQ(settings.sendAlarmTraps, 1);
            EXPECT_EQ(settings.sendAlertTraps, 1);
        } else {
            EXPECT_EQ(settings.destination, "");
            EXPECT_EQ(settings.community, "public");
            EXPECT_EQ(settings.sendAlarmTraps, 0);
            EXPECT_EQ(settings.sendAlertTraps, 0);
        }
    }
}

TEST_F(PeerFabricWalkersTest, TheWatchApplierParsesAndWalks) {
    EXPECT_FALSE(peer->ApplyWatchesDocument("<peerxml><callstatus", true));
    EXPECT_FALSE(peer->ApplyWatchesDocument(Document("<status name=\"x\" />\r\n"), true));
    EXPECT_FALSE(peer->ApplyWatchesDocument(
        Document("<callstatus mode=\"summary\" />\r\n<watches>\r\n<setwatch value=\"v\" />\r\n"
                 "</watches>\r\n"),
        true));
    EXPECT_EQ(PeerWatches(peer), std::vector<std::string>{"v"});
}

} // namespace
