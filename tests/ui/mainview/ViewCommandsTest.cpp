// The view's commands of the frame's menus, shortcuts and toolbar, and the rogue streams'
// right-click commands, in the program's window as start-up builds it: the main frame with the
// main view attached, real calls and streams from captures imported through the document's
// import command. Each item is enabled exactly when it can act, and then does what it says.
#include "ProgramWindowFixture.h"
#include "QtTestApp.h"

#include "calls/VoIPCall.h"
#include "capture/CaptureFile.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "media/MediaCaptureFile.h"
#include "media/RTP_Media_Channel.h"
#include "shell/FrameCommands.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/ListIds.h"
#include "ui/model/ListMenus.h"
#include "ui/model/MainTabs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Main tab indexes, as the tab control orders them.
constexpr int kNetworkMonitorIndex = 0;
constexpr int kActiveCallsTab = 1;
constexpr int kRecentErrorsTab = 3;
constexpr int kUserAlertsTab = 4;
constexpr int kOtherAudioTab = 8;
constexpr int kRegistrationsTab = 10;

// Answers the next save dialog with `path` typed into its name field, as a user does.
void AnswerSaveDialog(const std::string& path) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(path));
        else
            dialog->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        timer->deleteLater();
    });
    timer->start(20);
}

// The frames of a native capture file, or -1 when it is not one.
int NativeFrames(const fs::path& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;
    NativeCaptureFile::CRecordReader reader(file);
    int frames = reader.ReadMagic() ? 0 : -1;
    while (frames >= 0) {
        const auto result = reader.Next();
        if (result == NativeCaptureFile::CRecordReader::Result::End)
            break;
        if (result != NativeCaptureFile::CRecordReader::Result::Record) {
            frames = -1;
            break;
        }
        ++frames;
    }
    std::fclose(file);
    return frames;
}

// The frame rows a call holds, which its capture file carries.
int FrameRows(CVoIPCall& call) {
    int frames = 0;
    call.GetPacketRows().ForEach([&frames](const CPacketRow& row) {
        if (row.packetType == CDataConnection::kFrameRowType)
            ++frames;
    });
    return frames;
}

class ViewCommandsTest : public ProgramWindowFixture {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        for (const char* folder : {"Capture Files", "Record Files", "Audio Capture Files",
                                   "Video Capture Files", "Trace Files"})
            fs::create_directory(dir / folder);
        fs::current_path(dir.Path());
        SetCreatedFileCount(0);
        ASSERT_NO_FATAL_FAILURE(ProgramWindowFixture::SetUp());
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }

    void LoadOptions() override {
        ProgramWindowFixture::LoadOptions();
        // A failed call's capture would otherwise be written at its end, before the command.
        Configuration.SetCaptureErrors(false);
        Configuration.SetCaptureMediaFormat(MEDIA_CAPTURE_PACKETIZED);
    }

    void TearDown() override {
        ProgramWindowFixture::TearDown();
        Configuration.SetCaptureMediaFormat(MEDIA_CAPTURE_PAYLOAD);
        SetCreatedFileCount(0);
        fs::current_path(m_previous);
    }

    void Import(const char* capture) { ImportThroughTheDocument(testkit::SharedTestData(capture)); }

    void ChooseTab(int index) {
        view->MainTabBar()->setCurrentIndex(index);
        Settle();
    }

    CTabListCtrl* ShownList() {
        const MainTab* tab = MainTabAt(view->MainTabBar()->currentIndex());
        return tab ? view->FindListCtrl(tab->listId) : nullptr;
    }

    // Clicks the row of the shown list as the operator does.
    void ClickRow(int row) {
        CTabListCtrl* ctrl = ShownList();
        ASSERT_NE(ctrl, nullptr);
        ASSERT_LT(row, ctrl->model()->rowCount());
        const QRect cell = ctrl->visualRect(ctrl->model()->index(row, 1));
        QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, {}, cell.center());
        Settle();
    }

    // The row of the shown list whose object is a call in (not in) an ended state.
    int FindRow(bool ended) {
        CTabListCtrl* ctrl = ShownList();
        CListRows& rows = ctrl->GetList().Rows();
        for (int row = 0; row < rows.GetCount(); ++row) {
            const auto call = rows.GetObject(row).As<CVoIPCall>();
            if (call && (call->GetState() >= STATE_COMPLETED) == ended)
                return row;
        }
        return -1;
    }

    // Alt and the key, to the program's window, which the import's status dialog left.
    void PressKey(Qt::Key key) {
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame, key, Qt::AltModifier);
    }

    // The items as the frame shows them now, without asking for an update.
    bool Enabled(unsigned id) {
        QAction* action = frame->GetAction(id);
        return action != nullptr && action->isEnabled();
    }

    testkit::TempDir dir;
    fs::path m_previous;
};

// One row of the table: a tab, which row is selected, and the items' states.
struct StateCase {
    int tab;
    // -1: none selected; 0: a call still going; 1: an ended call or registration.
    int selection;
    bool capture;
    bool record;
    bool unlock;
};

TEST_F(ViewCommandsTest, TheItemsFollowTheTabAndTheSelectedCall) {
    Import("wiki__SIP_CALL_RTP_G711.pcap");
    // The two INVITE dialogs are still going (no BYE, no final response); the failed
    // registrations ended; the analyzer has stopped at the end of the file.
    const StateCase cases[] = {
        {kNetworkMonitorIndex, -1, false, false, false},
        {kActiveCallsTab, -1, false, false, false},
        // Still going: its capture waits for its end; with the analyzer stopped the active
        // call is not locked in the panels.
        {kActiveCallsTab, 0, false, true, false},
        {kRecentErrorsTab, -1, false, false, false},
        {kRecentErrorsTab, 1, true, true, true},
        {kRegistrationsTab, -1, false, false, false},
        {kUserAlertsTab, -1, false, false, false},
    };
    for (const StateCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << test.tab << " selection " << test.selection);
        ChooseTab(test.tab);
        if (CTabListCtrl* ctrl = ShownList())
            ctrl->GetList().DeselectAll();
        Settle();
        if (test.selection >= 0) {
            const int row = FindRow(test.selection == 1);
            ASSERT_GE(row, 0);
            ClickRow(row);
        }
        EXPECT_EQ(Enabled(ID_CAPTURE_CALL), test.capture);
        EXPECT_EQ(Enabled(ID_RECORD_CALL), test.record);
        EXPECT_EQ(Enabled(ID_UNLOCK_CALL), test.unlock);
        // The editors of watches and call filters were not handed to this window.
        EXPECT_FALSE(Enabled(ID_WATCHES));
        EXPECT_FALSE(Enabled(ID_CALL_FILTERS));
        // A disabled item does nothing, also when asked directly.
        if (!test.capture) {
            EXPECT_FALSE(frame->RunCommand(ID_CAPTURE_CALL));
        }
    }
    EXPECT_TRUE(testkit::FilesIn("Capture Files").empty());
    EXPECT_TRUE(testkit::FilesIn("Record Files").empty());
}

TEST_F(ViewCommandsTest, CaptureCallWritesTheChosenFileAndAltRStartsTheRecording) {
    Import("wiki__SIP_CALL_RTP_G711.pcap");
    ChooseTab(kRecentErrorsTab);
    const int ended = FindRow(true);
    ASSERT_GE(ended, 0);
    ClickRow(ended);
    const auto failed = ShownList()->GetList().Rows().GetObject(ended).As<CVoIPCall>();
    ASSERT_NE(failed, nullptr);

    // Alt+C opens the save dialog; the name typed gets the recordings' extension.
    const fs::path chosen = dir / "Capture Files" / "failed registration";
    AnswerSaveDialog(chosen.string());
    ASSERT_TRUE(Enabled(ID_CAPTURE_CALL));
    PressKey(Qt::Key_C);
    Settle();
    // The Capture menu, whose mnemonic is the same key, stays closed.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    const fs::path written = chosen.string() + ".Vora";
    ASSERT_TRUE(fs::exists(written)) << "no capture file";
    EXPECT_EQ(NativeFrames(written), FrameRows(*failed));
    EXPECT_GT(FrameRows(*failed), 0);
    EXPECT_EQ(failed->GetCaptureFileName(), written.string());
    // One capture per call: the item is greyed now.
    frame->UpdateCommandStates();
    EXPECT_FALSE(Enabled(ID_CAPTURE_CALL));

    // Alt+R on a call still going starts its recording with every frame so far.
    ChooseTab(kActiveCallsTab);
    const int going = FindRow(false);
    ASSERT_GE(going, 0);
    ClickRow(going);
    const auto call = ShownList()->GetList().Rows().GetObject(going).As<CVoIPCall>();
    ASSERT_TRUE(Enabled(ID_RECORD_CALL));
    PressKey(Qt::Key_R);
    Settle();
    EXPECT_TRUE(call->IsRecording());
    const auto recordings = testkit::FilesIn("Record Files");
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(fs::absolute(recordings[0]), fs::absolute(call->GetRecordFileName()));
    frame->UpdateCommandStates();
    EXPECT_FALSE(Enabled(ID_RECORD_CALL));
    // The recording ends with the call; what it holds so far is the call's frames.
    call->CloseRecordFile();
    EXPECT_EQ(NativeFrames(recordings[0]), FrameRows(*call));

    // Record Call on an ended call writes it whole and closes the file.
    ChooseTab(kRecentErrorsTab);
    ClickRow(ended);
    ASSERT_TRUE(Enabled(ID_RECORD_CALL));
    ASSERT_TRUE(frame->RunCommand(ID_RECORD_CALL));
    EXPECT_FALSE(failed->IsRecording());
    ASSERT_EQ(testkit::FilesIn("Record Files").size(), 2u);
    EXPECT_EQ(NativeFrames(failed->GetRecordFileName()), FrameRows(*failed));
}

TEST_F(ViewCommandsTest, UnlockClearsTheSelectionAndTheItemsFollow) {
    Import("wiki__SIP_CALL_RTP_G711.pcap");
    ChooseTab(kRecentErrorsTab);
    ClickRow(0);
    CTabListCtrl* ctrl = ShownList();
    ASSERT_EQ(ctrl->GetList().Rows().GetSelectedRow(), 0);
    ASSERT_TRUE(Enabled(ID_UNLOCK_CALL));
    // The toolbar's button, as the operator presses it.
    frame->GetAction(ID_UNLOCK_CALL)->trigger();
    Settle();
    EXPECT_EQ(ctrl->GetList().Rows().GetSelectedRow(), -1);
    EXPECT_TRUE(ctrl->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(view->GetSelectedListId(), kErrorList);
    EXPECT_FALSE(view->GetSelectedObject());
    // A refresh does not bring the selection back; the items are greyed until a row is chosen.
    view->Refresh();
    Settle();
    EXPECT_EQ(ctrl->GetList().Rows().GetSelectedRow(), -1);
    EXPECT_FALSE(Enabled(ID_UNLOCK_CALL));
    EXPECT_FALSE(Enabled(ID_CAPTURE_CALL));
    EXPECT_FALSE(Enabled(ID_RECORD_CALL));
}

// The rogue stream menu's items, by their command.
std::map<int, bool> MenuStates(CTabListCtrl& ctrl) {
    std::map<int, bool> states;
    const std::unique_ptr<QMenu> menu = ctrl.CreateContextMenu();
    if (menu)
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                states[action->data().toInt()] = action->isEnabled();
    return states;
}

TEST_F(ViewCommandsTest, TheRogueStreamMenuStartsAndStopsTheStreamsCaptureFile) {
    Import("wiki__Prueba2.pcap");
    ChooseTab(kOtherAudioTab);
    CTabListCtrl* ctrl = ShownList();
    ASSERT_NE(ctrl, nullptr);
    ASSERT_GT(ctrl->model()->rowCount(), 0) << "no rogue audio stream listed";
    // The view commands of the menus have nothing to act on here.
    ClickRow(0);
    EXPECT_FALSE(Enabled(ID_CAPTURE_CALL));
    EXPECT_FALSE(Enabled(ID_RECORD_CALL));
    EXPECT_FALSE(Enabled(ID_UNLOCK_CALL));

    const auto stream = ctrl->GetList().Rows().GetObject(0).As<CRTP_Media_Channel>();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(MenuStates(*ctrl),
              (std::map<int, bool>{{kCmdStartRogueCapture, true}, {kCmdStopRogueCapture, false}}));
    // The chosen item's command, as the popup hands it to its list.
    ctrl->GetList().OnCommand(kCmdStartRogueCapture);
    EXPECT_TRUE(stream->IsStreamCaptureOpen());
    const auto files = testkit::FilesIn("Audio Capture Files");
    ASSERT_EQ(files.size(), 1u);
    char ssrc[9];
    std::snprintf(ssrc, sizeof ssrc, "%08X", stream->ssrc);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.substr(0, 9), std::string(ssrc) + " ") << name;
    EXPECT_EQ(files[0].extension(), ".rogue");
    EXPECT_EQ(MenuStates(*ctrl),
              (std::map<int, bool>{{kCmdStartRogueCapture, false}, {kCmdStopRogueCapture, true}}));

    ctrl->GetList().OnCommand(kCmdStopRogueCapture);
    EXPECT_FALSE(stream->IsStreamCaptureOpen());
    // The packetized file is closed whole: header, end record and trailer.
    EXPECT_EQ(fs::file_size(files[0]),
              CPacketized::kHeaderSize + CPacketized::kRecordSize + CPacketized::kTrailerSize);
    EXPECT_EQ(MenuStates(*ctrl),
              (std::map<int, bool>{{kCmdStartRogueCapture, true}, {kCmdStopRogueCapture, false}}));
}

} // namespace
