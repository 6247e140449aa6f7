#include "ProgramWindowFixture.h"

#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "capture/PCapAdapters.h"
#include "core/Configuration.h"
#include "shell/AppGlobals.h"
#include "shell/FrameCommands.h"
#include "shell/GlobalObjects.h"
#include "shell/Installation.h"
#include "tests/shell/gui/MainFrameTestKit.h"
#include "ui/mainview/MainViewFrame.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

void ProgramWindowFixture::LoadOptions() {
    Configuration.SetDefaults();
}

void ProgramWindowFixture::SetUp() {
    LoadOptions();
    Configuration.SetStopAnalyzerOnImportEOF(true);
    RegistrationTable().RemoveAll();
    SipCallList().Clear();
    // As start-up does: the lists that a new run empties, and the program's wiring.
    RegisterViewConnectionLists();
    ASSERT_EQ(InstallAnalysis(), 0);
    NoCaptureAdapters = 1;
    g_QuietMode.store(false);
    window = std::make_shared<CMainFrameWindow>(false);
    ASSERT_TRUE(window->Create(doc));
    AttachMainView(*window);
    sink = std::make_unique<ScopedViewMessageSink>(window);
    frame = window->GetFrame();
    view = dynamic_cast<CMainView*>(frame->centralWidget());
    ASSERT_NE(view, nullptr);
    window->Show(false);
    frame->showNormal();
    frame->resize(1400, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
}

void ProgramWindowFixture::TearDown() {
    doc.StopAnalyzer(false);
    doc.WaitForLoad(10s);
    if (view)
        view->DrainMessages();
    sink.reset();
    window.reset();
    QApplication::processEvents();
    NoCaptureAdapters = 0;
}

void ProgramWindowFixture::ImportThroughTheMenu(const std::filesystem::path& path) {
    QAction* import = frame->GetAction(ID_FILE_IMPORT_CAPTURE);
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->isEnabled());
    ChooseFileWhenAsked(path.string());
    import->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !doc.IsRunning(); }, 60000)) << path;
    Settle();
}

void ProgramWindowFixture::ImportThroughTheDocument(const std::filesystem::path& path) {
    ASSERT_TRUE(doc.OnFileImportEtherealCapture(path.string()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !doc.IsRunning(); }, 60000)) << path;
    Settle();
}

void ProgramWindowFixture::Settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        view->DrainMessages();
    }
}
