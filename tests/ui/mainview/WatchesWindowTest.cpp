// A watch entered through the Edit menu's "Watches" dialog of the program's window marks the
// matching call of the next replay watched: it is listed under User Watches and its capture,
// record and media files are written; the other call is not. tshark: wiki__sip-rtp-g711 holds
// two SIP calls, Call-IDs 1-1966@10.0.2.20 (ended with a BYE) and 1-1968@10.0.2.20, one RTP
// stream each. A call filter entered through "Call Filters" keeps the other call out.
#include "ProgramWindowFixture.h"
#include "calls/DataConnectionList.h"
#include "calls/SipCall.h"
#include "capture/PCapAdapters.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "shell/AppGlobals.h"
#include "shell/FrameCommands.h"
#include "shell/gui/FrameDialogs.h"
#include "shell/gui/MainFrameWindow.h"
#include "shell/gui/VantoraView.h"
#include "tests/kit/TestPaths.h"
#include "tests/ui/settings/SettingsDialogKit.h"
#include "ui/mainview/StationViewFrame.h"
#include "ui/model/ListIds.h"
#include "ui/settings/CallFilterDlg.h"
#include "ui/settings/WatchDlg.h"
#include "ui/settings/WatchesDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kWatchedCall = "1-1966@10.0.2.20";
constexpr const char* kOtherCall = "1-1968@10.0.2.20";

// Types the value into the dialog, adds it, ticks "Persistent" and presses OK.
void EnterValue(QDialog& dialog, const char* value) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::number(CWatchDialogModel::kValue));
    QTest::keyClicks(edit, value);
    QTest::mouseClick(
        dialog.findChild<QPushButton*>(QString::number(CWatchDialogModel::kAddSingle)),
        Qt::LeftButton);
    dialog.findChild<QCheckBox*>(QString::number(CWatchDialogModel::kPersistent))->setChecked(true);
    testkit::SaveSettingsScreenshot(dialog, dialog.objectName() + "InTheWindow");
    QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
}

class WatchesWindowTest : public ProgramWindowFixture {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        for (const char* folder : {"Capture Files", "Record Files", "Audio Capture Files",
                                   "Video Capture Files", "Trace Files"})
            fs::create_directory(dir / folder);
        fs::current_path(dir.Path());
        g_Watches.clear();
        g_CallFilters.RemoveAll();
        InstallWatchesDialogs();
        ASSERT_NO_FATAL_FAILURE(ProgramWindowFixture::SetUp());
    }
    void LoadOptions() override {
        ProgramWindowFixture::LoadOptions();
        Configuration.SetWatchesFile((dir / "Watches.lst").string());
        Configuration.SetCallFiltersFile((dir / "CallFilters.lst").string());
        Configuration.SetCaptureWatches(true);
        Configuration.SetRecordWatches(true);
        Configuration.SetCaptureMedia(true);
        Configuration.SetCaptureErrors(false);
        Configuration.SetMaxCalls(10);
        WatchesFileState().Clear();
        CallFiltersFileState().Clear();
    }
    void TearDown() override {
        ProgramWindowFixture::TearDown();
        FrameDialogs dialogs = GetFrameDialogs();
        dialogs.watches = nullptr;
        dialogs.callFilters = nullptr;
        SetFrameDialogs(std::move(dialogs));
        g_Watches.clear();
        g_CallFilters.RemoveAll();
        Configuration.SetDefaults();
        fs::current_path(m_previous);
    }

    // The SIP calls of the run, by Call-ID, with whether each was watched.
    std::map<std::string, bool> Calls() {
        std::map<std::string, bool> calls;
        for (const auto& connection : InactiveConnectionList().Snapshot())
            if (auto* call = dynamic_cast<CSipCall*>(connection.get()))
                calls[call->GetCallID()] = call->IsWatched();
        for (const auto& connection : ActiveConnectionList().Snapshot())
            if (auto* call = dynamic_cast<CSipCall*>(connection.get()))
                calls[call->GetCallID()] = call->IsWatched();
        return calls;
    }

    testkit::TempDir dir;
    fs::path m_previous;
};

TEST_F(WatchesWindowTest, AWatchEnteredInTheDialogMarksTheMatchingCallOfTheNextReplay) {
    QAction* watches = frame->GetAction(ID_WATCHES);
    ASSERT_NE(watches, nullptr);
    frame->UpdateCommandStates();
    ASSERT_TRUE(watches->isEnabled());
    testkit::WhenModal<CWatchDlg>([](CWatchDlg& dialog) { EnterValue(dialog, kWatchedCall); });
    watches->trigger();
    ASSERT_EQ(g_Watches.size(), 1u);
    EXPECT_EQ(testkit::ReadFile(dir / "Watches.lst"), std::string(kWatchedCall) + "\n");

    ImportThroughTheMenu(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"));
    EXPECT_EQ(Calls(), (std::map<std::string, bool>{{kWatchedCall, true}, {kOtherCall, false}}));
    CTabList* list = view->Lists().Find(kWatchList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Rows().GetCount(), 1);
    const auto listed = list->Rows().GetObject(0).As<CVoIPCall>();
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->GetCallIdentifierText(), kWatchedCall);
    // Its capture and record files, and the capture of its one stream.
    const std::vector<fs::path> captures = testkit::FilesIn(dir / "Capture Files");
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(fs::absolute(captures[0]), fs::absolute(listed->GetCaptureFileName()));
    EXPECT_GT(fs::file_size(captures[0]), 1000u);
    EXPECT_EQ(testkit::FilesIn(dir / "Record Files").size(), 1u);
    EXPECT_EQ(testkit::FilesIn(dir / "Audio Capture Files").size(), 1u);
    view->MainTabBar()->setCurrentIndex(6);
    Settle();
    testkit::SaveSettingsScreenshot(*frame, "WatchedCallAfterTheDialog");
}

TEST_F(WatchesWindowTest, ACallFilterEnteredInTheDialogKeepsTheOtherCallOut) {
    QAction* filters = frame->GetAction(ID_CALL_FILTERS);
    ASSERT_NE(filters, nullptr);
    frame->UpdateCommandStates();
    ASSERT_TRUE(filters->isEnabled());
    testkit::WhenModal<CCallFilterDlg>(
        [](CCallFilterDlg& dialog) { EnterValue(dialog, kWatchedCall); });
    filters->trigger();
    ASSERT_EQ(g_CallFilters.GetCount(), 1u);
    EXPECT_EQ(testkit::ReadFile(dir / "CallFilters.lst"), std::string(kWatchedCall) + "\n");

    ImportThroughTheMenu(testkit::SharedTestData("wiki__sip-rtp-g711.pcap"));
    EXPECT_EQ(Calls(), (std::map<std::string, bool>{{kWatchedCall, false}}));
}

// The station window of a quiet run has "&Watches..." too; its frame opens the dialog.
TEST(WatchesStationWindowTest, TheStationFrameOpensTheWatchesDialog) {
    testkit::QtAppFirst app;
    testkit::ScopedLogCapture log;
    testkit::TempDir dir;
    Configuration.SetDefaults();
    Configuration.SetWatchesFile((dir / "Watches.lst").string());
    WatchesFileState().Clear();
    g_Watches.clear();
    InstallWatchesDialogs();
    NoCaptureAdapters = 1;
    g_QuietMode.store(true);
    CVantoraDoc doc;
    {
        auto window = std::make_shared<CMainFrameWindow>(true);
        ASSERT_TRUE(window->Create(doc));
        AttachStationView(*window);
        CMainFrame* frame = window->GetFrame();
        ASSERT_NE(dynamic_cast<CVantoraView*>(frame->centralWidget()), nullptr);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        frame->UpdateCommandStates();
        QAction* watches = frame->GetAction(ID_WATCHES);
        ASSERT_NE(watches, nullptr);
        ASSERT_TRUE(watches->isEnabled());
        testkit::WhenModal<CWatchDlg>([](CWatchDlg& dialog) { EnterValue(dialog, "station"); });
        watches->trigger();
        window.reset();
        QApplication::processEvents();
    }
    EXPECT_EQ(g_Watches.size(), 1u);
    EXPECT_EQ(testkit::ReadFile(dir / "Watches.lst"), "station\n");
    g_Watches.clear();
    g_QuietMode.store(false);
    NoCaptureAdapters = 0;
    FrameDialogs dialogs = GetFrameDialogs();
    dialogs.watches = nullptr;
    dialogs.callFilters = nullptr;
    SetFrameDialogs(std::move(dialogs));
    Configuration.SetDefaults();
}

TEST(WatchesWindowXTest, PassesOnAnXServer) {
    testkit::ExpectPassesOnAnXServer("WatchesWindowTest.*:WatchesStationWindowTest.*", 180s);
}

} // namespace
