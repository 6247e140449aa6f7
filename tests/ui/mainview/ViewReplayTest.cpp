#include "QtTestApp.h"

#include "calls/DataConnectionList.h"
#include "calls/RegistrationTable.h"
#include "calls/SipCallList.h"
#include "calls/VoIPCall.h"
#include "core/Configuration.h"
#include "core/ViewMessages.h"
#include "shell/FrameMessages.h"
#include "shell/VantoraDoc.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/ListIds.h"
#include "ui/model/ListMenus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTest>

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
    void Replay(const std::string& name) {
        ASSERT_TRUE(doc.OnFileImportEtherealCapture(testkit::SharedTestData(name).string()));
        const bool stopped = QTest::qWaitFor([this] { return !doc.IsRunning(); }, 60000);
        ASSERT_TRUE(stopped) << name;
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
    EXPECT_EQ(Column(kRegistrationList, 1),
              (std::set<std::string>{"sip:Ivan@Verso.com", "sip:francisco@bestel.com"}));
    EXPECT_EQ(Column(kRegistrationList, 0), std::set<std::string>{"Registered"});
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

} // namespace
