// "Recording Settings" offscreen and as the window's start reaches it: what it shows per
// capture mode, the reload box following the count, the extension following the format, an
// existing file asked about, Cancel storing nothing and ending the start, and OK's values
// reaching the recording writer (the file it writes, in the format chosen).
#include "ui/settings/RecordingDlg.h"

#include "SettingsDialogKit.h"
#include "capture/NetworkStatistics.h"
#include "capture/PCapAdapters.h"
#include "capture/PacketAnalyzer.h"
#include "capture/RecordingWriter.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "platform/UserPrompt.h"
#include "shell/AppGlobals.h"
#include "shell/FrameCommands.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/FrameDialogs.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/FreePortRange.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/reports/ReportTestKit.h"
#include "ui/settings/SettingsDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class RecordingDialogTest : public testing::Test {
protected:
    void SetUp() override { Configuration.Load(std::string(), 1, dir.Path().string()); }
    void TearDown() override { Configuration.SetDefaults(); }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::TempDir dir;
};

TEST_F(RecordingDialogTest, ShowsTheOptionsPerModeAndTheReloadBoxFollowsTheCount) {
    CRecordingDlg dialog(nullptr, CAPTURE_MODE_RECORD);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Recording Settings");
    EXPECT_EQ(dialog.FileName()->text().toStdString(),
              (dir / "Dump Files" / "VantoraRecording.Vora").string());
    EXPECT_TRUE(dialog.VantoraButton()->isChecked());
    EXPECT_EQ(dialog.FileSize()->text(), "0");
    EXPECT_EQ(dialog.FileCount()->text(), "1");
    EXPECT_TRUE(dialog.Note()->isVisible());
    EXPECT_TRUE(dialog.AutoReplay()->isVisible());
    EXPECT_FALSE(dialog.AutoReplay()->isChecked());
    EXPECT_FALSE(dialog.findChild<QLineEdit*>("1164")->isVisible()) << "the buffer is hidden";
    testkit::SaveSettingsScreenshot(dialog, "RecordingSettingsRecordOnly");
    dialog.FileCount()->setText("12");
    EXPECT_FALSE(dialog.AutoReplay()->isVisible());
    dialog.FileCount()->setText("1");
    EXPECT_TRUE(dialog.AutoReplay()->isVisible());

    QTest::mouseClick(dialog.WinPcapButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.FileName()->text().toStdString(),
              (dir / "Dump Files" / "VantoraRecording.pcap").string());
    QTest::mouseClick(dialog.VantoraButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.FileName()->text().endsWith("VantoraRecording.Vora"));
    dialog.FileName()->setText("/var/tmp/plain");
    QTest::mouseClick(dialog.WinPcapButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.FileName()->text(), "/var/tmp/plain");

    CRecordingDlg analyzing(nullptr, CAPTURE_MODE_ANALYZE_AND_RECORD);
    analyzing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&analyzing));
    EXPECT_FALSE(analyzing.Note()->isVisible());
    EXPECT_FALSE(analyzing.AutoReplay()->isVisible());
    testkit::SaveSettingsScreenshot(analyzing, "RecordingSettingsAnalyzeAndRecord");
}

TEST_F(RecordingDialogTest, BrowseStartsAtTheStoredNameAndPutsTheChosenPathInTheBox) {
    Configuration.SetRecordingFilename((dir / "stored.Vora").string());
    CRecordingDlg dialog(nullptr, CAPTURE_MODE_ANALYZE_AND_RECORD);
    dialog.show();
    dialog.FileName()->setText("typed meanwhile.Vora");
    const std::string chosen = (dir / "chosen.pcap").string();
    QStringList offered;
    QString startedAt;
    testkit::WhenModal<QFileDialog>([&](QFileDialog& files) {
        offered = files.nameFilters();
        startedAt = files.selectedFiles().value(0);
        files.selectNameFilter("All Files (*)");
        if (auto* name = files.findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(chosen));
        else
            files.selectFile(QString::fromStdString(chosen));
        // As the Save button does (the slot is not public).
        QMetaObject::invokeMethod(&files, "accept", Qt::DirectConnection);
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>("1033"), Qt::LeftButton);
    EXPECT_EQ(startedAt.toStdString(), (dir / "stored.Vora").string());
    EXPECT_EQ(offered,
              (QStringList{"Vantora Capture Files (*.Vora)",
                           "WinPCap Capture Files (*.pcap *.cap *.dat)", "All Files (*)"}));
    EXPECT_EQ(dialog.FileName()->text().toStdString(), chosen);
    EXPECT_TRUE(dialog.VantoraButton()->isChecked()) << "the format buttons stay as they are";
}

TEST_F(RecordingDialogTest, RefusalsCancelAndANoStoreNothing) {
    Configuration.SetAutoReplay(true);
    const std::string existing = (dir / "kept.Vora").string();
    std::ofstream(existing) << "an earlier recording";
    struct Case {
        const char* name;
        void (*fill)(CRecordingDlg&, const std::string&);
        std::vector<PromptAnswer> answers;
        const char* caption; // of the last box; nullptr: none
        bool accepted;
    } cases[] = {
        {"no file name",
         [](CRecordingDlg& d, const std::string&) { d.FileName()->clear(); },
         {},
         "Filename Error",
         false},
        {"no count, format switched",
         [](CRecordingDlg& d, const std::string&) {
             QTest::mouseClick(d.WinPcapButton(), Qt::LeftButton);
             d.FileSize()->setText("5");
             d.FileCount()->clear();
         },
         {},
         "File Count Error",
         false},
        {"an existing file, No",
         [](CRecordingDlg& d, const std::string& file) {
             d.FileName()->setText(QString::fromStdString(file));
             d.FileSize()->setText("5");
         },
         {PromptAnswer::No},
         "Please Confirm",
         false},
        {"cancelled",
         [](CRecordingDlg& d, const std::string&) { d.FileSize()->setText("9"); },
         {},
         nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingDlg dialog(nullptr, CAPTURE_MODE_ANALYZE_AND_RECORD);
        dialog.show();
        c.fill(dialog, existing);
        prompter->Script(c.answers);
        const size_t asked = prompter->Requests().size();
        if (c.caption)
            dialog.accept();
        else
            dialog.reject();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.caption) {
            ASSERT_EQ(prompter->Requests().size(), asked + 1);
            EXPECT_EQ(prompter->Requests().back().caption, c.caption);
        }
        EXPECT_EQ(Configuration.GetRecordingFilename(), "VantoraRecording.Vora");
        EXPECT_TRUE(Configuration.GetRecordingFileVantoraMode());
        EXPECT_EQ(Configuration.GetRecordingMaximumFileSize(), 0);
        EXPECT_TRUE(Configuration.GetAutoReplay());
    }
    EXPECT_EQ(prompter->Requests()[2].text,
              existing + " already exists:\nDo you want to overwrite it?");

    // Analyze & Record with one file: the hidden, cleared reload box turns Auto Replay off.
    CRecordingDlg dialog(nullptr, CAPTURE_MODE_ANALYZE_AND_RECORD);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Configuration.GetRecordingFilename(),
              (dir / "Dump Files" / "VantoraRecording.Vora").string());
    EXPECT_FALSE(Configuration.GetAutoReplay());
}

// The window's start in a recording mode: the dialog comes first, Cancel ends the start, OK's
// file and format are what the recording writer writes.
class RecordingStartTest : public RecordingDialogTest {
protected:
    void SetUp() override {
        RecordingDialogTest::SetUp();
        if (!testkit::CanCaptureLoopback())
            GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
        ASSERT_EQ(PCapAdapterList.Load(), 1);
        NoCaptureAdapters = 0;
        g_QuietMode.store(false);
        Configuration.SetNetworkAdapters("lo");
        Configuration.SetPacketFilter("udp port " + std::to_string(port.First()));
        InstallSettingsDialogs();
        window = std::make_shared<CMainFrameWindow>(false);
        ASSERT_TRUE(window->Create(doc));
        frame = window->GetFrame();
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        window.reset();
        QApplication::processEvents();
        SetFrameDialogs({});
        CaptureMode.store(CAPTURE_MODE_ANALYZE);
        RecordingDialogTest::TearDown();
    }
    void SendUdp(int count) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port.First()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const char payload[] = "recorded over loopback";
        for (int i = 0; i < count; ++i)
            sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(fd);
    }

    testkit::FreePortRange port{1};
    testkit::ScopedLogCapture log{LOG_INFO};
    CVantoraDoc doc;
    std::shared_ptr<CMainFrameWindow> window;
    CMainFrame* frame = nullptr;
};

TEST_F(RecordingStartTest, TheDialogComesBeforeTheStartAndItsValuesReachTheWriter) {
    // Analyze only: no dialog.
    ASSERT_TRUE(frame->RunCommand(ID_START_ANALYZER));
    EXPECT_TRUE(doc.IsRunning());
    doc.StopAnalyzer(false);

    // Record Only, Cancel: no run.
    frame->GetModeCombo()->setCurrentIndex(2);
    bool shown = false;
    testkit::WhenModal<CRecordingDlg>([&shown](CRecordingDlg& dialog) {
        shown = dialog.Note()->isVisible();
        dialog.reject();
    });
    frame->RunCommand(ID_START_ANALYZER);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_FALSE(doc.IsRecording());

    // Analyze & Record, libpcap into a file of the test's: the writer writes that file.
    frame->GetModeCombo()->setCurrentIndex(1);
    const fs::path chosen = dir / "probe.Vora";
    testkit::WhenModal<CRecordingDlg>([&chosen](CRecordingDlg& dialog) {
        dialog.FileName()->setText(QString::fromStdString(chosen.string()));
        QTest::mouseClick(dialog.WinPcapButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    frame->RunCommand(ID_START_ANALYZER);
    ASSERT_TRUE(doc.IsRunning());
    EXPECT_TRUE(doc.IsRecording());
    const fs::path written = dir / "probe.pcap";
    EXPECT_EQ(Configuration.GetRecordingFilename(), written.string());
    SendUdp(3);
    EXPECT_TRUE(testkit::WaitUntil([&] {
        return testkit::ReadFile(written).find("recorded over loopback") != std::string::npos;
    }));
    doc.StopAnalyzer(false);
    const std::string bytes = testkit::ReadFile(written);
    ASSERT_GE(bytes.size(), 24u);
    // A libpcap file's magic, in this machine's byte order.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xd4\xc3\xb2\xa1", 4));
    EXPECT_FALSE(fs::exists(chosen));
}

TEST_F(RecordingStartTest, TheReloadBoxReplaysTheRecordingWhenTheRunStops) {
    // The stop's request for the replay reaches the frame as the program's messages do.
    ScopedViewMessageSink sink(window);
    frame->GetModeCombo()->setCurrentIndex(2);
    const fs::path recording = dir / "reload.Vora";
    testkit::WhenModal<CRecordingDlg>([&recording](CRecordingDlg& dialog) {
        dialog.FileName()->setText(QString::fromStdString(recording.string()));
        dialog.FileCount()->setText("1");
        dialog.AutoReplay()->setChecked(dialog.AutoReplay()->isVisible());
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    frame->RunCommand(ID_START_ANALYZER);
    ASSERT_TRUE(doc.IsRunning());
    EXPECT_TRUE(Configuration.GetAutoReplay());
    SendUdp(4);
    // Record Only analyzes nothing: the writer's own count tells the datagrams were taken.
    ASSERT_TRUE(testkit::WaitUntil([] { return GetRecordingBytesInFile() >= 4 * (12 + 42); }));

    // The stop replays the recording at once: its datagrams are analyzed again.
    ASSERT_TRUE(frame->RunCommand(ID_STOP_ANALYZER));
    EXPECT_TRUE(QTest::qWaitFor([] { return NetPackets(NetRow::UDP) == 4; }, 30000))
        << NetPackets(NetRow::UDP);
    EXPECT_TRUE(doc.WaitForLoad(std::chrono::seconds(30)));
    EXPECT_GE(fs::file_size(recording), 20u + 4 * (12 + 42));
}

TEST_F(RecordingStartTest, OnlyAnAttendedLiveStartInARecordingModeAsks) {
    struct Case {
        const char* name;
        int mode;
        bool quiet;
        bool asked;
    } cases[] = {
        {"analyze only", CAPTURE_MODE_ANALYZE, false, false},
        {"analyze and record", CAPTURE_MODE_ANALYZE_AND_RECORD, false, true},
        {"record only", CAPTURE_MODE_RECORD, false, true},
        {"record only, quiet", CAPTURE_MODE_RECORD, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        doc.SetRecordingSettingsDialog([&asked, &c](int mode) {
            EXPECT_EQ(mode, c.mode);
            ++asked;
            return true;
        });
        CaptureMode.store(c.mode);
        UserPrompt::SetQuiet(c.quiet);
        EXPECT_EQ(doc.StartAnalyzer(), 1);
        UserPrompt::SetQuiet(false);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        doc.StopAnalyzer(false);
    }
}

} // namespace
