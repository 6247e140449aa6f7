// "Current Settings" offscreen: its rows, the check box that is the inverse of "Show Settings",
// Close storing it and any other way out storing nothing.
#include "ui/settings/SettingsSummary.h"

#include "SettingsDialogKit.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "reports/ReportManager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class SettingsSummaryTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.SetDefaults();
        Configuration.SetMaxCalls(12345);
        Configuration.SetShowSettings(true);
        g_Watches.clear();
        g_Watches["alice"] = nullptr;
        g_Watches["bob"] = nullptr;
    }
    void TearDown() override {
        g_Watches.clear();
        Configuration.SetDefaults();
    }
    testkit::QtAppFirst app;
};

TEST_F(SettingsSummaryTest, ListsTheSettingsAndCloseStoresTheCheckBox) {
    CSettingsSummary summary(nullptr);
    summary.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&summary));
    EXPECT_EQ(summary.windowTitle(), "Current Settings");
    QTreeWidget* list = summary.List();
    EXPECT_EQ(list->headerItem()->text(0), "Setting");
    EXPECT_EQ(list->headerItem()->text(1), "Value");
    ASSERT_GE(list->topLevelItemCount(), 20);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Log File Name");
    EXPECT_EQ(list->topLevelItem(12)->text(1), "12,345");
    const int last = list->topLevelItemCount() - 1;
    EXPECT_EQ(list->topLevelItem(last - 1)->text(0), "Watches");
    EXPECT_EQ(list->topLevelItem(last - 1)->text(1), "alice");
    EXPECT_EQ(list->topLevelItem(last)->text(1), "bob");
    EXPECT_FALSE(summary.DontShow()->isChecked());
    const int width = list->viewport()->width();
    EXPECT_EQ(list->columnWidth(0), static_cast<int>(width * 0.4));
    EXPECT_EQ(list->columnWidth(1), static_cast<int>(width * 0.6));
    testkit::SaveSettingsScreenshot(summary, "SettingsSummary");

    summary.DontShow()->setChecked(true);
    QTest::mouseClick(summary.findChild<QPushButton*>("1082"), Qt::LeftButton);
    EXPECT_EQ(summary.result(), QDialog::Accepted);
    EXPECT_FALSE(Configuration.GetShowSettings());

    CSettingsSummary again(nullptr);
    EXPECT_TRUE(again.DontShow()->isChecked());
    again.DontShow()->setChecked(false);
    again.reject();
    EXPECT_FALSE(Configuration.GetShowSettings()) << "only Close stores the box";
}

} // namespace
