// The address entry dialog: OK closes only for an address, a sub-net or a range; a refusal says
// why under "Validation Error" and keeps the dialog open with the focus on the text.
#include "ui/settings/IPSubNetDlg.h"

#include "tests/kit/RecordingPrompter.h"
#include "tests/ui/mainview/QtTestApp.h"

#include "SettingsDialogKit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace {

TEST(AddressEntryDialogTest, OkClosesOnlyForAnEntry) {
    testkit::EnsureQtApp();
    auto prompter = std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scoped(prompter);
    struct Case {
        const char* typed;
        const char* refusal; // nullptr: accepted
    } cases[] = {
        {"192.168.10.10 - 20", nullptr},
        {"192.168", nullptr},
        {"192.168.10.10-9", "Invalid IP Address Range"},
        {"192.168.10-20", "Invalid IP Address"},
        {"10.0.0.1) or (tcp", "Invalid IP Address or Network Segment"},
        {"", "Invalid IP Address or Network Segment"},
    };
    size_t asked = 0;
    for (const Case& c : cases) {
        CIPSubNetDlg dialog(nullptr, "10.0.0.1");
        EXPECT_EQ(dialog.Edit()->text(), "10.0.0.1");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.Edit()->setText(c.typed);
        dialog.accept();
        if (c.refusal == nullptr) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(dialog.GetText(), c.typed);
            EXPECT_EQ(prompter->Requests().size(), asked) << c.typed;
            continue;
        }
        ASSERT_EQ(prompter->Requests().size(), ++asked) << c.typed;
        EXPECT_EQ(prompter->Requests().back().text, c.refusal) << c.typed;
        EXPECT_EQ(prompter->Requests().back().caption, "Validation Error");
        EXPECT_EQ(prompter->Requests().back().icon, PromptIcon::Error);
        EXPECT_TRUE(dialog.isVisible()) << c.typed;
        EXPECT_EQ(dialog.Edit()->text(), c.typed);
        EXPECT_EQ(dialog.GetText(), "10.0.0.1");
    }
    CIPSubNetDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.Edit()->setText("192.168.10.10 - 20");
    testkit::SaveSettingsScreenshot(dialog, "AddressEntryDialog");
}

} // namespace
