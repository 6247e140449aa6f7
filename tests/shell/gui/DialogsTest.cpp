// The message boxes and the progress window of the program with a window, shown offscreen.
#include "shell/gui/AboutDialog.h"
#include "shell/gui/OpenDialogs.h"
#include "shell/gui/QtPrompter.h"
#include "shell/gui/StatusDialog.h"
#include "tests/shell/gui/MainFrameTestKit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Presses `button` in the next message box that opens.
void PressWhenShown(QMessageBox::StandardButton button) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible())
                continue;
            box->button(button)->click();
            timer->deleteLater();
            return;
        }
    });
    timer->start(20);
}

TEST(QtPrompter, AQuestionOnTheUserInterfaceThreadTakesTheUsersAnswer) {
    auto prompter = std::make_shared<CQtPrompter>();
    PressWhenShown(QMessageBox::No);
    EXPECT_EQ(prompter->Ask({"Do you wish to continue ?",
                             "Vantora",
                             PromptButtons::YesNo,
                             PromptIcon::Question,
                             {}}),
              PromptAnswer::No);
}

TEST(QtPrompter, AWorkersQuestionIsAskedOnTheUserInterfaceThread) {
    auto prompter = std::make_shared<CQtPrompter>();
    std::future<PromptAnswer> answer = std::async(std::launch::async, [prompter] {
        return prompter->Ask({"There are 3 SNMP traps that are waiting to be sent.",
                              "Please Confirm",
                              PromptButtons::YesNo,
                              PromptIcon::Question,
                              {}});
    });
    PressWhenShown(QMessageBox::Yes);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), PromptAnswer::Yes);
}

TEST(QtPrompter, AWorkersNoticeDoesNotWaitForTheUser) {
    auto prompter = std::make_shared<CQtPrompter>();
    std::future<PromptAnswer> answer = std::async(std::launch::async, [prompter] {
        return prompter->Ask({"'x'\nIs Not A Valid Vantora Capture File.",
                              "Invalid File Format",
                              PromptButtons::Ok,
                              PromptIcon::Error,
                              {}});
    });
    EXPECT_EQ(answer.get(), PromptAnswer::Ok);
    QMessageBox* shown = nullptr;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                shown = box;
        return shown != nullptr;
    }));
    EXPECT_EQ(shown->windowTitle(), "Invalid File Format");
    shown->close();
    ProcessPendingEvents();
}

TEST(QtPrompter, AClosedPrompterReleasesAWaitingWorker) {
    // The user-interface thread no longer runs its loop (the program is closing): the worker's
    // question gets the unattended answer instead of waiting for ever.
    auto prompter = std::make_shared<CQtPrompter>();
    std::future<PromptAnswer> answer = std::async(std::launch::async, [prompter] {
        return prompter->Ask({"Continue?", "Vantora", PromptButtons::YesNo, PromptIcon::Question,
                              PromptAnswer::Yes});
    });
    EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout);
    prompter->Close();
    EXPECT_EQ(answer.get(), PromptAnswer::Yes);
    // The box it had queued is not shown any more.
    prompter.reset();
    ProcessPendingEvents();
}

TEST(QtPrompter, DismissClosesEveryOpenBoxWithItsUnattendedAnswer) {
    // A box asked while another is open (a timer's question over start-up's, say): a
    // termination signal closes both, the inner one first, each with the answer it gives
    // nobody, and asks nothing more.
    auto prompter = std::make_shared<CQtPrompter>();
    std::optional<PromptAnswer> inner;
    QTimer::singleShot(50, [&] {
        inner =
            prompter->Ask({"There are 3 messages that are waiting to be sent.", "Please Confirm",
                           PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::Yes});
    });
    QTimer::singleShot(150, [&] { prompter->Dismiss(); });
    const PromptAnswer outer = prompter->Ask({"To proceed, you must first select an adapter.",
                                              "Continue?",
                                              PromptButtons::YesNo,
                                              PromptIcon::Question,
                                              {}});
    EXPECT_EQ(outer, PromptAnswer::No);
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(*inner, PromptAnswer::Yes);
    EXPECT_EQ(
        prompter->Ask({"Continue?", "Vantora", PromptButtons::OkCancel, PromptIcon::Question, {}}),
        PromptAnswer::Cancel);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) && widget->isVisible());
}

TEST(OpenDialogs, ATerminationSignalCancelsTheOpenDialogsInnermostFirst) {
    // A dialog opened from another (the address entry over the adapter dialog, say): both
    // close as their Cancel buttons would, and the code that opened them goes on.
    testkit::ScopedLogCapture log(LOG_INFO);
    QDialog outer;
    outer.setWindowTitle("Select The Network Adapter And Packet Capture Filter");
    std::optional<int> innerResult;
    int cancelled = 0;
    QTimer::singleShot(50, [&] {
        QDialog inner(&outer);
        inner.setWindowTitle("Enter an IP Address or Sub-Net Segment or an IP Address Range");
        QTimer::singleShot(50, [&] { cancelled = CancelOpenDialogs(); });
        innerResult = inner.exec();
    });
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    ASSERT_TRUE(innerResult.has_value());
    EXPECT_EQ(*innerResult, QDialog::Rejected);
    EXPECT_EQ(cancelled, 2);
    EXPECT_EQ(log.Count("Dialog \"Enter an IP Address or Sub-Net Segment or an IP Address "
                        "Range\" closed by a termination signal (cancelled)"),
              1);
    EXPECT_EQ(CancelOpenDialogs(), 0);
}

TEST(StatusDialog, TheLoadsCallsShowTheProgressAndACancelIsKept) {
    QWidget parent;
    CStatusDlg status(&parent);
    QProgressDialog* dialog = status.GetDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    std::thread([&status] {
        status.SetTitleText("Loading LibPCap Capture File...");
        status.SetDetailText("1,024 of 4,096 bytes");
        EXPECT_FALSE(status.SetProgress(25));
    }).join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->value(), 25);
    EXPECT_EQ(dialog->labelText(), "Loading LibPCap Capture File...\n1,024 of 4,096 bytes");
    // The user presses Cancel.
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_TRUE(status.SetProgress(30));
    std::thread([&status] { status.HideProgress(); }).join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog->isVisible(); }));
    // The next load starts afresh.
    EXPECT_FALSE(status.SetProgress(0));
}

TEST(StatusDialog, CallsAfterTheWindowWentShowNothing) {
    auto parent = std::make_unique<QWidget>();
    CStatusDlg status(parent.get());
    parent.reset();
    EXPECT_EQ(status.GetDialog(), nullptr);
    status.SetDetailText("Analyzing Data...");
    EXPECT_FALSE(status.SetProgress(50));
    status.HideProgress();
    ProcessPendingEvents();
}

TEST(AboutDialog, ShowsTheVersionAndTheBuildDate) {
    CAboutDlg about(nullptr);
    EXPECT_EQ(about.windowTitle(), "About Vantora...");
    EXPECT_EQ(about.findChild<QLabel*>("Version")->text(), "Version 3.12.1");
    EXPECT_EQ(about.findChild<QLabel*>("Compiled")->text(), QString("Compiled ") + __DATE__);
}

} // namespace
