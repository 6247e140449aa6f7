// The peer view as the operator uses it: the rows of the local peer's members with their
// columns, following the peers; the buttons by the selection; the filter, add-peer,
// configuration and publications dialogs it opens and what their OK leaves behind.
#include "peer/gui/PeerView.h"
#include "PeerGuiKit.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "peer/EventPackages.h"
#include "peer/PeerInstall.h"
#include "peer/PeerTexts.h"
#include "peer/gui/PeerAddDlg.h"
#include "peer/gui/PeerConfigDlg.h"
#include "peer/gui/PeerFilterDlg.h"
#include "peer/gui/PublicationsDlg.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/RecordingSink.h"
#include "tests/kit/TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using M = CPeerViewModel;
using testkit::ClickControl;
using testkit::PeerControl;

class PeerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nCommand Port=5099\n";
        Configuration.Load("", 1, dir.Path().string());
        InstallPeerFabric();
        local = CPeerObject::Create(nullptr, "local", "10.9.0.1", "Here");
        local->SetType(PEER_TYPE_VANTORA);
        east = Member("east", "10.9.0.2", PEER_TYPE_VANTORA, PEER_STATUS_ONLINE);
        west = Member("west", "10.9.0.3", PEER_TYPE_PARDEX, PEER_STATUS_REMOTE);
        north = Member("north", "10.9.0.4", PEER_TYPE_AGGREGATOR, PEER_STATUS_DISCONNECTED);
    }
    void TearDown() override { Configuration.SetDefaults(); }

    CPeerObject::Handle Member(const std::string& name, const std::string& address, int type,
                               int status) {
        auto peer =
            CPeerObject::Create(nullptr, ("id-" + name).c_str(), address.c_str(), name.c_str());
        peer->SetType(type);
        peer->SetStatus(status);
        peer->SetMode(type == PEER_TYPE_VANTORA ? PEER_MODE_ANALYZE_NETWORK
                                                : PEER_MODE_ANSWER_CALLS);
        peer->SetMaxCalls(2000);
        peer->SetCalls(12);
        peer->SetTCPLink(1);
        peer->SetContactAddress(address);
        local->AddMember(peer);
        return peer;
    }

    std::vector<std::string> Column(const CPeerView& view, int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < view.List()->topLevelItemCount(); ++row)
            texts.push_back(view.List()->topLevelItem(row)->text(column).toStdString());
        return texts;
    }
    void Select(CPeerView& view, std::vector<int> rows) {
        view.List()->clearSelection();
        for (const int row : rows)
            view.List()->topLevelItem(row)->setSelected(true);
    }
    bool Enabled(CPeerView& view, int id) const { return view.Button(id)->isEnabled(); }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::TempDir dir;
    CVantoraDoc doc;
    CPeerObject::Handle local, east, west, north;
};

TEST_F(PeerViewTest, ListsTheMembersWithTheirColumnsAndFollowsThem) {
    CPeerView view(nullptr, doc, local);
    view.show();
    EXPECT_EQ(view.windowTitle(), "Peers");
    QTreeWidgetItem* header = view.List()->headerItem();
    for (int column = 0; column < M::kColumnCount; ++column) {
        EXPECT_EQ(header->text(column).toStdString(), M::kColumns[column].heading);
        EXPECT_EQ(view.List()->columnWidth(column), M::kColumns[column].width);
    }
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"east", "west", "north"}));
    EXPECT_EQ(Column(view, 1), (std::vector<std::string>{"Vantora", "Pardex", "Aggregator"}));
    EXPECT_EQ(Column(view, 2), (std::vector<std::string>{"Online", "Remote", "Disconnected"}));
    EXPECT_EQ(Column(view, 3),
              (std::vector<std::string>{"Analyze Network", "Answer Calls", "Answer Calls"}));
    EXPECT_EQ(Column(view, 4), (std::vector<std::string>{"10.9.0.2", "10.9.0.3", "10.9.0.4"}));
    EXPECT_EQ(Column(view, 5), (std::vector<std::string>{"id-east", "id-west", "id-north"}));
    EXPECT_EQ(Column(view, 6), (std::vector<std::string>{"2,000", "2,000", "2,000"}));
    EXPECT_EQ(Column(view, 7), (std::vector<std::string>{"12", "12", "12"}));
    testkit::SavePeerScreenshot(view, "peer-view");

    // A peer that comes, one whose status changes, one that goes: the selection stays on its
    // peer.
    Select(view, {1});
    auto south = Member("south", "10.9.0.5", PEER_TYPE_QUORIN, PEER_STATUS_ONLINE);
    east->SetStatus(PEER_STATUS_REMOTE);
    east->SetCalls(1500);
    view.PeersChanged();
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"east", "west", "north", "south"}));
    EXPECT_EQ(Column(view, 2)[0], "Remote");
    EXPECT_EQ(Column(view, 7)[0], "1,500");
    local->RemoveMember(east);
    view.PeersChanged();
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"west", "north", "south"}));
    ASSERT_EQ(view.SelectedRows(), (std::vector<size_t>{0}));
}

TEST_F(PeerViewTest, ButtonsFollowTheSelection) {
    CPeerView view(nullptr, doc, local);
    view.show();
    EXPECT_FALSE(view.Button(M::IDC_NETWORK_TESTS)->isVisible());
    struct SelectionCase {
        std::vector<int> rows;
        bool configure, start, stop, removeWan, message;
    };
    const SelectionCase cases[] = {
        {{}, false, false, false, false, false},
        {{0}, true, true, false, true, true},
        {{1}, false, false, true, true, true},
        // Row order: the Remote peer below the Online one decides.
        {{1, 0}, false, false, true, true, true},
        // The aggregator handled last turns the three off.
        {{0, 2}, false, false, false, true, true},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.rows.size());
        Select(view, c.rows);
        EXPECT_EQ(Enabled(view, M::IDC_CONFIGURE), c.configure);
        EXPECT_EQ(Enabled(view, M::IDC_START), c.start);
        EXPECT_EQ(Enabled(view, M::IDC_STOP), c.stop);
        EXPECT_EQ(Enabled(view, M::IDC_REMOVE_WAN_PEERS), c.removeWan);
        EXPECT_EQ(Enabled(view, M::IDC_SEND_MESSAGE), c.message);
        EXPECT_EQ(Enabled(view, M::IDC_SUBSCRIPTIONS), c.message);
    }
    EXPECT_TRUE(Enabled(view, M::IDC_START_ALL));
    EXPECT_FALSE(Enabled(view, M::IDC_STOP_ALL));
    EXPECT_FALSE(Enabled(view, M::IDC_PUBLICATIONS));
    local->GetSubscriptionList().Add(kStatusPackage, west);
    local->AddRemotePeer(west);
    view.PeersChanged();
    EXPECT_TRUE(Enabled(view, M::IDC_PUBLICATIONS));
    EXPECT_TRUE(Enabled(view, M::IDC_STOP_ALL));

    testkit::WhenModal<CPublicationsDlg>([](CPublicationsDlg& dialog) {
        ASSERT_EQ(dialog.List()->topLevelItemCount(), 1);
        EXPECT_EQ(dialog.List()->topLevelItem(0)->text(0), kStatusPackage);
        EXPECT_EQ(dialog.List()->topLevelItem(0)->text(1), "west");
        testkit::SavePeerScreenshot(dialog, "peer-publications");
        dialog.reject();
    });
    ClickControl(view, M::IDC_PUBLICATIONS);

    // Without a local peer: no rows, and the three buttons of the local peer stay off.
    CPeerView empty(nullptr, doc, nullptr);
    EXPECT_EQ(empty.List()->topLevelItemCount(), 0);
    EXPECT_FALSE(empty.Button(M::IDC_START_ALL)->isEnabled());
}

TEST_F(PeerViewTest, FilterDialogChoosesTheShownTypes) {
    CPeerView view(nullptr, doc, local);
    view.show();
    testkit::WhenModal<CPeerFilterDlg>([](CPeerFilterDlg& dialog) {
        EXPECT_TRUE(dialog.Box(IDC_NO_FILTER)->isChecked());
        EXPECT_FALSE(dialog.Box(IDC_TYPE_PARDEX)->isEnabled());
        ClickControl(dialog, IDC_NO_FILTER);
        EXPECT_TRUE(dialog.Box(IDC_TYPE_PARDEX)->isEnabled());
        ClickControl(dialog, IDC_TYPE_PARDEX);
        EXPECT_FALSE(dialog.Box(IDC_NO_FILTER)->isEnabled());
        EXPECT_FALSE(dialog.Box(IDC_LIKE_TYPES_ONLY)->isEnabled());
        ClickControl(dialog, IDC_TYPE_VANTORA);
        testkit::SavePeerScreenshot(dialog, "peer-filter");
        ClickControl(dialog, 1);
    });
    ClickControl(view, M::IDC_FILTER);
    EXPECT_EQ(view.Model().GetFilter().GetFlags(), 1 + 2);
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"east", "west"}));

    // An empty choice is refused with "No Filter" checked again; Cancel then leaves the rows.
    testkit::WhenModal<CPeerFilterDlg>([](CPeerFilterDlg& dialog) {
        ClickControl(dialog, IDC_TYPE_PARDEX);
        ClickControl(dialog, IDC_TYPE_VANTORA);
        ClickControl(dialog, 1);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.Box(IDC_NO_FILTER)->isChecked());
        dialog.reject();
    });
    ClickControl(view, M::IDC_FILTER);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text,
              "You must specify at least one filter attribute!\nDefaulting to 'None'...");
    EXPECT_EQ(prompter->Requests()[0].caption, "Validation Error");
    EXPECT_EQ(view.Model().GetFilter().GetFlags(), 0);
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"east", "west"}));
}

TEST_F(PeerViewTest, AddWanPeerValidatesAddsOnceAndSaves) {
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    CPeerView view(nullptr, doc, local);
    view.show();
    // The dialog's refusals, then a peer added; the port starts at the command port.
    const auto fill = [](CPeerAddDlg& dialog, const char* address, const char* port) {
        dialog.Field(IDC_ADD_PEER_NAME)->setText("lab");
        dialog.Field(IDC_ADD_PEER_ADDRESS)->setText(address);
        dialog.Field(IDC_ADD_PEER_PORT)->setText(port);
    };
    testkit::WhenModal<CPeerAddDlg>([&](CPeerAddDlg& dialog) {
        EXPECT_EQ(dialog.Field(IDC_ADD_PEER_PORT)->text(), "5099");
        for (const char* refused : {"0", "70000"}) {
            fill(dialog, "10.9.0.9", refused);
            ClickControl(dialog, 1);
            EXPECT_TRUE(dialog.isVisible()) << refused;
        }
        fill(dialog, "10.9.0.9", "5060");
        testkit::SavePeerScreenshot(dialog, "peer-add");
        ClickControl(dialog, 1);
    });
    ClickControl(view, M::IDC_ADD_WAN_PEER);
    ASSERT_EQ(prompter->Requests().size(), 2u);
    for (const PromptRequest& request : prompter->Requests())
        EXPECT_EQ(request.text, "The port number must be between 1 and 65535.");
    EXPECT_EQ(doc.GetWanPeerList().GetLines(), (std::vector<std::string>{"lab:10.9.0.9:5060"}));
    EXPECT_EQ(sink->Count(PM_SEND_PEER_CONNECT), 1u);
    EXPECT_EQ(testkit::ReadLines(dir / "PeerAddresses.lst"),
              (std::vector<std::string>{"lab:10.9.0.9:5060"}));

    // The same again: one entry, one connect, the list saved.
    std::filesystem::remove(dir / "PeerAddresses.lst");
    testkit::WhenModal<CPeerAddDlg>([&](CPeerAddDlg& dialog) {
        fill(dialog, "10.9.0.9", "5060");
        ClickControl(dialog, 1);
    });
    ClickControl(view, M::IDC_ADD_WAN_PEER);
    EXPECT_EQ(doc.GetWanPeerList().GetLines().size(), 1u);
    EXPECT_EQ(sink->Count(PM_SEND_PEER_CONNECT), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir / "PeerAddresses.lst"));

    // The own address and a member's are refused after the dialog.
    for (const char* address : {"10.9.0.1", "10.9.0.3"}) {
        testkit::WhenModal<CPeerAddDlg>([&](CPeerAddDlg& dialog) {
            fill(dialog, address, "5060");
            ClickControl(dialog, 1);
        });
        ClickControl(view, M::IDC_ADD_WAN_PEER);
    }
    ASSERT_EQ(prompter->Requests().size(), 4u);
    EXPECT_EQ(prompter->Requests()[2].text, "Add Peer Address : 10.9.0.1 Is Your IP Address");
    EXPECT_EQ(prompter->Requests()[3].text,
              "Add Peer Address : 10.9.0.3 Is Still In Your Peer List");
    EXPECT_EQ(prompter->Requests()[3].caption, "Configuration Error");
    EXPECT_EQ(doc.GetWanPeerList().GetLines().size(), 1u);
}

TEST_F(PeerViewTest, RefreshKeepsTheDisconnectedRowsAndAsksForTheirConnect) {
    auto sink = std::make_shared<testkit::RecordingSink>();
    ScopedViewMessageSink installed(sink);
    north->SetContactPort(5071);
    CPeerView view(nullptr, doc, local);
    view.show();
    ClickControl(view, M::IDC_REFRESH);
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"north"}));
    ASSERT_EQ(sink->Count(PM_SEND_PEER_CONNECT), 1u);
    const ViewMessage connect = sink->Messages().front();
    EXPECT_EQ(connect.wParam, 5071);
    EXPECT_EQ(*connect.Object<std::string>(), "10.9.0.4");
    // The peers of the deleted rows are still shown to Start All.
    EXPECT_EQ(view.Model().GetShownMembers().size(), 3u);
}

TEST_F(PeerViewTest, RemoveWanPeersTakesThemOutOfRowsListAndMembers) {
    std::ofstream(dir / "PeerAddresses.lst") << "west:10.9.0.3:5070\nother:10.9.0.8:5060\n";
    west->SetContactPort(5070);
    // Online: no remote control to end.
    west->SetStatus(PEER_STATUS_ONLINE);
    doc.LoadWanPeers();
    ASSERT_EQ(doc.GetWanPeerList().GetLines().size(), 2u);
    CPeerView view(nullptr, doc, local);
    view.show();
    Select(view, {1});
    ClickControl(view, M::IDC_REMOVE_WAN_PEERS);
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"east", "north"}));
    EXPECT_FALSE(local->IsMember(west.get()));
    EXPECT_FALSE(Enabled(view, M::IDC_REMOVE_WAN_PEERS));
    EXPECT_EQ(doc.GetWanPeerList().GetLines(), (std::vector<std::string>{"other:10.9.0.8:5060"}));
    EXPECT_EQ(testkit::ReadLines(dir / "PeerAddresses.lst"),
              (std::vector<std::string>{"other:10.9.0.8:5060"}));
}

TEST_F(PeerViewTest, ConfigureRefusesMixedTypesAndStoresModeAndCalls) {
    CPeerView view(nullptr, doc, local);
    view.show();
    // West is Remote: Online again for the configuration.
    west->SetStatus(PEER_STATUS_ONLINE);
    view.PeersChanged();
    Select(view, {0, 1});
    ClickControl(view, M::IDC_CONFIGURE);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text,
              "You may only configure peers of the same application type in groups.\n"
              "Please select only peers of a like type or individuals.");
    EXPECT_EQ(prompter->Requests()[0].icon, PromptIcon::Information);

    Select(view, {1});
    testkit::WhenModal<CPeerConfigDlg>([](CPeerConfigDlg& dialog) {
        EXPECT_EQ(dialog.ModeList()->count(), 7);
        EXPECT_EQ(dialog.ModeList()->currentText(), "Answer Calls");
        dialog.ModeList()->setCurrentIndex(dialog.ModeList()->findText("Proxy Server"));
        dialog.CallsField()->setText("2001");
        ClickControl(dialog, 1);
        EXPECT_TRUE(dialog.isVisible());
        dialog.CallsField()->setText("2.5");
        testkit::SavePeerScreenshot(dialog, "peer-configure");
        ClickControl(dialog, 1);
    });
    ClickControl(view, M::IDC_CONFIGURE);
    ASSERT_EQ(prompter->Requests().size(), 2u);
    EXPECT_EQ(prompter->Requests()[1].text,
              "The number of calls must be blank, zero, or a number between 1 and 2000");
    EXPECT_EQ(west->GetMode(), PEER_MODE_PROXY_SERVER);
    EXPECT_EQ(west->GetCalls(), 2);
    EXPECT_EQ(Column(view, 3)[1], "Proxy Server");
}

TEST_F(PeerViewTest, ThirdPartyPeerHasNoModesToChoose) {
    auto other = Member("other", "10.9.0.6", PEER_TYPE_THIRD_PARTY, PEER_STATUS_ONLINE);
    testkit::WhenModal<CPeerConfigDlg>([](CPeerConfigDlg& dialog) {
        EXPECT_EQ(dialog.ModeList()->count(), 0);
        ClickControl(dialog, 1);
        EXPECT_TRUE(dialog.isVisible());
        dialog.reject();
    });
    CPeerConfigDlg dialog(other.get(), nullptr);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].text, "You must select a mode of operation.");
}

TEST_F(PeerViewTest, LooksTheSameOnAnXServer) {
    testkit::ExpectPassesOnAnXServer(
        "PeerViewTest.*:PeerDialogsTest.*-PeerViewTest.LooksTheSameOnAnXServer",
        std::chrono::seconds(120));
}

} // namespace
