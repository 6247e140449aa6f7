// The dialogs behind the peer view's Subscriptions and Send Message buttons and the frame's
// remote update command: what they show, refuse and hand back.
#include "PeerGuiKit.h"
#include "core/Configuration.h"
#include "peer/EventPackages.h"
#include "peer/PeerInstall.h"
#include "peer/PeerTexts.h"
#include "peer/gui/PeerSummaryDlg.h"
#include "peer/gui/RemoteUpdateDlg.h"
#include "peer/gui/SendMessageDlg.h"
#include "peer/gui/SubscribeDlg.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/settings/WatchDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using testkit::ClickControl;

class PeerDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { InstallPeerFabric(); }

    CPeerObject::Handle Peer(const std::string& name, int type = PEER_TYPE_VANTORA) {
        auto peer = CPeerObject::Create(nullptr, ("id-" + name).c_str(), "10.9.0.2", name.c_str());
        peer->SetType(type);
        peer->SetStatus(PEER_STATUS_ONLINE);
        return peer;
    }
    static std::vector<std::string> Checked(QListWidget& list) {
        std::vector<std::string> checked;
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->checkState() == Qt::Checked)
                checked.push_back(list.item(row)->text().toStdString());
        return checked;
    }
    static void Check(QListWidget& list, const std::string& package, bool on) {
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->text().toStdString() == package)
                list.item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
};

TEST_F(PeerDialogsTest, SummaryDialogRefusesAnIntervalOutsideOneTo300) {
    PeerSummarySettings fresh; // a new peer's: "Summary Only", 0, "Summary"
    CPeerSummaryDlg dialog(nullptr, fresh);
    dialog.show();
    EXPECT_EQ(dialog.ModeList()->currentText(), "Summary Only");
    EXPECT_EQ(dialog.IntervalField()->text(), "0");
    EXPECT_FALSE(dialog.IntervalField()->isEnabled());
    EXPECT_EQ(dialog.DepthList()->currentText(), "Summary");
    dialog.ModeList()->setCurrentIndex(dialog.ModeList()->findText("Periodic"));
    EXPECT_TRUE(dialog.IntervalField()->isEnabled());
    struct IntervalCase {
        const char* interval;
        bool accepted;
    };
    for (const IntervalCase& c : {IntervalCase{"0", false}, IntervalCase{"301", false},
                                  IntervalCase{"", false}, IntervalCase{"300", true}}) {
        SCOPED_TRACE(c.interval);
        dialog.IntervalField()->setText(c.interval);
        dialog.DepthList()->setCurrentIndex(dialog.DepthList()->findText("Debug"));
        if (c.accepted)
            testkit::SavePeerScreenshot(dialog, "peer-summary");
        ClickControl(dialog, 1);
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
    }
    ASSERT_EQ(prompter->Requests().size(), 3u);
    EXPECT_EQ(prompter->Requests()[0].text,
              "The The remote refresh interval must be between 1 and 300 seconds.");
    EXPECT_EQ(prompter->Requests()[0].caption, "Peer Call Summary Validation Error");
    EXPECT_EQ(prompter->Requests()[2].text,
              "The remote refresh interval field may not be skipped.");
    EXPECT_EQ(dialog.Settings(), (PeerSummarySettings{3, 300, 3}));
}

TEST_F(PeerDialogsTest, SubscribeDialogMarksTheCurrentPackagesAndCollectsGroupSettings) {
    auto east = Peer("east");
    auto west = Peer("west");
    CSubscribeDlg dialog(nullptr, {east, west}, {kStatusPackage, kErrorSummaryPackage});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Subscriptions");
    ASSERT_EQ(dialog.List()->count(), 5);
    EXPECT_EQ(Checked(*dialog.List()),
              (std::vector<std::string>{kStatusPackage, kErrorSummaryPackage}));
    testkit::SavePeerScreenshot(dialog, "peer-subscriptions");
    Check(*dialog.List(), kStatusPackage, false);
    Check(*dialog.List(), kCallSummaryPackage, true);

    // Two publishers: "No" is one set for the group, from the first peer's values.
    prompter->Script({PromptAnswer::No});
    testkit::WhenModal<CPeerSummaryDlg>([](CPeerSummaryDlg& summary) {
        summary.ModeList()->setCurrentIndex(summary.ModeList()->findText("Debug"));
        summary.IntervalField()->setText("45");
        summary.DepthList()->setCurrentIndex(summary.DepthList()->findText("Detail"));
        ClickControl(summary, 1);
    });
    ClickControl(dialog, 1);
    EXPECT_EQ(dialog.GetChosen(),
              (std::vector<std::string>{kCallSummaryPackage, kErrorSummaryPackage}));
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].caption, "Individual or Group Settings");
    EXPECT_EQ(prompter->Requests()[0].buttons, PromptButtons::YesNo);
    for (const auto& peer : {east, west}) {
        EXPECT_EQ(peer->GetCallStatusMode(), 4);
        EXPECT_EQ(peer->GetCallStatusFrequency(), 45);
        EXPECT_EQ(peer->GetCallStatusDepth(), 2);
    }
}

TEST_F(PeerDialogsTest, IndividualWatchSettingsOnlyAddAndAggregatorsAreSkipped) {
    Configuration.SetDefaults();
    auto east = Peer("east");
    auto hub = Peer("hub", PEER_TYPE_AGGREGATOR);
    east->GetWatchList().AddTail("1001");
    CSubscribeDlg dialog(nullptr, {east, hub}, {});
    Check(*dialog.List(), kWatchSummaryPackage, true);
    Check(*dialog.List(), kAlertAlarmPackage, true);
    // Individual for the watches: one dialog, for east alone (the hub is an aggregator); its
    // edited list only adds to east's. Individual for the alerts: no sheet for the hub.
    prompter->Script({PromptAnswer::Yes, PromptAnswer::Yes});
    int watchDialogs = 0;
    testkit::WhenModal<CWatchDlg>([&](CWatchDlg& watches) {
        ++watchDialogs;
        auto* value = watches.findChild<QLineEdit*>(QString::number(CWatchDialogModel::kValue));
        ASSERT_NE(value, nullptr);
        value->setText("2002");
        ClickControl(watches, CWatchDialogModel::kAddSingle);
        ClickControl(watches, CWatchDialogModel::kOk);
    });
    QDialog* alertSheet = nullptr;
    testkit::WhenModalNamed("RemoteAlertsSheet", [&](QDialog& sheet) {
        alertSheet = &sheet;
        EXPECT_EQ(sheet.windowTitle(), "Remote Alerts and Alarms for east");
        testkit::SavePeerScreenshot(sheet, "peer-remote-alerts");
        sheet.reject();
    });
    ClickControl(dialog, 1);
    EXPECT_EQ(watchDialogs, 1);
    EXPECT_NE(alertSheet, nullptr);
    EXPECT_EQ(std::vector<std::string>(east->GetWatchList().begin(), east->GetWatchList().end()),
              (std::vector<std::string>{"1001", "2002"}));
    EXPECT_TRUE(hub->GetWatchList().IsEmpty());
    // A cancelled sheet leaves the package chosen.
    EXPECT_EQ(dialog.GetChosen(),
              (std::vector<std::string>{kWatchSummaryPackage, kAlertAlarmPackage}));
}

TEST_F(PeerDialogsTest, SendMessageDialogTakesTheTextEnterSends) {
    CSendMessageDlg dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Send Instant Message");
    QTest::keyClicks(dialog.Edit(), "Lab B goes down at noon");
    testkit::SavePeerScreenshot(dialog, "peer-send-message");
    QTest::keyClick(dialog.Edit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetText(), "Lab B goes down at noon");
}

TEST_F(PeerDialogsTest, RemoteUpdateDialogTakesOnlyAnExistingFile) {
    testkit::TempDir dir;
    const std::string file = (dir / "vantora-3.13.exe").string();
    std::ofstream(file) << "update";
    CRemoteUpdateDlg dialog(nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.FileEdit()->setText(QString::fromStdString((dir / "missing.exe").string()));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.FileEdit()->setText(QString::fromStdString(dir.Path().string()));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.FileEdit()->setText(QString::fromStdString(file));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    testkit::SavePeerScreenshot(dialog, "peer-remote-update");
    ClickControl(dialog, 1);
    EXPECT_EQ(dialog.GetPath(), file);
    EXPECT_EQ(RemoteUpdateName(dialog.GetPath()), "vantora-3.13.exe");
}

} // namespace
