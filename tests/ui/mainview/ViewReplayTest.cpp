#include "QtTestApp.h"

#include "calls/DataConnectionList.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "calls/VoIPCall.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "reports/ReportKinds.h"
#include "reports/ReportManager.h"
#include "shell/FrameMessages.h"
#include "shell/GlobalObjects.h"
#include "shell/Installation.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/TextParts.h"
#include "tests/reports/ReportTestKit.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/ListColumns.h"
#include "ui/model/ListIds.h"
#include "ui/model/ListMenus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTest>

#include <cmath>
#include <set>

namespace {

namespace fs = std::filesystem;

// The view as the window runs it: the analyzer's messages reach it through the bus, the frame's
// messages (the end of the file stops the analyzer) are handled on the user-interface thread,
// and a replay is started by its command and runs while the event loop turns.
class ViewReplayTest : public testing::Test {
protected:
    void SetUp() override {
        testkit::EnsureQtApp();
        Configuration.SetDefaults();
        Configuration.SetStopAnalyzerOnImportEOF(true);
        RegistrationTable().RemoveAll();
        SipCallList().Clear();
        ClearViewLists();
        view.resize(1400, 900);
        view.OnInitialUpdate();
        view.SetDocument(&doc);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void TearDown() override {
        doc.StopAnalyzer(true);
        view.DrainMessages();
        ClearViewLists();
    }

    static void ClearViewLists() {
        ActiveConnectionList().Clear();
        InactiveConnectionList().Clear();
        ErrorConnectionList().Clear();
        WatchConnectionList().Clear();
        RegistrationConnectionList().Clear();
    }

    // Runs the replay command and turns the event loop until the run has stopped and the view
    // has taken every message.
    void Replay(const std::string& name) { ReplayFile(testkit::SharedTestData(name)); }
    void ReplayFile(const fs::path& file) {
        ASSERT_TRUE(doc.OnFileImportEtherealCapture(file.string()));
        const bool stopped = QTest::qWaitFor([this] { return !doc.IsRunning(); }, 60000);
        ASSERT_TRUE(stopped) << file;
        QApplication::processEvents();
        view.DrainMessages();
        QApplication::processEvents();
    }

    std::set<std::string> Column(int listId, int column) {
        std::set<std::string> texts;
        const CListRows& rows = view.Lists().Find(listId)->Rows();
        for (int row = 0; row < rows.GetCount(); ++row)
            texts.insert(rows.GetText(row, column));
        return texts;
    }

    int Rows(int listId) { return view.Lists().Find(listId)->Rows().GetCount(); }

    void Screenshot(int tab, const QString& name) {
        view.MainTabBar()->setCurrentIndex(tab);
        view.OnRefreshView();
        QApplication::processEvents();
        testkit::SaveScreenshot(view, name);
    }

    testkit::QtAppFirst app;
    std::shared_ptr<testkit::RecordingPrompter> prompter =
        std::make_shared<testkit::RecordingPrompter>();
    testkit::ScopedPrompter scopedPrompter{prompter};
    testkit::ScopedLogCapture log{LOG_DEBUG};
    testkit::TempDir dir;
    CVantoraDoc doc;
    CMainView view;
    ScopedViewMessageSink sink{view.MakeSink([this](ViewMessage message) {
        QMetaObject::invokeMethod(
            &view,
            [this, message] {
                if (message.id == UM_REFRESH_VIEW)
                    view.OnRefreshView();
                else
                    HandleFrameMessage(&doc, message);
            },
            Qt::QueuedConnection);
    })};
};

TEST_F(ViewReplayTest, ACallOfAReplayShowsLiveThenMovesToRecentCalls) {
    Replay("wiki__sip-rtp-g711.pcap");
    // Rows take their objects' texts when their list is shown: a row written while its call
    // was still trying (a busy machine shows it before the answer) catches up on the switch.
    ASSERT_EQ(Rows(kActiveCallList), 1);
    view.Lists().Find(kActiveCallList)->Rows().SetText(0, 0, "Trying");
    view.MainTabBar()->setCurrentIndex(1);
    // tshark: two dialogs, both answered; 1-1966 ends with a BYE, 1-1968 has none.
    EXPECT_EQ(Column(kActiveCallList, 11), std::set<std::string>{"1-1968@10.0.2.20"});
    EXPECT_EQ(Column(kRecentCallList, 11), std::set<std::string>{"1-1966@10.0.2.20"});
    EXPECT_EQ(Column(kRecentCallList, 0), std::set<std::string>{"Completed"});
    EXPECT_EQ(Column(kRecentCallList, 1), std::set<std::string>{"SIP"});
    EXPECT_EQ(Column(kActiveCallList, 0), std::set<std::string>{"Connected"});
    EXPECT_EQ(Rows(kErrorList), 0);
    // Both calls were listed as they started; the finished one left Active Calls for Recent
    // Calls.
    EXPECT_EQ(log.Count("MainView::AddCall: Call item ("), 2);
    EXPECT_EQ(log.Count("to the inactive list"), 1);
    EXPECT_TRUE(InactiveConnectionList().GetCount() == 1);
    Screenshot(1, "replay-active-calls");
    Screenshot(2, "replay-recent-calls");
}

TEST_F(ViewReplayTest, TraceCallWritesAFinishedCallsTraceAtOnceAndAsksACallGoingForItsOwn) {
    // The files of the run in the test's folder.
    Configuration.Load(std::string(), 1, dir.Path().string());
    Configuration.SetStopAnalyzerOnImportEOF(true);
    Replay("wiki__sip-rtp-g711.pcap");
    const fs::path traces = dir / "Trace Files";
    ASSERT_TRUE(testkit::FilesIn(traces).empty()) << "no trace was asked for yet";

    // The right-click command on the finished call of Recent Calls.
    CTabList& recent = *view.Lists().Find(kRecentCallList);
    ASSERT_EQ(recent.Rows().GetCount(), 1);
    recent.SelectItem(0, true);
    recent.OnCommand(kCmdTraceCall);
    const std::vector<fs::path> written = testkit::FilesIn(traces);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".trc");
    const std::string trace = testkit::ReadFile(written[0]);
    EXPECT_NE(trace.find("Call ID                 : 1-1966@10.0.2.20"), std::string::npos);
    EXPECT_NE(trace.find("- End SIP Call Trace\r\n"), std::string::npos);

    // The call still going only notes the request: its trace is written when it ends.
    CTabList& active = *view.Lists().Find(kActiveCallList);
    ASSERT_EQ(active.Rows().GetCount(), 1);
    active.SelectItem(0, true);
    active.OnCommand(kCmdTraceCall);
    const auto call = active.Rows().GetObject(0).As<CVoIPCall>();
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->IsTraceRequested());
    EXPECT_EQ(testkit::FilesIn(traces).size(), 1u);
}

TEST_F(ViewReplayTest, RegistrationsAndUnmatchedAudioHaveTheirLists) {
    Replay("wiki__SIP_CALL_RTP_G711.pcap");
    // With the program's wiring the H.323 analysis runs too, and the capture's RAS registrations
    // are listed beside the SIP ones (tshark: RRQs to 200.57.7.195, answered RCF or RRJ): they
    // have no SIP address, and the rejected ones are in error.
    EXPECT_EQ(Column(kRegistrationList, 1),
              (std::set<std::string>{"", "sip:Ivan@Verso.com", "sip:francisco@bestel.com"}));
    EXPECT_EQ(Column(kRegistrationList, 0), (std::set<std::string>{"Error", "Registered"}));
    // A replay writes no expiry: the wall clock has nothing to do with the capture's.
    EXPECT_EQ(Column(kRegistrationList, 7), std::set<std::string>{""});
    // tshark: 200.57.7.202:30000 -> 200.57.7.196:40362, SSRC 0x2E3D, is announced by no SDP.
    const CListRows& audio = view.Lists().Find(kOtherAudioList)->Rows();
    bool found = false;
    for (int row = 0; row < audio.GetCount(); ++row) {
        if (audio.GetText(row, 6) != "00002E3D")
            continue;
        found = true;
        EXPECT_EQ(audio.GetText(row, 0), "200.57.7.202");
        EXPECT_EQ(audio.GetText(row, 1), "30000");
        EXPECT_EQ(audio.GetText(row, 2), "200.57.7.196");
        EXPECT_EQ(audio.GetText(row, 3), "40362");
        EXPECT_EQ(audio.GetText(row, 4), "G.711 Alaw");
        EXPECT_EQ(audio.GetText(row, 9), "0");
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(Rows(kActiveCallList), 2);
    Screenshot(10, "replay-registrations");
    Screenshot(8, "replay-other-audio");
}

TEST_F(ViewReplayTest, AFailedCallIsListedInRecentErrorsWithItsCode) {
    Replay("wiki__SIP_DTMF2.cap.pcap");
    // tshark: 5514@192.168.105.110 was declined with 603.
    const CTabList& errors = *view.Lists().Find(kErrorList);
    ASSERT_EQ(errors.Rows().GetCount(), 1);
    EXPECT_EQ(errors.Rows().GetText(0, 2), "603");
    EXPECT_EQ(errors.Rows().GetText(0, 12), "5514@192.168.105.110");
    EXPECT_FALSE(errors.Rows().GetText(0, 3).empty());
    Screenshot(3, "replay-recent-errors");
}

// The statistics dump's figures of the main view's lists, with the program's wiring: the view
// fills them as it lists the calls and registrations (StatisticsFiguresReplayTest has the
// figures a run without a window fills). tshark: wiki__sip-rtp-g711 holds a call ended with a
// BYE and one still up at the end; wiki__SIP_DTMF2 a REGISTER answered 200 and a call declined
// with 603. Every call is watched.
TEST_F(ViewReplayTest, TheViewsListsGiveTheirFiguresToTheStatisticsDump) {
    BuildGlobalObjects();
    ASSERT_EQ(InstallAnalysis(), 0);
    Configuration.SetPatternMatchWatches(true);
    g_Watches["sip:"] = nullptr;
    const struct {
        const char* capture;
        std::vector<std::pair<StatisticsFigure, const char*>> figures;
    } cases[] = {
        {"wiki__sip-rtp-g711.pcap",
         {{StatisticsFigure::ActiveVoipCalls, "ActiveVoipCalls"},
          {StatisticsFigure::InactiveList, "InactiveList"},
          {StatisticsFigure::WatchList, "WatchList"}}},
        {"wiki__SIP_DTMF2.cap.pcap",
         {{StatisticsFigure::ErrorList, "ErrorList"},
          {StatisticsFigure::RegistrationList, "RegistrationList"},
          {StatisticsFigure::ErrorCategories, "ErrorCategories"}}},
    };
    for (const auto& c : cases) {
        Replay(c.capture);
        for (const auto& [figure, name] : c.figures)
            EXPECT_GT(ReadStatisticsFigure(figure), 0) << name << " after " << c.capture;
    }
    g_Watches.clear();
    // The lists' added and removed lines come with them.
    std::string dump;
    for (const std::string& line : StatisticsDumpLines(time(nullptr), MemoryStatus()))
        dump += line + "\n";
    EXPECT_NE(dump.find(" Added To RegistrationList List"), std::string::npos) << dump;
}

// "HH:MM:SS" as seconds, the hours as many as there are; an empty cell (a call never answered
// keeps it) is 0.
double SpanSeconds(const std::string& text) {
    if (text.empty())
        return 0;
    const std::vector<std::string> parts = testkit::Split(text, ":");
    if (parts.size() != 3)
        return -1;
    return std::stod(parts[0]) * 3600 + std::stod(parts[1]) * 60 + std::stod(parts[2]);
}

// An imported call's duration follows the capture's times alone, never the machine's clock:
// from the answer (the 200 OK to the INVITE, the H.225 Connect) to the BYE or Release Complete,
// or to the last frame of the capture for a call still up; the Active or Recent Calls row and
// the Call Summary row show the same, and the Call Summary lists the calls still up at the end
// of the import as "Connected".
TEST_F(ViewReplayTest, ImportedCallDurationsFollowTheCaptureInTheViewAndTheCallSummary) {
    BuildGlobalObjects();
    ASSERT_EQ(InstallAnalysis(), 0);
    struct Call {
        // The parties' addresses, either way round (an H.323 call the RAS admission announced
        // has none of its own), and the SIP Call-ID; H.323 calls are told apart by addresses.
        const char* address;
        const char* otherAddress;
        const char* callId;
        double answer; // 0: never answered
        double end;    // the BYE or Release Complete, or the capture's last frame
        bool up;       // still up at the end of the capture
    };
    struct Case {
        fs::path capture;
        std::vector<Call> calls;
    };
    // The times are tshark's: `tshark -r F -Y sip -T fields -e frame.time_epoch -e sip.Call-ID
    // -e sip.Method -e sip.Status-Code` (`-Y h225 ... -e h225.h323_message_body` for H.323),
    // and the last frame's from `capinfos -a -e F`.
    const Case cases[] = {
        // 12013223: 200 OK at frame 498, no BYE; 12015624 rings (180) until the end.
        {testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap"),
         {{"200.57.7.195", "200.57.7.204", "12013223@200.57.7.195", 1105725491.443869,
           1105725517.874679, true},
          {"200.57.7.195", "200.57.7.204", "12015624@200.57.7.195", 0, 1105725517.874679, true}}},
        // SIP over TCP: 200 OK at frame 9, BYE at frame 81.
        {testkit::SharedTestData("heplify__sip_ipv4_tcp.pcap"),
         {{"10.33.6.100", "10.33.6.101", "158936656982201062716@10.33.6.100", 1311857690.905636,
           1311857693.057152, false}}},
        // The same call cut before its BYE (`editcap -F pcap -r heplify__sip_ipv4_tcp.pcap
        // sip-call-up-at-the-end.pcap 1-80`): up to the last frame, 80.
        {testkit::TestData("calls/sip-call-up-at-the-end.pcap"),
         {{"10.33.6.100", "10.33.6.101", "158936656982201062716@10.33.6.100", 1311857690.905636,
           1311857693.032155, true}}},
        // H.323: the rtp_example call is connected at frame 18 and never released, up to the
        // last frame in 2012 (ten years on: the view and the report both show its total
        // hours); the ABILIS setup is alerted, never connected; the admission at
        // frames 63-64 (ARQ, ACF) never connects; the setup at frame 65 is released at 66.
        {testkit::SharedTestData("ndpi__h323.pcap"),
         {{"10.1.3.143", "10.1.6.18", "", 1027664342.671881, 1331741777.425141, true},
          {"192.168.0.208", "", "", 0, 1331741777.425141, true},
          {"", "", "", 0, 1331741777.425141, true},
          {"17.2.0.124", "17.2.0.122", "", 0, 1198747081.402254, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture.filename().string());
        testkit::TempDir folder;
        testkit::ResetReportManager(g_LocalReports, folder.Path());
        g_LocalReports.SetOverwritePrompt(false);
        g_LocalReports.SetReportEnabled(ReportKind::CallSummary, true);
        std::vector<std::vector<std::string>> reportRows;
        {
            testkit::ScopedQueueWriter writer;
            ASSERT_TRUE(writer.Started());
            ReplayFile(c.capture);
            ASSERT_TRUE(testkit::DrainActionQueue());
            const std::vector<std::string> lines =
                testkit::Lines(testkit::ReadFile(folder / "Reports" / "CallSummary.txt"));
            for (size_t i = 1; i < lines.size(); ++i)
                reportRows.push_back(testkit::Split(lines[i], "\t"));
        }
        g_LocalReports.SetReportEnabled(ReportKind::CallSummary, false);
        ASSERT_EQ(reportRows.size(), c.calls.size());

        for (const Call& call : c.calls) {
            SCOPED_TRACE(std::string(call.address) + " " + call.otherAddress + " " + call.callId);
            const double span = call.answer > 0 ? call.end - call.answer : 0;
            auto matches = [&](const std::string& one, const std::string& other,
                               const std::string& id) {
                const bool pair = (one == call.address && other == call.otherAddress) ||
                                  (other == call.address && one == call.otherAddress);
                return pair && (call.callId[0] == '\0' || id == call.callId);
            };
            // The view: its row in Active Calls while up, in Recent Calls once ended.
            std::vector<std::string> shown;
            for (const auto [list, tab] :
                 {std::pair{kActiveCallList, 1}, std::pair{kRecentCallList, 2},
                  std::pair{kErrorList, 3}}) {
                // A list's rows take their calls' texts while it is shown.
                view.MainTabBar()->setCurrentIndex(tab);
                view.OnRefreshView();
                QApplication::processEvents();
                CTabList& shownList = *view.Lists().Find(list);
                const CListRows& rows = shownList.Rows();
                const int duration = FindColumn(shownList.GetSpec(), "Duration");
                const int source = FindColumn(shownList.GetSpec(), "Source Address");
                const int destination = FindColumn(shownList.GetSpec(), "Destination Address");
                const int id = FindColumn(shownList.GetSpec(), "Call ID");
                for (int row = 0; row < rows.GetCount(); ++row)
                    if (matches(rows.GetText(row, source), rows.GetText(row, destination),
                                rows.GetText(row, id)))
                        shown.push_back(rows.GetText(row, duration));
                if (!shown.empty())
                    break;
            }
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_LE(std::abs(SpanSeconds(shown[0]) - span), 1) << shown[0];

            // The Call Summary: duration, end time, state, source address, Call-ID.
            const std::vector<std::string>* found = nullptr;
            for (const std::vector<std::string>& row : reportRows)
                if (row.size() > 12 && matches(row[6], row[9], row[12]))
                    found = &row;
            ASSERT_NE(found, nullptr);
            const std::vector<std::string>& row = *found;
            EXPECT_LE(std::abs(SpanSeconds(row[0]) - span), 1) << row[0];
            if (call.up) {
                EXPECT_EQ(row[3], "Connected");
                EXPECT_EQ(row[2], "");
            } else {
                EXPECT_NE(row[3], "Connected");
                EXPECT_NE(row[2], "");
            }
        }
    }
}

} // namespace
