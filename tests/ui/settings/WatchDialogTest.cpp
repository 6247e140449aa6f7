// The "Watches" and "Call Filters" dialogs driven as the operator drives them: typing a value
// or a range, the buttons that follow, the refusals in their boxes, edit, delete and clear, and
// what OK and Cancel leave in the lists, the options and the files.
#include "SettingsDialogKit.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/settings/CallFilterDlg.h"
#include "ui/settings/WatchDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

namespace {

using Strings = std::vector<std::string>;
using Model = CWatchDialogModel;

template <typename T>
T* Control(QWidget& dialog, int id) {
    T* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

Strings Listed(QWidget& dialog) {
    Strings values;
    QListWidget* list = Control<QListWidget>(dialog, Model::kList);
    for (int row = 0; row < list->count(); ++row)
        values.push_back(list->item(row)->text().toStdString());
    return values;
}

void Type(QWidget& dialog, int id, const QString& text) {
    // As the operator does: into the box first, then the keys.
    QLineEdit* edit = Control<QLineEdit>(dialog, id);
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
}

void Click(QWidget& dialog, int id) {
    QPushButton* button = Control<QPushButton>(dialog, id);
    ASSERT_TRUE(button->isEnabled()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

bool Enabled(QWidget& dialog, int id) {
    return Control<QWidget>(dialog, id)->isEnabled();
}

class WatchDialogTest : public testing::Test {
protected:
    void SetUp() override {
        Configuration.Load("", 1, dir.Path().string());
        Configuration.SetWatchesFile((dir / "Watches.lst").string());
        Configuration.SetCallFiltersFile((dir / "CallFilters.lst").string());
        WatchesFileState().Clear();
        CallFiltersFileState().Clear();
        g_Watches.clear();
        g_CallFilters.RemoveAll();
    }
    void TearDown() override {
        g_Watches.clear();
        g_CallFilters.RemoveAll();
        Configuration.SetDefaults();
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log;
    testkit::TempDir dir;
};

TEST_F(WatchDialogTest, AddsEditsDeletesAndStoresTheWatchesOnOk) {
    const auto peer = std::make_shared<int>(3);
    g_Watches["placed-by-peer"] = peer;
    g_Watches["1001"] = nullptr;
    CWatchDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Watches");
    EXPECT_EQ(Control<QGroupBox>(dialog, Model::kSingleGroup)->title(), "Add/Edit Single Watch");
    EXPECT_EQ(Listed(dialog), (Strings{"1001"}));
    for (int id :
         {Model::kAddSingle, Model::kAddMultiple, Model::kEdit, Model::kDelete, Model::kReset})
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    EXPECT_TRUE(Enabled(dialog, Model::kClear));

    // A single value: From and To wait until Value is empty again.
    Type(dialog, Model::kValue, "alice");
    EXPECT_FALSE(Enabled(dialog, Model::kFrom));
    EXPECT_TRUE(Enabled(dialog, Model::kReset));
    Click(dialog, Model::kAddSingle);
    EXPECT_TRUE(Enabled(dialog, Model::kFrom));
    EXPECT_EQ(Control<QLineEdit>(dialog, Model::kValue)->text(), "");

    // A duplicate in other case is refused in its box and stays typed.
    Type(dialog, Model::kValue, "ALICE");
    Click(dialog, Model::kAddSingle);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].caption, "Duplicate Watch");
    EXPECT_EQ(prompter->Requests()[0].text, "An entry already exists for this value");
    EXPECT_EQ(prompter->Requests()[0].icon, PromptIcon::Error);
    EXPECT_EQ(Control<QLineEdit>(dialog, Model::kValue)->text(), "ALICE");
    Click(dialog, Model::kReset);

    // A range.
    Type(dialog, Model::kFrom, "10.0.0.254");
    EXPECT_FALSE(Enabled(dialog, Model::kValue));
    EXPECT_FALSE(Enabled(dialog, Model::kAddMultiple));
    Type(dialog, Model::kTo, "10.0.1.2");
    Click(dialog, Model::kAddMultiple);
    EXPECT_EQ(Listed(dialog),
              (Strings{"1001", "alice", "10.0.0.254", "10.0.0.255", "10.0.1.1", "10.0.1.2"}));
    EXPECT_TRUE(Enabled(dialog, Model::kValue));

    // Edit the first entry: Update moves it to the end.
    QListWidget* list = Control<QListWidget>(dialog, Model::kList);
    list->setCurrentRow(0);
    EXPECT_TRUE(Enabled(dialog, Model::kEdit));
    Click(dialog, Model::kEdit);
    EXPECT_EQ(Control<QPushButton>(dialog, Model::kAddSingle)->text(), "&Update");
    EXPECT_EQ(Control<QLineEdit>(dialog, Model::kValue)->text(), "1001");
    Type(dialog, Model::kValue, "1002");
    Click(dialog, Model::kAddSingle);
    EXPECT_EQ(Control<QPushButton>(dialog, Model::kAddSingle)->text(), "&Add");
    EXPECT_EQ(Listed(dialog).back(), "1002");

    // Delete two of the addresses.
    list->clearSelection();
    list->setCurrentRow(1, QItemSelectionModel::Select);
    list->setCurrentRow(2, QItemSelectionModel::Select);
    EXPECT_FALSE(Enabled(dialog, Model::kEdit));
    Click(dialog, Model::kDelete);
    EXPECT_EQ(Listed(dialog), (Strings{"alice", "10.0.1.1", "10.0.1.2", "1002"}));

    Control<QCheckBox>(dialog, Model::kPersistent)->setChecked(true);
    Control<QRadioButton>(dialog, Model::kMatchPattern)->setChecked(true);
    testkit::SaveSettingsScreenshot(dialog, "WatchesDialog");
    // A value typed but not added is added by OK.
    Type(dialog, Model::kValue, "bob");
    Click(dialog, Model::kOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    Strings own;
    for (const auto& [key, owner] : g_Watches)
        if (owner == nullptr)
            own.push_back(key);
    EXPECT_EQ(own, (Strings{"10.0.1.1", "10.0.1.2", "1002", "alice", "bob"}));
    EXPECT_EQ(g_Watches.at("placed-by-peer"), peer);
    EXPECT_TRUE(Configuration.GetPersistentWatches());
    EXPECT_TRUE(Configuration.GetPatternMatchWatches());
    EXPECT_FALSE(Configuration.GetCaseSensitiveWatchSearches());
    // The peer's watch stays in force but is not the operator's to keep: the file holds the
    // operator's own alone.
    EXPECT_EQ(testkit::ReadFile(dir / "Watches.lst"), "10.0.1.1\n10.0.1.2\n1002\nalice\nbob\n");
    EXPECT_NE(testkit::ReadFile(dir / "Vantora.cfg").find("Pattern Match Watches=TRUE"),
              std::string::npos);
}

TEST_F(WatchDialogTest, ALongRangeIsCutAtAThousandWithANotice) {
    CCallFilterDlg dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Call Filters");
    EXPECT_EQ(Control<QGroupBox>(dialog, Model::kMultipleGroup)->title(),
              "Add Multiple Call Filters");
    Type(dialog, Model::kFrom, "1");
    Type(dialog, Model::kTo, "1500");
    Click(dialog, Model::kAddMultiple);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].caption, "Too many entries");
    EXPECT_EQ(prompter->Requests()[0].text, "Only the first 1,000 entries were added.");
    EXPECT_EQ(prompter->Requests()[0].icon, PromptIcon::Information);
    EXPECT_EQ(Listed(dialog).size(), 1000u);
    Click(dialog, Model::kClear);
    EXPECT_TRUE(Listed(dialog).empty());
    // One value added after the clear is all OK stores.
    Type(dialog, Model::kValue, "ext8");
    Click(dialog, Model::kAddSingle);
    Click(dialog, Model::kOk);
    EXPECT_EQ(Strings(g_CallFilters.begin(), g_CallFilters.end()), (Strings{"ext8"}));
    // Not persistent: no call filters file.
    EXPECT_FALSE(std::filesystem::exists(dir / "CallFilters.lst"));
}

TEST_F(WatchDialogTest, CancelChangesNothing) {
    g_Watches["keep"] = nullptr;
    g_CallFilters.AddTail("keep");
    std::vector<std::string> given{"a", "b"};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
    } cases[] = {
        {"watches", [] { return std::make_unique<CWatchDlg>(nullptr); }},
        {"call filters", [] { return std::make_unique<CCallFilterDlg>(nullptr); }},
        {"list", [&given] { return std::make_unique<CWatchDlg>(nullptr, &given); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<QDialog> dialog = test.make();
        dialog->show();
        Click(*dialog, Model::kClear);
        Type(*dialog, Model::kValue, "other");
        Click(*dialog, Model::kAddSingle);
        Control<QCheckBox>(*dialog, Model::kPersistent)->setChecked(true);
        Click(*dialog, 2);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    EXPECT_EQ(g_Watches.size(), 1u);
    EXPECT_EQ(g_CallFilters.GetCount(), 1u);
    EXPECT_EQ(given, (Strings{"a", "b"}));
    EXPECT_FALSE(Configuration.GetPersistentWatches());
    EXPECT_FALSE(Configuration.GetPersistentCallFilters());
}

TEST_F(WatchDialogTest, ListModeHandsTheEditedListBackWithoutOptions) {
    std::vector<std::string> given{"a"};
    CWatchDlg dialog(nullptr, &given);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(Control<QCheckBox>(dialog, Model::kPersistent)->isVisible());
    EXPECT_FALSE(Control<QRadioButton>(dialog, Model::kMatchPattern)->isVisible());
    Type(dialog, Model::kFrom, "ext9");
    Type(dialog, Model::kTo, "ext11");
    Click(dialog, Model::kAddMultiple);
    Click(dialog, Model::kOk);
    EXPECT_EQ(given, (Strings{"a", "ext9", "ext10", "ext11"}));
    EXPECT_TRUE(g_Watches.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "Watches.lst"));
}

} // namespace
