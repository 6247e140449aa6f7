// What the Preferences, Endpoints, Advanced and QoS pages store reaches the program: a value
// typed into a page and saved with the options changes what `vantora -q CAPTURE` writes for
// a real capture, and what the program's window does at its start.
#include "ui/settings/SettingsSheet.h"

#include "calls/QualityRollup.h"
#include "capture/PCapAdapters.h"
#include "core/Configuration.h"
#include "media/AudioQOS.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/settings/SettingsPage.h"

#include "SettingsDialogKit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <sys/wait.h>

#include <csignal>
#include <fstream>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

int CountInText(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class SettingsPagesProgramTest : public testing::Test {
protected:
    void SetUp() override {
        hadVoiceQuality = IsVoiceQualityAvailable();
        StartVoiceQuality();
    }
    void TearDown() override {
        if (!hadVoiceQuality)
            StopVoiceQuality();
        Configuration.SetDefaults();
    }

    // The options of a fresh working folder, changed through one page's control, then saved
    // as the frame saves them after OK.
    void SetThroughThePage(const fs::path& work, const char* page, int control,
                           const std::function<void(QWidget&)>& change) {
        fs::create_directories(work);
        Configuration.Load(std::string(), 1, work.string());
        CSettingsSheet sheet(nullptr, nullptr);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        CSettingsPage* shown = sheet.Page(page);
        ASSERT_NE(shown, nullptr) << page;
        sheet.Tabs()->setCurrentWidget(shown);
        QApplication::processEvents();
        QWidget* field = shown->Control(control);
        ASSERT_NE(field, nullptr) << page << " " << control;
        change(*field);
        sheet.accept();
        ASSERT_EQ(sheet.result(), QDialog::Accepted) << page;
        Configuration.ClearLoadProblem();
        ASSERT_NE(Configuration.Save(), 0);
    }
    static std::function<void(QWidget&)> Type(const char* text) {
        return [text](QWidget& field) { dynamic_cast<QLineEdit&>(field).setText(text); };
    }
    // `vantora -q CAPTURE` in the folder; its standard output.
    std::string Import(const fs::path& work, const char* capture) {
        std::ofstream(work / "Reports.cfg")
            << "[Reports]\nCall Summary=TRUE\nEndpoint Summary=TRUE\n"
               "[Formats]\nCall Summary=2\nEndpoint Summary=2\n";
        testkit::ChildProcess program;
        EXPECT_TRUE(program.Start(VANTORA_PROGRAM,
                                  {"-q", testkit::SharedTestData(capture).string()}, work,
                                  work / "program.out", {}, work / "program.err"));
        const std::optional<int> status = program.Wait(180s);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << testkit::ReadFile(work / "program.err");
        return testkit::ReadFile(work / "program.out");
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::TempDir dir;
    bool hadVoiceQuality = false;
};

// Each value against the program's output with the defaults. The figures of the G.711 capture
// (two calls, one stream each way) are those of the default run: listening R 93 (MOS 4.20),
// conversational R 92 (4.18) with a one-way delay of 32 ms, 78 (3.75) with 250 ms.
TEST_F(SettingsPagesProgramTest, ThePagesValuesChangeWhatAnImportWrites) {
    if (!IsVoiceQualityAvailable())
        GTEST_SKIP() << "the voice-quality library did not start";
    struct Case {
        const char* name;
        const char* page;
        int control;
        const char* text;
        const char* capture;
        std::function<void(const fs::path& work, const std::string& out)> check;
    } cases[] = {
        {"one-way delay", "QoS", 1177, "250", "wiki__sip-rtp-g711.pcap",
         [](const fs::path&, const std::string& out) {
             EXPECT_EQ(CountInText(out, "\t93.0\t4.20\t78.0\t3.75\n"), 2) << out;
             EXPECT_EQ(CountInText(out, "\t92.0\t4.18\n"), 0) << out;
         }},
        {"one-way delay as stored", "QoS", 1177, "32", "wiki__sip-rtp-g711.pcap",
         [](const fs::path&, const std::string& out) {
             EXPECT_EQ(CountInText(out, "\t93.0\t4.20\t92.0\t4.18\n"), 2) << out;
         }},
        // The log and the first report are the two files: the second report is never made.
        {"file limit", "Advanced", 1177, "2", "wiki__sip-rtp-g711.pcap",
         [](const fs::path& work, const std::string&) {
             const std::string log = testkit::ReadFile(work / "Vantora.log");
             EXPECT_NE(log.find("Vantora Has Created 2 Files In This Session. No More Files Will "
                                "Be Created."),
                       std::string::npos)
                 << log;
             int reports = 0;
             for (const auto& entry : fs::directory_iterator(work / "Reports"))
                 reports += entry.is_regular_file();
             EXPECT_EQ(reports, 1);
         }},
        {"file limit as stored", "Advanced", 1177, "10000", "wiki__sip-rtp-g711.pcap",
         [](const fs::path& work, const std::string&) {
             EXPECT_TRUE(fs::exists(work / "Reports" / "CallSummary.txt"));
             EXPECT_TRUE(fs::exists(work / "Reports" / "EndpointSummary.txt"));
         }},
        // One endpoint at most: the phone that made room has its row in the Endpoint Summary.
        {"one endpoint", "Endpoints", 1106, "1", "wiki__aaa.pcap",
         [](const fs::path& work, const std::string&) {
             const auto rows = testkit::ReadLines(work / "Reports" / "EndpointSummary.txt");
             ASSERT_EQ(rows.size(), 2u);
             EXPECT_EQ(rows[1].rfind("816666\tvoip.brurjula.net\t00E0ED016EBD\t", 0), 0u)
                 << rows[1];
         }},
        {"endpoints as stored", "Endpoints", 1106, "1024", "wiki__aaa.pcap",
         [](const fs::path& work, const std::string&) {
             EXPECT_EQ(testkit::ReadLines(work / "Reports" / "EndpointSummary.txt").size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = dir / c.name;
        SetThroughThePage(work, c.page, c.control, Type(c.text));
        const std::string out = Import(work, c.capture);
        c.check(work, out);
    }
}

// "Display Settings Summary" on the Preferences page decides whether the window opens Current
// Settings at its start.
TEST_F(SettingsPagesProgramTest, ThePreferencesSummarySwitchDecidesWhatTheWindowShowsAtStart) {
    if (PCapAdapterList.Load() != 1)
        GTEST_SKIP() << "libpcap lists no capture device here";
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        const fs::path work = dir / (show ? "shown" : "not shown");
        SetThroughThePage(work, "Preferences", 1025,
                          [show](QWidget& box) { dynamic_cast<QCheckBox&>(box).setChecked(show); });
        // What the start-up line needs beside the page: an adapter, and a log that says it.
        Configuration.SetNetworkAdapters("lo");
        Configuration.SetLogLevel(2);
        ASSERT_NE(Configuration.Save(), 0);
        testkit::ChildProcess program;
        ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {}, work, work / "program.out",
                                  {"QT_QPA_PLATFORM=offscreen"}));
        std::string said;
        EXPECT_TRUE(testkit::WaitForText(work / "program.out", "vantora: window \"", 60s, &said))
            << said;
        program.Signal(SIGTERM);
        const std::optional<int> status = program.Wait(60s);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        const std::string log = testkit::ReadFile(work / "Vantora.log");
        EXPECT_EQ(log.find("MainFrame: Current Settings shown at start-up") != std::string::npos,
                  show)
            << log;
    }
}

} // namespace
