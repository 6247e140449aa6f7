// What the peer view's dialogs offer and refuse, and the requests its Subscriptions button
// makes of a change of packages.
#include "peer/PeerDialogRules.h"

#include "peer/EventPackages.h"
#include "peer/PeerInstall.h"
#include "peer/PeerObject.h"
#include "peer/PeerTexts.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(PeerDialogRulesTest, ConfigurationModesByApplicationType) {
    EXPECT_EQ(PeerConfigModes(PEER_TYPE_PARDEX), (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(PeerConfigModes(PEER_TYPE_VANTORA), (std::vector<int>{8, 10, 9, 11}));
    EXPECT_TRUE(PeerConfigModes(PEER_TYPE_THIRD_PARTY).empty());
    EXPECT_TRUE(PeerConfigModes(PEER_TYPE_AGGREGATOR).empty());
}

TEST(PeerDialogRulesTest, ConfigurationChecksTable) {
    const std::string callsText =
        "The number of calls must be blank, zero, or a number between 1 and 10";
    struct ConfigCase {
        std::optional<int> mode;
        std::string calls;
        std::string refusal; // empty: accepted
        int field;
        int stored;
    };
    const ConfigCase cases[] = {
        {std::nullopt, "", "You must select a mode of operation.", IDC_PEER_MODE, 0},
        {8, "2.5", "", 0, 2},
        {8, "11", callsText, IDC_PEER_CALLS, 0},
        {8, "", "", 0, 0},
        {8, "0", "", 0, 0},
        {8, "10", "", 0, 10},
        {8, "x", callsText, IDC_PEER_CALLS, 0},
        {8, "1.2.3", callsText, IDC_PEER_CALLS, 0},
        {8, "99999999999999999999", callsText, IDC_PEER_CALLS, 0},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.calls);
        int stored = -1;
        const std::optional<PeerRefusal> refusal = CheckPeerConfig(c.mode, c.calls, 10, stored);
        if (c.refusal.empty()) {
            EXPECT_FALSE(refusal);
            EXPECT_EQ(stored, c.stored);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, c.refusal);
        EXPECT_EQ(refusal->caption, "Validation Error");
        EXPECT_EQ(refusal->icon, PromptIcon::None);
        EXPECT_EQ(refusal->field, c.field);
        EXPECT_EQ(stored, -1);
    }
}

TEST(PeerDialogRulesTest, FilterBoxesFollowTheirRules) {
    PeerFilterBoxes boxes = PeerFilterBoxes::FromFlags(0);
    EXPECT_TRUE(boxes.noFilter);
    EXPECT_FALSE(boxes.typesEnabled);
    EXPECT_FALSE(boxes.likeTypesEnabled);
    EXPECT_TRUE(boxes.noFilterEnabled);

    // Unchecking "No Filter" opens the other five.
    boxes.noFilter = false;
    boxes.ApplyRules();
    EXPECT_TRUE(boxes.typesEnabled && boxes.likeTypesEnabled && boxes.noFilterEnabled);
    // "Pardex" closes "No Filter" and "Like Types Only".
    boxes.types[1] = true;
    boxes.ApplyRules();
    EXPECT_FALSE(boxes.noFilterEnabled);
    EXPECT_FALSE(boxes.likeTypesEnabled);
    int flags = -1;
    EXPECT_FALSE(boxes.ToFlags(flags));
    EXPECT_EQ(flags, 2);
    // Unchecked again: both open, both unchecked; OK refuses and checks "No Filter".
    boxes.types[1] = false;
    boxes.ApplyRules();
    EXPECT_TRUE(boxes.noFilterEnabled && boxes.likeTypesEnabled);
    EXPECT_FALSE(boxes.noFilter || boxes.likeTypesOnly);
    const std::optional<PeerRefusal> refusal = boxes.ToFlags(flags);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text,
              "You must specify at least one filter attribute!\nDefaulting to 'None'...");
    EXPECT_EQ(refusal->field, IDC_NO_FILTER);
    EXPECT_EQ(refusal->icon, PromptIcon::Error);
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(boxes.noFilter);
    EXPECT_FALSE(boxes.typesEnabled);

    struct FlagsCase {
        int flags;
    };
    for (const int given : {0, 16, 1, 2, 4, 8, 1 + 4 + 8, 15}) {
        SCOPED_TRACE(given);
        PeerFilterBoxes opened = PeerFilterBoxes::FromFlags(given);
        EXPECT_FALSE(opened.ToFlags(flags));
        EXPECT_EQ(flags, given);
    }
}

TEST(PeerDialogRulesTest, AddPeerChecksTable) {
    struct AddCase {
        std::string name, address, port;
        std::string refusal;
        int field;
    };
    const AddCase cases[] = {
        {"", "10.9.0.2", "998", "The Name field may not be skipped.", IDC_ADD_PEER_NAME},
        {"lab", "", "998", "The IP Address field may not be skipped.", IDC_ADD_PEER_ADDRESS},
        {"lab", "not an address", "998", "The IP Address field is not a valid IP Address or FQDN.",
         IDC_ADD_PEER_ADDRESS},
        {"lab", "10.9.0.2", "0", "The port number must be between 1 and 65535.", IDC_ADD_PEER_PORT},
        {"lab", "10.9.0.2", "70000", "The port number must be between 1 and 65535.",
         IDC_ADD_PEER_PORT},
        {"lab", "10.9.0.2", "", "The port number must be between 1 and 65535.", IDC_ADD_PEER_PORT},
        {"lab", "10.9.0.2", "-5", "The port number must be between 1 and 65535.",
         IDC_ADD_PEER_PORT},
        {"lab", "probe.example", "5060", "", 0},
        {"lab", "10.9.0.2", "65535", "", 0},
        {"lab", "10.9.0.2", "1", "", 0},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.address + ":" + c.port);
        int port = -1;
        const std::optional<PeerRefusal> refusal = CheckPeerAdd(c.name, c.address, c.port, port);
        if (c.refusal.empty()) {
            EXPECT_FALSE(refusal);
            EXPECT_EQ(port, std::stoi(c.port));
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, c.refusal);
        EXPECT_EQ(refusal->caption, "Validation Error");
        EXPECT_EQ(refusal->field, c.field);
        EXPECT_EQ(port, -1);
    }
}

TEST(PeerDialogRulesTest, PublicationRowsSplitAtTheFirstColon) {
    InstallPeerFabric();
    EXPECT_TRUE(PublicationRows(nullptr).empty());
    auto local = CPeerObject::Create(nullptr, "local");
    auto bob = CPeerObject::Create(nullptr, "b1", "10.9.0.3", "Bob: the lab");
    local->AddMember(bob);
    EXPECT_TRUE(PublicationRows(local.get()).empty());
    local->GetSubscriptionList().Add(kStatusPackage, bob);
    local->GetSubscriptionList().Add(kHeartbeatPackage, bob);
    const std::vector<std::pair<std::string, std::string>> expected{
        {kStatusPackage, "Bob: the lab"}, {kHeartbeatPackage, "Bob: the lab"}};
    EXPECT_EQ(PublicationRows(local.get()), expected);
}

TEST(PeerDialogRulesTest, SummaryChecksTable) {
    struct SummaryCase {
        std::optional<int> mode;
        std::string interval;
        std::optional<int> depth;
        std::string refusal;
        int field;
        PeerSummarySettings after;
    };
    const std::string range = "The The remote refresh interval must be between 1 and 300 seconds.";
    const PeerSummarySettings fresh;
    const SummaryCase cases[] = {
        {std::nullopt, "0", 1, "You must select a remote call refresh mode.", IDC_SUMMARY_MODE,
         fresh},
        {3, "0", 1, range, IDC_SUMMARY_INTERVAL, fresh},
        {3, "", 1, "The remote refresh interval field may not be skipped.", IDC_SUMMARY_INTERVAL,
         fresh},
        {4, "301", 1, range, IDC_SUMMARY_INTERVAL, fresh},
        {4, "300", 3, "", 0, {4, 300, 3}},
        {3, "1", 2, "", 0, {3, 1, 2}},
        // The interval is left alone by the other modes.
        {2, "999", 2, "", 0, {2, 0, 2}},
        // The steps before a missing depth have run.
        {3,
         "60",
         std::nullopt,
         "You must select a remote call refresh depth.",
         IDC_SUMMARY_DEPTH,
         {3, 60, 1}},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.interval);
        PeerSummarySettings settings;
        const std::optional<PeerRefusal> refusal =
            CheckPeerSummary(c.mode, c.interval, c.depth, settings);
        EXPECT_EQ(settings, c.after);
        if (c.refusal.empty()) {
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, c.refusal);
        EXPECT_EQ(refusal->caption, "Peer Call Summary Validation Error");
        EXPECT_EQ(refusal->field, c.field);
    }
    EXPECT_FALSE(PeerSummaryTakesInterval(1));
    EXPECT_FALSE(PeerSummaryTakesInterval(std::nullopt));
    EXPECT_TRUE(PeerSummaryTakesInterval(3));
    EXPECT_TRUE(PeerSummaryTakesInterval(4));
}

TEST(PeerDialogRulesTest, SubscriptionDiffTable) {
    using A = SubscriptionAction;
    struct DiffCase {
        const char* name;
        std::vector<std::string> current, chosen;
        std::vector<SubscriptionStep> steps;
    };
    const DiffCase cases[] = {
        {"nothing before, nothing chosen", {}, {}, {}},
        {"status kept sends nothing", {kStatusPackage}, {kStatusPackage}, {}},
        {"status unchecked ends it", {kStatusPackage}, {}, {{kStatusPackage, A::End}}},
        {"error summary kept sends nothing", {kErrorSummaryPackage}, {kErrorSummaryPackage}, {}},
        {"settings packages kept are subscribed anew",
         {kCallSummaryPackage, kWatchSummaryPackage, kAlertAlarmPackage},
         {kAlertAlarmPackage, kWatchSummaryPackage, kCallSummaryPackage},
         {{kCallSummaryPackage, A::Resubscribe},
          {kWatchSummaryPackage, A::Resubscribe},
          {kAlertAlarmPackage, A::Resubscribe}}},
        {"new ones are subscribed in the order of the decision",
         {},
         {kAlertAlarmPackage, kStatusPackage, kErrorSummaryPackage},
         {{kStatusPackage, A::Subscribe},
          {kErrorSummaryPackage, A::Subscribe},
          {kAlertAlarmPackage, A::Subscribe}}},
        {"the heartbeat, never offered, is ended",
         {kHeartbeatPackage, kStatusPackage},
         {kStatusPackage},
         {{kHeartbeatPackage, A::End}}},
        {"packages outside the order are left alone",
         {kRemoteUpdatesPackage},
         {kEventAlarmPackage},
         {}},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubscriptionDiff(c.current, c.chosen), c.steps);
    }
    EXPECT_EQ(SubscribablePackages(),
              (std::vector<std::string>{kStatusPackage, kCallSummaryPackage, kWatchSummaryPackage,
                                        kErrorSummaryPackage, kAlertAlarmPackage}));
}

TEST(PeerDialogRulesTest, RemoteUpdateNamesTable) {
    struct NameCase {
        std::string path;
        std::optional<std::string> name;
    };
    const NameCase cases[] = {
        {"C:\\Updates\\probe.exe", "probe.exe"},
        {"probe.exe", "probe.exe"},
        {"/opt/updates/vantora-3.13", "vantora-3.13"},
        {"", std::nullopt},
        {"/opt/updates/", std::nullopt},
        {"..", std::nullopt},
        {"/opt/..", std::nullopt},
        {".", std::nullopt},
        {"a..b", std::nullopt},
        {"probe\r\nX-Injected: 1", std::nullopt},
        // Nothing that would end the announcing document's attribute.
        {"C:\\probe\" verb=\"get.exe", std::nullopt},
        {"a<b>.exe", std::nullopt},
        {"a&amp.exe", std::nullopt},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RemoteUpdateName(c.path), c.name);
    }
    for (const char* unsafe : {"../probe", "a/b", "a\\b", "..", ""})
        EXPECT_FALSE(IsSafeRemoteUpdateName(unsafe)) << unsafe;

    testkit::TempDir dir;
    const std::string file = (dir / "probe.exe").string();
    EXPECT_FALSE(RemoteUpdateFileAccepted(""));
    EXPECT_FALSE(RemoteUpdateFileAccepted(file));
    std::ofstream(file) << "x";
    EXPECT_TRUE(RemoteUpdateFileAccepted(file));
    EXPECT_FALSE(RemoteUpdateFileAccepted(dir.Path().string()));
}

} // namespace
