#pragma once

#include "QtTestApp.h"

#include "shell/VantoraDoc.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "ui/mainview/MainView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

// The program's window as start-up builds it: the main frame over a real document with the
// main view attached, installed as the message bus's sink, shown at a size that holds every
// pane and exposed. No live capture: the frame asks for no adapter. The document's questions
// are answered by the recording prompter and the log is captured.
class ProgramWindowFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The run's options, set before the window is made; the defaults unless a test keeps its
    // own options file.
    virtual void LoadOptions();

    // As the operator does: File, Import, the file picked in the dialog. Returns once the
    // import ended and the view took its messages.
    void ImportThroughTheMenu(const std::filesystem::path& path);
    // The same import through the document's command, without the menu and its dialog.
    void ImportThroughTheDocument(const std::filesystem::path& path);
    // Runs the pending events and lets the view take the messages they posted.
    void Settle();

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_INFO};
    CVantoraDoc doc;
    std::shared_ptr<CMainFrameWindow> window;
    std::unique_ptr<ScopedViewMessageSink> sink;
    CMainFrame* frame = nullptr;
    CMainView* view = nullptr;
};
