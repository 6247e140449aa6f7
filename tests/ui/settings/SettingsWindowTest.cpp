// The settings dialogs as the program's window reaches them: the start-up question leads to the
// adapter dialog, the Edit menu's sheet changes a Calls value, and a restart of the program
// captures with what the dialogs stored. A start with a filter that does not compile offers the
// adapter dialog; the settings summary opens at start-up without holding it up.
#include "SettingsDialogKit.h"
#include "capture/PCapAdapters.h"
#include "core/Configuration.h"
#include "shell/AppGlobals.h"
#include "shell/FrameCommands.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/FrameDialogs.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/mainview/MainViewFrame.h"
#include "ui/mainview/ProtocolFilters.h"
#include "ui/settings/AdapterDlg.h"
#include "ui/settings/SettingsCallPage.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/settings/SettingsSheet.h"
#include "ui/settings/SettingsSummary.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <sys/wait.h>

#include <csignal>
#include <fstream>

namespace {

using namespace std::chrono_literals;

// Marks the loopback adapter, switches HTTP on and presses OK.
void ChooseLoopbackWithHttp(CAdapterDlg& dialog) {
    for (int i = 0; i < dialog.Adapters()->topLevelItemCount(); ++i)
        dialog.Adapters()->topLevelItem(i)->setSelected(
            dialog.Adapters()->topLevelItem(i)->text(3) == "lo");
    QTest::mouseClick(dialog.SelectButton(), Qt::LeftButton);
    dialog.Protocols()->item(3)->setCheckState(Qt::Checked);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
}

class SettingsWindowTest : public testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir / "Vantora.cfg")
            << "[Configuration]\nLogLevel=2\nAutoStart=TRUE\nShow Settings=FALSE\n";
        Configuration.Load(std::string(), 1, dir.Path().string());
        ASSERT_EQ(PCapAdapterList.Load(), 1);
        NoCaptureAdapters = 0;
        g_QuietMode.store(false);
        InstallSettingsDialogs();
    }
    void TearDown() override {
        doc.StopAnalyzer(true);
        window.reset();
        QApplication::processEvents();
        SetFrameDialogs({});
        Configuration.SetDefaults();
        NoCaptureAdapters = 0;
    }
    CMainFrame* Open() {
        window = std::make_shared<CMainFrameWindow>(false);
        if (!window->Create(doc))
            return nullptr;
        return window->GetFrame();
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_INFO};
    testkit::TempDir dir;
    CVantoraDoc doc;
    std::shared_ptr<CMainFrameWindow> window;
};

TEST_F(SettingsWindowTest, WhatTheDialogsStoreIsInEffectAfterARestart) {
    // No adapter chosen: the frame asks, and Yes opens the adapter dialog.
    prompter->Script({PromptAnswer::Yes});
    testkit::WhenModal<CAdapterDlg>(ChooseLoopbackWithHttp);
    CMainFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].caption, "Continue?");
    EXPECT_EQ(Configuration.GetNetworkAdapters(), "lo");
    const std::string filter = Configuration.GetPacketFilter();
    EXPECT_NE(filter.find("or (tcp port 80)"), std::string::npos) << filter;
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->GetAction(ID_START_ANALYZER)->isEnabled());
    // The title names the chosen adapter's addresses.
    EXPECT_NE(frame->windowTitle().indexOf(" on 127.0.0.1"), -1)
        << frame->windowTitle().toStdString();

    for (unsigned id : {ID_SETTINGS, ID_SELECT_ADAPTER, ID_SETTINGS_SUMMARY})
        EXPECT_TRUE(frame->GetAction(id)->isEnabled()) << id;
    testkit::WhenModal<CSettingsSheet>([](CSettingsSheet& sheet) {
        sheet.Tabs()->setCurrentIndex(1);
        QApplication::processEvents();
        auto* calls = dynamic_cast<CSettingsCallPage*>(sheet.Tabs()->currentWidget());
        calls->Box(CSettingsCallPageModel::kMaxCalls)->setText("77");
        testkit::SaveSettingsScreenshot(sheet, "SettingsSheetInTheWindow");
        QTest::mouseClick(sheet.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    frame->GetAction(ID_SETTINGS)->trigger();
    EXPECT_EQ(Configuration.GetMaxCallsSetting(), 77);
    const std::string saved = testkit::ReadFile(dir / "Vantora.cfg");
    EXPECT_NE(saved.find("Maximum Calls=77"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Packet Filter=" + filter), std::string::npos) << saved;
    EXPECT_NE(saved.find("Network Adapter=lo"), std::string::npos) << saved;
    window.reset();

    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {"-q"}, dir.Path(), dir / "program.out"));
    std::string said;
    EXPECT_TRUE(testkit::WaitForText(dir / "Vantora.log", "StartAnalyzer: Complete", 60s, &said))
        << said << testkit::ReadFile(dir / "program.out");
    EXPECT_NE(said.find("MAXIMUM_CALLS = 77"), std::string::npos) << said;
    EXPECT_NE(said.find("Packet Capture Thread lo : The Filter Is : " + filter), std::string::npos)
        << said;
    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(SettingsWindowTest, TheAdapterQuestionComesAgainUntilAnAdapterIsChosenOrTheAnswerIsNo) {
    prompter->Script({PromptAnswer::Yes, PromptAnswer::No});
    testkit::WhenModal<CAdapterDlg>([](CAdapterDlg& dialog) { dialog.reject(); });
    CMainFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(prompter->Requests().size(), 2u);
    EXPECT_EQ(prompter->Requests()[1].caption, "Continue?");
    EXPECT_EQ(NoCaptureAdapters, 1);
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->GetAction(ID_START_ANALYZER)->isEnabled());
    EXPECT_EQ(Configuration.GetNetworkAdapters(), "");
}

TEST_F(SettingsWindowTest, AStartWithAFilterThatDoesNotCompileOffersTheAdapterDialog) {
    Configuration.SetNetworkAdapters("lo");
    Configuration.SetPacketFilter("udp and and");
    CMainFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(prompter->Requests().empty());

    // No: the start ends without the dialog.
    prompter->Script({PromptAnswer::No});
    frame->RunCommand(ID_START_ANALYZER);
    ASSERT_EQ(prompter->Requests().size(), 1u);
    EXPECT_EQ(prompter->Requests()[0].caption, "Please Confirm");
    EXPECT_EQ(prompter->Requests()[0].text,
              "The current adapter filter is invalid.\nThis problem must be corrected before "
              "running the analyzer.\n\nWould you like to edit the filter now?");
    EXPECT_FALSE(doc.IsRunning());

    // Yes, and Cancel in the dialog: the start ends, the filter as it was.
    prompter->Script({PromptAnswer::Yes});
    testkit::WhenModal<CAdapterDlg>([](CAdapterDlg& dialog) { dialog.reject(); });
    frame->RunCommand(ID_START_ANALYZER);
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(Configuration.GetPacketFilter(), "udp and and");

    // Yes, Reset Filter and OK: the filter is tested again and the start goes on.
    prompter->Script({PromptAnswer::Yes});
    testkit::WhenModal<CAdapterDlg>([](CAdapterDlg& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("1004"), Qt::LeftButton);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    frame->RunCommand(ID_START_ANALYZER);
    EXPECT_EQ(Configuration.GetPacketFilter(), CConfiguration::kDefaultPacketFilter);
    EXPECT_EQ(prompter->Requests().size(), 3u);
    if (testkit::CanCaptureLoopback()) {
        EXPECT_TRUE(doc.IsRunning());
        frame->UpdateCommandStates();
        EXPECT_FALSE(frame->GetAction(ID_SELECT_ADAPTER)->isEnabled());
        EXPECT_TRUE(frame->GetAction(ID_SETTINGS)->isEnabled());
    }
}

TEST_F(SettingsWindowTest, StartUpOpensTheSummaryWithoutWaitingForIt) {
    Configuration.SetNetworkAdapters("lo");
    ASSERT_NE(Open(), nullptr);
    window->ShowSettingsSummary();
    // The call returned with the summary open over the window.
    ASSERT_TRUE(QTest::qWaitFor([] {
        return dynamic_cast<CSettingsSummary*>(QApplication::activeModalWidget()) != nullptr;
    }));
    auto* summary = dynamic_cast<CSettingsSummary*>(QApplication::activeModalWidget());
    EXPECT_EQ(summary->List()->topLevelItem(0)->text(0), "Log File Name");
    summary->DontShow()->setChecked(true);
    QTest::mouseClick(summary->findChild<QPushButton*>("1082"), Qt::LeftButton);
    EXPECT_FALSE(Configuration.GetShowSettings());
}

TEST_F(SettingsWindowTest, ANewStatisticsPeriodRebuildsTheTimerOfALiveRun) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    Configuration.SetNetworkAdapters("lo");
    Configuration.SetPacketFilter("udp port 9");
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(doc.StartAnalyzer(), 1);
    EXPECT_EQ(log.Count("StatisticTimer: Statistic dumping disabled."), 1);
    struct Case {
        const char* period;
        const char* line;
    } cases[] = {
        {"00:10:00", "StatisticTimer: Statistics will be dumped every 00:10:00:000 (600000 ms)."},
        {"01:00:00", "StatisticTimer: Statistics will be dumped every 01:00:00:000 (3600000 ms)."},
        {"0", "StatisticTimer: Statistic dumping disabled."},
    };
    int disabled = 1;
    for (const Case& c : cases) {
        CSettingsSheet sheet(nullptr, &doc);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        sheet.findChild<QLineEdit*>("1066")->setText(c.period);
        sheet.accept();
        ASSERT_EQ(sheet.result(), QDialog::Accepted) << c.period;
        const bool off = std::string(c.period) == "0";
        disabled += off;
        EXPECT_EQ(log.Count(c.line), off ? disabled : 1) << c.period;
    }
    // The same period again changes nothing.
    CSettingsSheet sheet(nullptr, &doc);
    sheet.show();
    sheet.accept();
    EXPECT_EQ(log.Count("StatisticTimer: Statistic dumping disabled."), disabled);
    doc.StopAnalyzer(false);
}

TEST_F(SettingsWindowTest, DisplayFiltersOpensTheProtocolDisplayFilters) {
    Configuration.SetNetworkAdapters("lo");
    CMainFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->GetAction(ID_DISPLAY_FILTERS)->isEnabled()) << "no dialog handed over";
    InstallDisplayFiltersDialog();
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->GetAction(ID_DISPLAY_FILTERS)->isEnabled());
    const int mask = Configuration.GetPacketFilters();
    testkit::WhenModal<CProtocolFilters>([](CProtocolFilters& dialog) {
        dialog.Box(1043)->setChecked(!dialog.Box(1043)->isChecked());
        dialog.accept();
    });
    EXPECT_TRUE(frame->RunCommand(ID_DISPLAY_FILTERS));
    EXPECT_NE(Configuration.GetPacketFilters(), mask);
}

// Start-up shows Current Settings when "Show Settings" is on and the options were not named on
// the command line, and goes on to its window all the same.
TEST(SettingsStartUpTest, TheProgramShowsCurrentSettingsWhenTheOptionsSaySo) {
    if (PCapAdapterList.Load() != 1)
        GTEST_SKIP() << "libpcap lists no capture device here";
    struct Case {
        const char* name;
        const char* showSettings;
        bool namedOnTheCommandLine;
        bool shown;
    } cases[] = {
        {"asked for", "TRUE", false, true},
        {"not asked for", "FALSE", false, false},
        {"options named on the command line", "TRUE", true, false},
    };
    for (const Case& c : cases) {
        testkit::TempDir dir;
        std::ofstream(dir / "Vantora.cfg") << "[Configuration]\nNetwork Adapter=lo\nLogLevel=2\n"
                                           << "Show Settings=" << c.showSettings << "\n";
        std::vector<std::string> arguments;
        if (c.namedOnTheCommandLine)
            arguments.push_back((dir / "Vantora.cfg").string());
        testkit::ChildProcess program;
        ASSERT_TRUE(program.Start(VANTORA_PROGRAM, arguments, dir.Path(), dir / "program.out",
                                  {"QT_QPA_PLATFORM=offscreen"}))
            << c.name;
        std::string said;
        EXPECT_TRUE(testkit::WaitForText(dir / "program.out", "vantora: window \"", 60s, &said))
            << c.name << ": " << said;
        program.Signal(SIGTERM);
        const std::optional<int> status = program.Wait(60s);
        ASSERT_TRUE(status.has_value()) << c.name;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.name << *status;
        const std::string log = testkit::ReadFile(dir / "Vantora.log");
        EXPECT_EQ(log.find("MainFrame: Current Settings shown at start-up") != std::string::npos,
                  c.shown)
            << c.name;
    }
}

TEST(SettingsScreenshotsTest, ThePagesAlsoShowOnAnXServer) {
    testkit::ExpectPassesOnAnXServer("SettingsSheetTest.ShowsItsPages*:AdapterDialogTest.Marking*:"
                                     "AdapterDialogTest.AddressEntries*:SettingsSummaryTest.*:"
                                     "AddressEntryDialogTest.*:"
                                     "SettingsReportsPageTest.OpensOnTheReportsPage*:"
                                     "SettingsReportsPageTest.TheSmtpPassword*:"
                                     "RecordingDialogTest.ShowsTheOptions*",
                                     120s);
}

} // namespace
