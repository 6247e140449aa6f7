#pragma once

#include "core/Configuration.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Runs the user-interface thread's events until `done` holds or `timeout` passes.
inline bool ProcessEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void ProcessPendingEvents() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Answers the next open-file dialog with `path`, as a user picks the file (under "All Files")
// and presses Open.
inline void ChooseFileWhenAsked(const std::string& path) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // Any file, whatever the dialog's first filter lists, typed with its whole path.
        dialog->selectNameFilter("All Files (*)");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name != nullptr)
            name->setText(QString::fromStdString(path));
        else
            dialog->selectFile(QString::fromStdString(path));
        // As the Open button does (the slot is not public).
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        timer->deleteLater();
    });
    timer->start(20);
}

// The main frame over a real document, installed as the message bus's sink, its questions
// answered by the recording prompter, the log captured.
class MainFrameFixture : public ::testing::Test {
protected:
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_TRACE};
    testkit::TempDir dir;
    CVantoraDoc doc;
    std::shared_ptr<CMainFrameWindow> window;
    std::unique_ptr<ScopedViewMessageSink> sink;

    void SetUp() override;
    void TearDown() override;
    CMainFrame* Open(bool quiet = false);
};

// The frames of a libpcap capture written as a native recording, as the recording writer keeps
// them: the replay command's own kind of file.
bool WriteNativeRecording(const std::filesystem::path& capture, const std::filesystem::path& out);
