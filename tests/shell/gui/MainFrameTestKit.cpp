#include "tests/shell/gui/MainFrameTestKit.h"

#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "capture/PCapAdapters.h"
#include "shell/AppGlobals.h"

void MainFrameFixture::SetUp() {
    Configuration.SetDefaults();
    Configuration.SetStopAnalyzerOnImportEOF(true);
    RegistrationTable().RemoveAll();
    SipCallList().Clear();
    NoCaptureAdapters = 0;
    g_QuietMode.store(false);
}

void MainFrameFixture::TearDown() {
    doc.StopAnalyzer(false);
    doc.WaitForLoad(std::chrono::seconds(10));
    sink.reset();
    window.reset();
    ProcessPendingEvents();
    g_QuietMode.store(false);
    NoCaptureAdapters = 0;
}

CMainFrame* MainFrameFixture::Open(bool quiet) {
    window = std::make_shared<CMainFrameWindow>(quiet);
    if (!window->Create(doc))
        return nullptr;
    sink = std::make_unique<ScopedViewMessageSink>(window);
    doc.SetTitle("Untitled");
    window->Show(false);
    ProcessPendingEvents();
    return window->GetFrame();
}
