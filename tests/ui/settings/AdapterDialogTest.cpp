// The adapter and capture filter dialog in Qt's offscreen platform over the real device list:
// marking the loopback adapter, a protocol and a low port change rebuilding the filter, the
// filter test, an address entry through the entry dialog, Cancel leaving everything as it was
// and OK writing the options and the address filters file.
#include "ui/settings/AdapterDlg.h"

#include "SettingsDialogKit.h"
#include "calls/AddressFilterList.h"
#include "capture/PCapAdapters.h"
#include "core/Configuration.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/ui/mainview/QtTestApp.h"
#include "ui/settings/IPSubNetDlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class AdapterDialogTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.Load(std::string(), 1, dir.Path().string());
        AddressFilterList().RemoveAll();
        AddressFilterList().ClearLoadProblem();
    }
    void TearDown() override {
        AddressFilterList().RemoveAll();
        Configuration.SetDefaults();
    }

    static int Row(const CAdapterDlg& dialog, const QString& name) {
        for (int i = 0; i < dialog.Adapters()->topLevelItemCount(); ++i)
            if (dialog.Adapters()->topLevelItem(i)->text(3) == name)
                return i;
        return -1;
    }
    static QString Filter(const CAdapterDlg& dialog) {
        return dialog.FilterBox()->toPlainText().remove('\n');
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log;
    testkit::TempDir dir;
};

TEST_F(AdapterDialogTest, MarkingProtocolsAndTheLowPortShapeTheFilterAndOkStoresIt) {
    CAdapterDlg dialog(nullptr);
    dialog.resize(1100, 700);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Select The Network Adapter And Packet Capture Filter");
    EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "no adapter is chosen yet";
    EXPECT_FALSE(dialog.SelectButton()->isEnabled());
    const int lo = Row(dialog, "lo");
    ASSERT_GE(lo, 0);
    ASSERT_GE(Row(dialog, "any"), 0);
    EXPECT_TRUE(dialog.Adapters()->topLevelItem(lo)->text(2).contains("127.0.0.1"));
    EXPECT_EQ(Filter(dialog), CConfiguration::kDefaultPacketFilter);

    dialog.Adapters()->topLevelItem(lo)->setSelected(true);
    EXPECT_TRUE(dialog.SelectButton()->isEnabled());
    QTest::mouseClick(dialog.SelectButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(dialog.Model().Adapters()[static_cast<size_t>(lo)].marked);

    QListWidget* protocols = dialog.Protocols();
    ASSERT_EQ(protocols->count(), 12);
    EXPECT_EQ(protocols->item(0)->text(), "VoIP");
    EXPECT_EQ(protocols->item(11)->text(), "802.1Q (VLan)");
    protocols->item(11)->setCheckState(Qt::Unchecked);
    protocols->item(3)->setCheckState(Qt::Checked);
    dialog.LowPortBox()->selectAll();
    QTest::keyClicks(dialog.LowPortBox(), "5000");
    const QString expected = "(ip and (tcp or udp)) and ((tcp[0:2] > 5000 and tcp[2:2] > 5000) or "
                             "(udp[0:2] > 5000 and udp[2:2] > 5000)) or (tcp port 80)";
    EXPECT_EQ(Filter(dialog), expected);

    // A value above the highest port is refused at once and the box goes back to 1024.
    dialog.LowPortBox()->selectAll();
    QTest::keyClicks(dialog.LowPortBox(), "70000");
    ASSERT_FALSE(prompter->Requests().empty());
    EXPECT_EQ(prompter->Requests().back().text, "The Low Port Limit Must Be Less Than 65535");
    EXPECT_EQ(dialog.LowPortBox()->text(), "1024");
    dialog.LowPortBox()->selectAll();
    QTest::keyClicks(dialog.LowPortBox(), "5000");

    QTest::mouseClick(dialog.findChild<QPushButton*>("1005"), Qt::LeftButton);
    EXPECT_EQ(prompter->Requests().back().text, "The Filter Syntax Is OK");
    EXPECT_EQ(prompter->Requests().back().caption, "The Adapter Filter Is Correct");
    testkit::SaveSettingsScreenshot(dialog, "AdapterDialog");

    // Nothing is stored before OK.
    EXPECT_EQ(Configuration.GetNetworkAdapters(), "");
    EXPECT_FALSE(Configuration.GetHTTPPacketFilter());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Configuration.GetNetworkAdapters(), "lo");
    EXPECT_EQ(Configuration.GetPacketFilter(), expected.toStdString());
    EXPECT_EQ(Configuration.GetLowPortLimit(), 5000);
    EXPECT_TRUE(Configuration.GetHTTPPacketFilter());
    EXPECT_FALSE(Configuration.GetVLanPacketFilter());
    const std::string saved = testkit::ReadFile(dir / "Vantora.cfg");
    EXPECT_NE(saved.find("Packet Filter=" + expected.toStdString()), std::string::npos) << saved;
    EXPECT_NE(saved.find("Network Adapter=lo"), std::string::npos) << saved;
}

TEST_F(AdapterDialogTest, AddressEntriesAreAddedEditedAndDeletedAndCancelKeepsThemOut) {
    CAdapterDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A refused text keeps the entry dialog open; a good one adds the entry, unchecked.
    testkit::WhenModal<CIPSubNetDlg>([](CIPSubNetDlg& entry) {
        entry.Edit()->setText("10.0.0.1) or (tcp");
        entry.accept();
        entry.Edit()->setText("192.168.10.10 - 12");
        entry.accept();
    });
    dialog.OnAddAddressFilter();
    EXPECT_EQ(prompter->Requests().back().text, "Invalid IP Address or Network Segment");
    QListWidget* addresses = dialog.Addresses();
    ASSERT_EQ(addresses->count(), 1);
    EXPECT_EQ(addresses->item(0)->text(), "192.168.10.10-12");
    EXPECT_EQ(addresses->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Filter(dialog), CConfiguration::kDefaultPacketFilter);
    addresses->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(Filter(dialog).startsWith("((net 192.168.10.10 or 192.168.10.11 or "
                                          "192.168.10.12) and "))
        << Filter(dialog).toStdString();

    testkit::WhenModal<CIPSubNetDlg>([](CIPSubNetDlg& entry) {
        EXPECT_EQ(entry.Edit()->text(), "192.168.10.10-12");
        entry.Edit()->setText("172.16");
        entry.accept();
    });
    dialog.EditAddressFilter(0);
    EXPECT_EQ(addresses->item(0)->text(), "172.16");
    EXPECT_TRUE(Filter(dialog).startsWith("((net 172.16) and ")) << Filter(dialog).toStdString();
    testkit::SaveSettingsScreenshot(dialog, "AdapterDialogAddresses");

    addresses->setCurrentRow(0);
    QTest::mouseClick(dialog.findChild<QPushButton*>("1064"), Qt::LeftButton);
    EXPECT_EQ(addresses->count(), 0);
    EXPECT_EQ(Filter(dialog), CConfiguration::kDefaultPacketFilter);

    testkit::WhenModal<CIPSubNetDlg>([](CIPSubNetDlg& entry) {
        entry.Edit()->setText("10.9.9.9");
        entry.accept();
    });
    dialog.OnAddAddressFilter();
    dialog.Protocols()->item(4)->setCheckState(Qt::Checked);
    QTest::mouseClick(dialog.findChild<QPushButton*>("2"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(AddressFilterList().GetCount(), 0u);
    EXPECT_FALSE(Configuration.GetHTTPSPacketFilter());
    EXPECT_FALSE(std::filesystem::exists(dir / "Addresses.flt"));
}

TEST_F(AdapterDialogTest, OkRefusesInOrderWithTheFocusOnTheField) {
    Configuration.SetNetworkAdapters("lo");
    CAdapterDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(dialog.OkButton()->isEnabled());
    dialog.FilterBox()->setPlainText("udp and and");
    dialog.LowPortBox()->clear();
    dialog.accept();
    EXPECT_EQ(prompter->Requests().back().text, "The Low Port Limit Must Be Entered");
    EXPECT_EQ(prompter->Requests().back().caption, "Validation Error");
    EXPECT_TRUE(dialog.LowPortBox()->hasFocus());
    dialog.LowPortBox()->setText("1024");
    dialog.accept();
    EXPECT_EQ(prompter->Requests().back().text, "Please Check The Filter Syntax");
    EXPECT_EQ(prompter->Requests().back().caption, "Filter Incorrect");
    EXPECT_TRUE(dialog.FilterBox()->hasFocus());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Configuration.GetPacketFilter(), CConfiguration::kDefaultPacketFilter);
    // Reset brings the default filter back, and OK takes it.
    QTest::mouseClick(dialog.findChild<QPushButton*>("1004"), Qt::LeftButton);
    EXPECT_EQ(Filter(dialog), CConfiguration::kDefaultPacketFilter);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AdapterDialogTest, ADeviceListThatCannotBeReadOffersCancelOnly) {
    CAdapterDialogModel model;
    model.Load(PCapAdapterList, false, Configuration, AddressFilterList());
    CAdapterDlg dialog(nullptr, model);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("1005")->isEnabled());
    EXPECT_FALSE(dialog.Adapters()->isEnabled());
    EXPECT_TRUE(dialog.findChild<QPushButton*>("2")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QWidget*>("DeviceListProblem")->isVisible());
    testkit::SaveSettingsScreenshot(dialog, "AdapterDialogNoDevices");
}

} // namespace
