// The peer view's rows over the local peer's members, its columns and the rule of its buttons.
#include "peer/PeerViewModel.h"

#include "peer/EventPackages.h"
#include "peer/PeerInstall.h"
#include "peer/PeerTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Buttons = CPeerViewModel::Buttons;

CPeerObject::Handle MakePeer(const std::string& id, int type, int status, bool tcp = false) {
    auto peer = CPeerObject::Create(nullptr, id.c_str(), ("10.9.0." + id.substr(1)).c_str(),
                                    ("peer " + id).c_str());
    peer->SetType(type);
    peer->SetStatus(status);
    peer->SetTCPLink(tcp ? 1 : 0);
    return peer;
}

std::vector<std::string> RowIds(const CPeerViewModel& model) {
    std::vector<std::string> ids;
    for (size_t row = 0; row < model.GetRowCount(); ++row)
        ids.push_back(model.GetRowPeer(row) ? model.GetRowPeer(row)->GetId() : "-");
    return ids;
}

TEST(PeerViewModelTest, ColumnsAndRowTextsAreThoseOfThePeer) {
    const std::vector<std::string> headings{"Name",       "App Type", "Status",     "Mode",
                                            "IP Address", "ID",       "Max. Calls", "Curr. Calls"};
    const std::vector<int> widths{150, 60, 80, 120, 100, 150, 65, 65};
    for (int column = 0; column < CPeerViewModel::kColumnCount; ++column) {
        EXPECT_EQ(CPeerViewModel::kColumns[column].heading, headings[column]);
        EXPECT_EQ(CPeerViewModel::kColumns[column].width, widths[column]);
        EXPECT_EQ(CPeerViewModel::kColumns[column].rightAligned, column >= 6);
    }
    auto peer = CPeerObject::Create(nullptr, "vantora-1", "10.9.0.7", "Lab Probe");
    peer->SetType(PEER_TYPE_VANTORA);
    peer->SetStatus(PEER_STATUS_ONLINE);
    peer->SetMode(PEER_MODE_ANALYZE_NETWORK);
    peer->SetMaxCalls(12500);
    peer->SetCalls(1234);
    peer->SetTCPLink(1);
    peer->SetContactAddress("10.9.0.8");
    const std::array<std::string, 8> expected{"Lab Probe", "Vantora",   "Online", "Analyze Network",
                                              "10.9.0.8",  "vantora-1", "12,500", "1,234"};
    EXPECT_EQ(CPeerViewModel::RowTexts(*peer), expected);
}

TEST(PeerViewModelTest, ButtonRuleTable) {
    struct Selected {
        int status;
        int type;
        bool tcp;
    };
    struct ButtonCase {
        const char* name;
        std::vector<Selected> selected;
        Buttons before;
        Buttons after;
    };
    Buttons allOn;
    allOn.removeWanPeers = allOn.networkTests = allOn.configure = allOn.stopAll = allOn.startAll =
        allOn.publications = allOn.stop = allOn.start = allOn.subscriptions = allOn.sendMessage =
            true;
    auto with = [](Buttons b, auto change) {
        change(b);
        return b;
    };
    const ButtonCase cases[] = {
        {"nothing selected turns the selection's buttons off",
         {},
         allOn,
         with(Buttons{}, [](Buttons& b) { b.stopAll = b.startAll = b.publications = true; })},
        {"an online peer can be configured and started",
         {{PEER_STATUS_ONLINE, PEER_TYPE_PARDEX, false}},
         Buttons{},
         with(Buttons{},
              [](Buttons& b) { b.configure = b.start = b.sendMessage = b.subscriptions = true; })},
        {"a remote peer can be stopped",
         {{PEER_STATUS_REMOTE, PEER_TYPE_PARDEX, true}},
         Buttons{},
         with(Buttons{},
              [](Buttons& b) {
                  b.stop = b.removeWanPeers = b.sendMessage = b.subscriptions = true;
              })},
        {"online after remote: the online one decides",
         {{PEER_STATUS_REMOTE, PEER_TYPE_PARDEX, false},
          {PEER_STATUS_ONLINE, PEER_TYPE_PARDEX, false}},
         Buttons{},
         with(Buttons{},
              [](Buttons& b) { b.configure = b.start = b.sendMessage = b.subscriptions = true; })},
        {"an aggregator handled last turns all three off",
         {{PEER_STATUS_ONLINE, PEER_TYPE_PARDEX, false},
          {PEER_STATUS_ONLINE, PEER_TYPE_AGGREGATOR, false}},
         Buttons{},
         with(Buttons{}, [](Buttons& b) { b.sendMessage = b.subscriptions = true; })},
        {"a probe turns them off too",
         {{PEER_STATUS_REMOTE, PEER_TYPE_PROBE, false}},
         Buttons{},
         with(Buttons{}, [](Buttons& b) { b.sendMessage = b.subscriptions = true; })},
        {"another status leaves the three as they were",
         {{PEER_STATUS_DISCONNECTED, PEER_TYPE_VANTORA, false}},
         with(Buttons{}, [](Buttons& b) { b.configure = b.stop = b.networkTests = true; }),
         with(Buttons{},
              [](Buttons& b) { b.configure = b.stop = b.sendMessage = b.subscriptions = true; })},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPeerObject::Handle> peers;
        std::vector<const CPeerObject*> selected;
        int n = 0;
        for (const Selected& s : c.selected) {
            peers.push_back(MakePeer("m" + std::to_string(++n), s.type, s.status, s.tcp));
            selected.push_back(peers.back().get());
        }
        // Without a local peer the last three stay as they were.
        Buttons buttons = c.before;
        CPeerViewModel::UpdateButtons(selected, nullptr, 0, buttons);
        Buttons expected = c.after;
        expected.stopAll = c.before.stopAll;
        expected.startAll = c.before.startAll;
        expected.publications = c.before.publications;
        EXPECT_EQ(buttons, expected);
    }
}

TEST(PeerViewModelTest, LocalPeerDecidesPublicationsStartAllAndStopAll) {
    InstallPeerFabric();
    auto local = CPeerObject::Create(nullptr, "local");
    auto member = MakePeer("m1", PEER_TYPE_VANTORA, PEER_STATUS_ONLINE);
    Buttons buttons;
    CPeerViewModel::UpdateButtons({}, local.get(), 0, buttons);
    EXPECT_FALSE(buttons.publications);
    EXPECT_FALSE(buttons.startAll);
    EXPECT_FALSE(buttons.stopAll);

    local->AddMember(member);
    local->GetSubscriptionList().Add(kStatusPackage, member);
    local->AddRemotePeer(member);
    CPeerViewModel::UpdateButtons({}, local.get(), 1, buttons);
    EXPECT_TRUE(buttons.publications);
    EXPECT_TRUE(buttons.startAll);
    EXPECT_TRUE(buttons.stopAll);
}

TEST(PeerViewModelTest, RowsFollowTheMembersAndTheFilter) {
    auto local = CPeerObject::Create(nullptr, "local");
    local->SetType(PEER_TYPE_VANTORA);
    auto m1 = MakePeer("m1", PEER_TYPE_VANTORA, PEER_STATUS_ONLINE);
    auto m2 = MakePeer("m2", PEER_TYPE_PARDEX, PEER_STATUS_DISCONNECTED);
    auto m3 = MakePeer("m3", PEER_TYPE_VANTORA, PEER_STATUS_REMOTE);
    local->AddMember(m1);
    local->AddMember(m2);

    CPeerViewModel model(local);
    model.RebuildList();
    EXPECT_EQ(RowIds(model), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_TRUE(model.GetButtons().startAll);

    // A member that came, one that went: the rows follow, the others keep their place.
    local->AddMember(m3);
    model.Synchronize();
    EXPECT_EQ(RowIds(model), (std::vector<std::string>{"m1", "m2", "m3"}));
    local->RemoveMember(m1);
    model.Synchronize();
    EXPECT_EQ(RowIds(model), (std::vector<std::string>{"m2", "m3"}));

    // Live peers leave out the disconnected one.
    EXPECT_EQ(model.GetPeers({0, 1}, false).size(), 2u);
    ASSERT_EQ(model.GetPeers({1, 0}, true).size(), 1u);
    EXPECT_EQ(model.GetPeers({0, 1}, true).front()->GetId(), "m3");

    // Like types only, then a removed row is no longer reached by Start All.
    model.GetFilter().SetFlags(CPeerFilter::kLikeTypesOnly);
    model.RebuildList();
    EXPECT_EQ(RowIds(model), (std::vector<std::string>{"m3"}));
    EXPECT_FALSE(model.AddPeer(m2));
    EXPECT_EQ(model.GetShownMembers().size(), 1u);
    EXPECT_TRUE(model.RemovePeer(m3));
    EXPECT_TRUE(model.GetShownMembers().empty());
    EXPECT_FALSE(model.RemovePeer(nullptr));

    // A view without a local peer shows nothing.
    CPeerViewModel empty;
    empty.RebuildList();
    EXPECT_EQ(empty.GetRowCount(), 0u);
    EXPECT_EQ(empty.GetButtons(), Buttons{});
}

TEST(PeerViewModelTest, AddWanPeerAndConfigureRefusals) {
    auto local = CPeerObject::Create(nullptr, "local", "10.9.0.1");
    auto member = MakePeer("m5", PEER_TYPE_PARDEX, PEER_STATUS_ONLINE);
    local->AddMember(member);
    CPeerViewModel model(local);
    EXPECT_EQ(model.CheckNewWanPeer("10.9.0.1"), "Add Peer Address : 10.9.0.1 Is Your IP Address");
    EXPECT_EQ(model.CheckNewWanPeer("10.9.0.5"),
              "Add Peer Address : 10.9.0.5 Is Still In Your Peer List");
    EXPECT_EQ(model.CheckNewWanPeer("10.9.0.6"), "");
    EXPECT_EQ(CPeerViewModel::WanPeerLine("lab", "10.9.0.6", 5060), "lab:10.9.0.6:5060");

    const std::vector<CPeerObject::Handle> mixed{MakePeer("m1", PEER_TYPE_PARDEX, 1),
                                                 MakePeer("m2", PEER_TYPE_PARDEX, 1),
                                                 MakePeer("m3", PEER_TYPE_VANTORA, 1)};
    EXPECT_EQ(CPeerViewModel::CheckConfigureSelection(mixed),
              "You may only configure peers of the same application type in groups.\n"
              "Please select only peers of a like type or individuals.");
    EXPECT_EQ(CPeerViewModel::CheckConfigureSelection({mixed[0], mixed[1]}), "");
}

TEST(PeerViewModelTest, SubscriptionDocumentsAndTheSubscriptionsHeld) {
    InstallPeerFabric();
    auto local = CPeerObject::Create(nullptr, "local", "10.9.0.1", "Here");
    auto east = MakePeer("m2", PEER_TYPE_VANTORA, PEER_STATUS_ONLINE);
    auto west = MakePeer("m3", PEER_TYPE_VANTORA, PEER_STATUS_ONLINE);
    local->AddMember(east);
    local->AddMember(west);
    east->SetCallStatusMode(3);
    east->SetCallStatusFrequency(45);
    east->GetWatchList().AddTail("2002");
    // Each package's body is the local peer's own document for it.
    struct DocumentCase {
        const char* package;
        std::string expected;
    };
    std::string status, calls, watches, alerts;
    local->BuildStatusXml(status);
    local->BuildCallSummarySubscription(calls, east.get());
    local->BuildWatchSubscription(watches, east.get());
    local->BuildAlertAlarmSubscription(alerts, east.get());
    const DocumentCase cases[] = {
        {kStatusPackage, status},        {kHeartbeatPackage, status},
        {kCallSummaryPackage, calls},    {kErrorSummaryPackage, calls},
        {kWatchSummaryPackage, watches}, {kAlertAlarmPackage, alerts},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.package);
        EXPECT_EQ(CPeerViewModel::SubscriptionDocument(*local, east, c.package), c.expected);
    }
    EXPECT_NE(calls.find("45"), std::string::npos) << calls;
    EXPECT_NE(watches.find("2002"), std::string::npos) << watches;

    // What the local peer holds at either peer, each package once.
    EXPECT_TRUE(CPeerViewModel::CurrentSubscriptions(*local, {east, west}).empty());
    local->SubscribeAt(kStatusPackage, east);
    local->SubscribeAt(kStatusPackage, west);
    local->SubscribeAt(kWatchSummaryPackage, west);
    EXPECT_EQ(CPeerViewModel::CurrentSubscriptions(*local, {east, west}),
              (std::vector<std::string>{kStatusPackage, kWatchSummaryPackage}));
    EXPECT_EQ(CPeerViewModel::CurrentSubscriptions(*local, {east}),
              (std::vector<std::string>{kStatusPackage}));
}

} // namespace
