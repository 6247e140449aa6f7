// The program's window imports real SIP, H.323 and Skinny captures; selecting each call shows
// its detail set with every sub-tab in order, the Call Summary and Call Metrics filled with the
// figures tshark finds in the same files, and each sub-tab's picture is kept under
// build/artifacts/detail/. A selection that outlives its row, a mark that names no row and a
// call that leaves its list while shown all show no call.
#include "ProgramWindowFixture.h"
#include "QtTestApp.h"

#include "calls/Endpoint.h"
#include "calls/H323CallList.h"
#include "calls/QualityRollup.h"
#include "calls/RegistrationTable.h"
#include "calls/VoIPCall.h"
#include "capture/APOList.h"
#include "capture/IPThread.h"
#include "capture/WatchLists.h"
#include "core/Configuration.h"
#include "core/TextHelpers.h"
#include "core/ViewMessages.h"
#include "reports/CallSummary.h"
#include "tests/capture/PcapFrames.h"
#include "tests/kit/TestPaths.h"
#include "ui/controls/ProtocolLadderCtrl.h"
#include "ui/detail/DetailChartCtrl.h"
#include "ui/detail/DetailListCtrl.h"
#include "ui/detail/DetailTabs.h"
#include "ui/mainview/CallTracePane.h"
#include "ui/mainview/ProtocolListCtrl.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/CallDetailPanel.h"
#include "ui/model/CallPanes.h"
#include "ui/model/CallSummaryFill.h"
#include "ui/model/DetailChart.h"
#include "ui/model/ListColumns.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainTabs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One protocol count row and the packets tshark counts for it.
struct CountRow {
    int row;
    const char* packets;
    // The bytes, where the case checks them.
    const char* bytes = nullptr;
};

struct DetailCase {
    const char* capture;
    bool shared;
    // The list that holds the call at the end of the import, and the call's source address.
    int listId;
    const char* sourceAddress;
    const char* destAddress;
    // The captions of the identity rows in the protocol's words.
    const char* sourceIdCaption;
    // tshark's time of the call's first signalling frame, and the duration shown.
    int64_t startSecond;
    const char* duration;
    const char* terminator;
    std::vector<CountRow> counts;
    const char* screenshot;
};

// tshark -r F -T fields -e frame.time_epoch -e ip.src -e _ws.col.Info, and -Y sip, h225,
// h245, tpkt for the counts.
const DetailCase kCases[] = {
    // INVITE 1480675281.070298 from 10.0.2.20, 200 at 281.077987, BYE from 10.0.2.15 at
    // 289.577057: answered for 8 whole seconds, hung up by the called side. Six SIP messages
    // over UDP, no H.323; 425 RTP packets (-z rtp,streams; frame 431 is no RTP, version 3).
    {"wiki__sip-rtp-g729a.pcap",
     true,
     kRecentCallList,
     "10.0.2.20",
     "10.0.2.15",
     "Src ID",
     1480675281,
     "00:00:08",
     "Destination",
     {{12, "6"},
      {6, "0"},
      {7, "0"},
      {8, "0"},
      {9, "0"},
      {10, "0"},
      {2, "0"},
      {17, "0"},
      {14, "425"}},
     "sip"},
    // INVITE 1126267381.333701 (Call-ID 5514@192.168.105.110) answered 603 Decline at .350803
    // and acknowledged: never answered, so no duration, and ended by no BYE, so its
    // terminator is unknown; four SIP messages. It fails, so Recent Errors lists it. Its parties
    // are the From and To hosts (-e sip.from.host -e sip.to.host).
    {"wiki__SIP_DTMF2.cap.pcap",
     true,
     kErrorList,
     "192.168.105.105",
     "192.168.105.105",
     "Src ID",
     1126267381,
     "",
     "Unknown",
     {{12, "4"}, {9, "0"}, {14, "0"}},
     "sip-error"},
    // Setup 1027664341.644134 from 10.1.3.143, connect at 342.671881, never released; the
    // last frame 1027664350.317746: 8 whole seconds connected. Four H.225 messages, twelve
    // H.245 PDUs in eleven frames (frame 22 holds two acks, -e h245.pdu_type), fifteen TPKT
    // frames, no RAS, no SIP; RTP 229 + 236 packets and one RTCP report (-z rtp,streams). The
    // H.225 bytes: -e tcp.len sums 385, less the four TPKT headers of 4 bytes.
    {"wiki__rtp_example.raw.pcap",
     true,
     kActiveCallList,
     "10.1.3.143",
     "10.1.6.18",
     "Src E.164",
     1027664341,
     "00:00:08",
     "",
     {{9, "4", "369"},
      {10, "12"},
      {8, "15"},
      {7, "0"},
      {6, "16"},
      {12, "0"},
      {14, "465"},
      {15, "1"}},
     "h323"},
    // The caller 192.168.195.58 goes off hook at 1317801130.501299 and is connected at the
    // end of the capture. Skinny counts as neither H.323 nor SIP.
    {"ndpi__skinny.pcap",
     true,
     kActiveCallList,
     "192.168.195.58",
     "",
     "Src ID",
     1317801130,
     "",
     "",
     {{6, "0"}, {9, "0"}, {12, "0"}},
     "skinny"},
};

QString RunName() {
    return testkit::IsXcbRun() ? QStringLiteral("-xvfb") : QString();
}

// The main tab index whose list is `listId`.
int TabOfList(int listId) {
    int index = 0;
    for (const MainTab& tab : MainTabs()) {
        if (tab.listId == listId)
            return index;
        ++index;
    }
    return -1;
}

class CallDetailWindowTest : public ProgramWindowFixture {
protected:
    // Each test starts from calls and endpoints of its own: the lists that outlive a window
    // would otherwise hand an earlier test's call or party to this one.
    void SetUp() override {
        H323CallList().Clear();
        for (const auto& endpoint : EndpointList().GetOrder())
            EndpointList().Remove(endpoint->GetKey());
        ProgramWindowFixture::SetUp();
    }

    void Import(const DetailCase& test) {
        ImportThroughTheDocument(test.shared ? testkit::SharedTestData(test.capture)
                                             : testkit::TestData(test.capture));
    }

    // The row of the list whose call comes from `source`, or -1.
    int FindCallRow(int listId, const std::string& source) {
        const CListRows& rows = view->Lists().Find(listId)->Rows();
        for (int row = 0; row < rows.GetCount(); ++row) {
            const auto call = rows.GetObject(row).As<CVoIPCall>();
            if (call && call->GetSourceAddress() == source)
                return row;
        }
        return -1;
    }

    void SelectRow(int listId, int row) {
        view->MainTabBar()->setCurrentIndex(TabOfList(listId));
        Settle();
        view->FindListCtrl(listId)->selectRow(row);
        Settle();
    }

    CCallDetailPanel& Panel(int listId) { return *view->FindCallDetails(listId); }
    CDetailTabs& Tabs(int listId) {
        return *view->FindDetailSet(CallDetailTabsId(*CallDetailSetOfList(listId)));
    }

    std::string Cell(int listId, DetailListRole role, int row, int column) {
        const CDetailList* list = Panel(listId).FindList(role);
        return list ? list->GetText(row, column) : "(no list)";
    }

    // Every list of the page shows its captions and values whole: each column is at least as
    // wide as the widest text in it.
    void ExpectListsFit(CDetailTabs& tabs, const QString& page) {
        for (CDetailListCtrl* ctrl : tabs.ListCtrls()) {
            if (!ctrl->isVisible())
                continue;
            const QFontMetrics metrics = ctrl->fontMetrics();
            for (int column = 0; column < ctrl->columnCount(); ++column) {
                const int room = ctrl->header()->sectionSize(column);
                for (int row = 0; row < ctrl->topLevelItemCount(); ++row) {
                    const QString text = ctrl->topLevelItem(row)->text(column);
                    EXPECT_LE(metrics.horizontalAdvance(text), room)
                        << page.toStdString() << " list " << ctrl->GetList().GetId() << " row "
                        << row << ": " << text.toStdString();
                }
            }
        }
    }

    // Imports the case's capture, selects its call in its list and checks the set: the
    // sub-tabs in order, the signalling and counts as tshark sees them, a picture of each
    // sub-tab, and the empty panel once the row is deselected.
    void CheckCall(const DetailCase& test) {
        const bool voiceQuality = IsVoiceQualityAvailable();
        SCOPED_TRACE(test.capture);
        Import(test);
        const int row = FindCallRow(test.listId, test.sourceAddress);
        ASSERT_GE(row, 0) << "no call from " << test.sourceAddress;
        SelectRow(test.listId, row);

        // The sub-tabs in order, 13 or 11 on Active Calls, 11 or 9 on Recent Calls.
        CDetailTabs& tabs = Tabs(test.listId);
        std::vector<std::string> shown;
        for (int index = 0; index < tabs.count(); ++index)
            shown.push_back(tabs.tabText(index).toStdString());
        EXPECT_EQ(shown, DetailTabCaptions(CallDetailTabsId(*CallDetailSetOfList(test.listId)),
                                           voiceQuality));
        EXPECT_EQ(tabs.tabText(1), "Call Flow");
        EXPECT_EQ(tabs.tabText(2), "Call Trace");

        const int id = test.listId;
        EXPECT_EQ(Cell(id, DetailListRole::Signaling, 0, 1), test.sourceAddress);
        if (*test.destAddress)
            EXPECT_EQ(Cell(id, DetailListRole::Signaling, 4, 1), test.destAddress);
        EXPECT_EQ(Cell(id, DetailListRole::Signaling, 1, 0), test.sourceIdCaption);
        EXPECT_EQ(Cell(id, DetailListRole::Signaling, 8, 1),
                  FormatLocalTime(test.startSecond, "%H:%M:%S"));
        EXPECT_EQ(Cell(id, DetailListRole::Signaling, 10, 1), test.duration);
        EXPECT_EQ(Cell(id, DetailListRole::Signaling, 12, 1), test.terminator);
        for (const CountRow& count : test.counts)
            EXPECT_EQ(Cell(id, DetailListRole::ProtocolCounts, count.row, 1), count.packets)
                << "protocol row " << count.row;
        for (const CountRow& count : test.counts)
            if (count.bytes != nullptr)
                EXPECT_EQ(Cell(id, DetailListRole::ProtocolCounts, count.row, 2), count.bytes)
                    << "protocol row " << count.row;
        EXPECT_EQ(Cell(id, DetailListRole::ProtocolCounts, 0, 1).empty(), false);
        EXPECT_FALSE(Cell(id, DetailListRole::CallMetrics, 0, 1).empty());

        // The window shows what the model holds.
        CDetailListCtrl* signaling = tabs.FindListCtrl(
            QStringLiteral("Call Summary"), Panel(id).FindList(DetailListRole::Signaling)->GetId());
        ASSERT_NE(signaling, nullptr);
        EXPECT_EQ(signaling->topLevelItem(0)->text(1).toStdString(), test.sourceAddress);

        ShootEverySubTab(test.listId, test.screenshot);

        // A finished or stopped run's panel stays as it was at the next refresh.
        view->Refresh();
        Settle();
        EXPECT_EQ(Cell(id, DetailListRole::Signaling, 0, 1), test.sourceAddress);

        // Deselecting empties the values and keeps the captions.
        view->Lists().Find(test.listId)->DeselectAll();
        view->Refresh();
        Settle();
        EXPECT_EQ(Cell(id, DetailListRole::Signaling, 0, 1), "");
        EXPECT_EQ(Cell(id, DetailListRole::Signaling, 0, 0), "Src Address");
        EXPECT_EQ(Cell(id, DetailListRole::ProtocolCounts, 12, 1), "");
        EXPECT_EQ(signaling->topLevelItem(0)->text(1), "");
        EXPECT_EQ(Panel(id).GetLastShownCall(), nullptr);
    }

    // Each sub-tab in turn: it shows something, its lists fit, and its picture is kept.
    void ShootEverySubTab(int listId, const std::string& name) {
        CDetailTabs& tabs = Tabs(listId);
        for (int index = 0; index < tabs.count(); ++index) {
            tabs.setCurrentIndex(index);
            Settle();
            QWidget* page = tabs.widget(index);
            EXPECT_TRUE(page->isVisible()) << tabs.tabText(index).toStdString();
            const QList<QWidget*> children = page->findChildren<QWidget*>();
            EXPECT_FALSE(children.isEmpty()) << "empty page " << tabs.tabText(index).toStdString();
            ExpectListsFit(tabs, tabs.tabText(index));
            QString caption =
                tabs.tabText(index).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
            testkit::SaveScreenshot(*frame,
                                    QString::fromStdString(name) +
                                        QStringLiteral("-%1-").arg(index, 2, 10, QLatin1Char('0')) +
                                        caption + RunName());
        }
        tabs.setCurrentIndex(0);
        Settle();
    }
};

TEST_F(CallDetailWindowTest, EachProtocolsCallFillsItsDetailSet) {
    for (const DetailCase& test : kCases)
        CheckCall(test);
}

// Every SIP call watched: the call of wiki__sip-rtp-g729a is listed in User Watches too.
TEST_F(CallDetailWindowTest, AWatchedCallFillsTheUserWatchesSet) {
    Configuration.SetPatternMatchWatches(true);
    g_Watches["sip:"] = nullptr;
    const DetailCase watched{"wiki__sip-rtp-g729a.pcap",
                             true,
                             kWatchList,
                             "10.0.2.20",
                             "10.0.2.15",
                             "Src ID",
                             1480675281,
                             "00:00:08",
                             "Destination",
                             // The SIP bytes: -e udp.length, less 8 each, sum 2989.
                             {{12, "6", "2,989"}, {9, "0"}, {14, "425"}},
                             "sip-watch"};
    CheckCall(watched);
    EXPECT_EQ(Cell(kWatchList, DetailListRole::CallMetrics, 1, 0), "Post-Dial Delay");
    EXPECT_EQ(Cell(kWatchList, DetailListRole::Signaling, 16, 0), "Call Score");
    g_Watches.clear();
}

TEST_F(CallDetailWindowTest, ACallOfTwentyFiveHoursShowsItsTotalHours) {
    // tests/data/detail/README.md: answered at 1480675281, hung up 90000 seconds later.
    ImportThroughTheDocument(testkit::TestData("detail/sip-call-of-25-hours.pcap"));
    const int row = FindCallRow(kRecentCallList, "10.0.2.20");
    ASSERT_GE(row, 0);
    // The list row and the panel show the same total hours, not the hour of the second day.
    const CTabList& list = *view->Lists().Find(kRecentCallList);
    EXPECT_EQ(list.Rows().GetText(row, FindColumn(list.GetSpec(), "Duration")), "25:00:00");
    SelectRow(kRecentCallList, row);
    EXPECT_EQ(Cell(kRecentCallList, DetailListRole::Signaling, 10, 1), "25:00:00");
    testkit::SaveScreenshot(*frame, "sip-25-hours" + RunName());
}

// A selection is posted as the row's mark and taken later; by then the row may be gone.
TEST_F(CallDetailWindowTest, ASelectionWhoseRowWentShowsNoCall) {
    CTabList& list = *view->Lists().Find(kActiveCallList);
    view->MainTabBar()->setCurrentIndex(TabOfList(kActiveCallList));
    Settle();
    auto call = std::make_shared<CVoIPCall>();
    call->SetSourceIP("127.0.0.1");
    std::weak_ptr<CVoIPCall> watched = call;
    const int row = list.Rows().AppendRow(RowObject::Of(call), "Connected", 0);
    // The click posts; the call ends and leaves the list before the view takes the message.
    list.SelectItem(row, true);
    list.Rows().DeleteRow(row);
    call.reset();
    // Nothing the view holds keeps the call: the message named its row, not the call.
    EXPECT_TRUE(watched.expired());
    Settle();
    EXPECT_EQ(Panel(kActiveCallList).GetLastShownCall(), nullptr);
    EXPECT_EQ(Cell(kActiveCallList, DetailListRole::Signaling, 0, 1), "");
    EXPECT_FALSE(view->GetSelectedObject());
}

TEST_F(CallDetailWindowTest, SelectionMessagesThatNameNoRowShowNoCall) {
    CTabList& list = *view->Lists().Find(kActiveCallList);
    auto call = std::make_shared<CVoIPCall>();
    call->SetSourceIP("127.0.0.1");
    const int row = list.Rows().AppendRow(RowObject::Of(call), "Connected", 0);
    list.Rows().Select(row);
    view->WindowProc(ViewMessage{MessageTarget::MainView, UM_LIST_SELECT, kActiveCallList,
                                 std::make_shared<ListSelectMark>(list.MarkOf(RowObject::Of(call))),
                                 &typeid(ListSelectMark)});
    ASSERT_EQ(Cell(kActiveCallList, DetailListRole::Signaling, 0, 1), "127.0.0.1");

    struct BadMessage {
        const char* what;
        std::shared_ptr<void> object;
        const std::type_info* type;
    };
    const BadMessage cases[] = {
        {"no object", nullptr, nullptr},
        {"a call in place of a mark", call, &typeid(CVoIPCall)},
        {"a mark of no row", std::make_shared<ListSelectMark>(ListSelectMark{0}),
         &typeid(ListSelectMark)},
        {"a mark of a row never inserted",
         std::make_shared<ListSelectMark>(ListSelectMark{1u << 30}), &typeid(ListSelectMark)},
    };
    for (const BadMessage& bad : cases) {
        SCOPED_TRACE(bad.what);
        view->WindowProc(ViewMessage{MessageTarget::MainView, UM_LIST_SELECT, kActiveCallList,
                                     bad.object, bad.type});
        EXPECT_EQ(Cell(kActiveCallList, DetailListRole::Signaling, 0, 1), "");
        EXPECT_EQ(Panel(kActiveCallList).GetLastShownCall(), nullptr);
        // Put the call back on screen for the next case.
        view->WindowProc(
            ViewMessage{MessageTarget::MainView, UM_LIST_SELECT, kActiveCallList,
                        std::make_shared<ListSelectMark>(list.MarkOf(RowObject::Of(call))),
                        &typeid(ListSelectMark)});
        ASSERT_EQ(Cell(kActiveCallList, DetailListRole::Signaling, 0, 1), "127.0.0.1");
    }

    // The call leaves its list while shown: the next refresh finds no selected row.
    list.Rows().DeleteRow(list.Rows().FindRow(call.get()));
    view->Refresh();
    EXPECT_EQ(Cell(kActiveCallList, DetailListRole::Signaling, 0, 1), "");
    EXPECT_EQ(Panel(kActiveCallList).GetLastShownCall(), nullptr);
}

// A call that runs while shown: each refresh advances its duration and charts the packets of
// each direction that came since the last one.
TEST_F(CallDetailWindowTest, TheRefreshChartsTheCallsPacketsWhileItRuns) {
    Configuration.SetReplayMode(true);
    const auto frames =
        testkit::ReadPcapFrames(testkit::SharedTestData("wiki__rtp_example.raw.pcap"));
    ASSERT_GT(frames.size(), 300u);
    CAPOList flows;
    // tshark -Y "frame.number <= 200": connected at 1027664342.671881, frame 200 at 345.824057.
    // The frames go through the layers as the IP thread takes them, and the capture's first
    // and latest times move with them as its loop moves them.
    g_FirstPacketTime.store(frames.front().microseconds);
    g_LastPacketTime.store(0);
    const auto analyze = [&](size_t from, size_t to) {
        testkit::AnalyzeFrames({frames.begin() + from, frames.begin() + to}, flows);
        g_LastPacketTime.store(frames[to - 1].microseconds);
        Settle();
    };
    analyze(0, 200);
    const int row = FindCallRow(kActiveCallList, "10.1.3.143");
    ASSERT_GE(row, 0);
    SelectRow(kActiveCallList, row);
    CDetailTabs& tabs = Tabs(kActiveCallList);
    tabs.setCurrentWidget(tabs.FindPage(QStringLiteral("Audio Summary")));
    Settle();
    EXPECT_EQ(Cell(kActiveCallList, DetailListRole::Signaling, 10, 1), "00:00:03");
    CDetailChart* packets = Panel(kActiveCallList).FindChart(3333);
    ASSERT_NE(packets, nullptr);
    // The first fill of a call measures from itself: no point yet.
    EXPECT_TRUE(packets->GetPoints().empty());

    // Frames 201 to 300 (to 1027664347.324274): 50 RTP packets each way.
    analyze(200, 300);
    view->Refresh();
    Settle();
    EXPECT_EQ(Cell(kActiveCallList, DetailListRole::Signaling, 10, 1), "00:00:05");
    ASSERT_EQ(packets->GetPoints().size(), 1u);
    EXPECT_EQ(packets->GetPoints()[0].first, 50);
    EXPECT_EQ(packets->GetPoints()[0].second, 50);
    // Each direction's jitter and interval charts, and with the voice-quality library its R
    // and MOS charts, move with it: one point each, the values the stream pages show.
    for (const int id : {3331, 3341, 3332, 3342}) {
        ASSERT_NE(Panel(kActiveCallList).FindChart(id), nullptr) << id;
        EXPECT_EQ(Panel(kActiveCallList).FindChart(id)->GetPoints().size(), 1u) << id;
    }
    const std::string jitter = Cell(kActiveCallList, DetailListRole::AudioStatistics, 0, 1);
    EXPECT_FALSE(jitter.empty());
    EXPECT_NEAR(Panel(kActiveCallList).FindChart(3331)->GetPoints()[0].first, std::stod(jitter),
                0.0005);
    if (IsVoiceQualityAvailable()) {
        for (const int id : {3370, 3371, 3372, 3373}) {
            ASSERT_NE(Panel(kActiveCallList).FindChart(id), nullptr) << id;
            ASSERT_EQ(Panel(kActiveCallList).FindChart(id)->GetPoints().size(), 1u) << id;
            EXPECT_GT(Panel(kActiveCallList).FindChart(id)->GetPoints()[0].first, 0) << id;
        }
        EXPECT_EQ(std::to_string(static_cast<int>(
                      Panel(kActiveCallList).FindChart(3370)->GetPoints()[0].first)),
                  Cell(kActiveCallList, DetailListRole::AudioQos, 1, 1));
    }
    // The extremes that moved since the first fill show when they did, as spans from the
    // stream's start; none of them lies past the five seconds the call has run.
    int occurred = 0;
    for (const int row : {1, 3, 6, 8, 11, 13})
        for (const int column : {2, 3}) {
            const std::string span =
                Cell(kActiveCallList, DetailListRole::AudioStatistics, row, column);
            if (span.empty())
                continue;
            ++occurred;
            EXPECT_TRUE(span >= "00:00:00" && span <= "00:00:05" && span.size() == 8)
                << "row " << row << ": " << span;
        }
    EXPECT_GT(occurred, 0);
    testkit::SaveScreenshot(*frame, "h323-running-audio-summary" + RunName());

    // No packet since: the chart keeps what it has.
    view->Refresh();
    EXPECT_EQ(packets->GetPoints().size(), 1u);
    // Deselected: the charts start again.
    view->Lists().Find(kActiveCallList)->DeselectAll();
    view->Refresh();
    EXPECT_TRUE(packets->GetPoints().empty());
    g_LastPacketTime.store(0);
    g_FirstPacketTime.store(0);
}

// The call of wiki__SIP_DTMF2 keys 6 7 8 9 1 2 3 in 35 RFC 2833 packets from 192.168.105.172
// (frames 339 to 623, tshark -Y rtpevent): replayed in two steps, its DTMF rows grow at the
// refresh after each, the rows shown first staying as they were.
TEST_F(CallDetailWindowTest, DtmfRowsGrowWithTheDigitsWhileTheCallRuns) {
    Configuration.SetReplayMode(true);
    const auto frames =
        testkit::ReadPcapFrames(testkit::SharedTestData("wiki__SIP_DTMF2.cap.pcap"));
    ASSERT_GT(frames.size(), 700u);
    CAPOList flows;
    g_FirstPacketTime.store(frames.front().microseconds);
    const auto analyze = [&](size_t from, size_t to) {
        testkit::AnalyzeFrames({frames.begin() + from, frames.begin() + to}, flows);
        g_LastPacketTime.store(frames[to - 1].microseconds);
        Settle();
    };
    analyze(0, 450);
    const int row = FindCallRow(kActiveCallList, "192.168.105.105");
    ASSERT_GE(row, 0);
    SelectRow(kActiveCallList, row);
    view->Refresh();
    Settle();
    const CDetailList& dtmf = *Panel(kActiveCallList).FindList(DetailListRole::SourceDtmf);
    const std::string early = dtmf.GetSummary();
    const int earlyRows = dtmf.GetRowCount();
    ASSERT_FALSE(early.empty());
    EXPECT_EQ(std::string("6789123").rfind(early, 0), 0u) << early;
    ASSERT_GT(earlyRows, 0);
    const std::string firstRow = dtmf.GetText(0, 0) + dtmf.GetText(0, 8);
    EXPECT_EQ(dtmf.GetText(0, 3), "6");

    analyze(450, frames.size());
    view->Refresh();
    Settle();
    EXPECT_EQ(dtmf.GetSummary(), "6789123");
    EXPECT_EQ(dtmf.GetRowCount(), 35);
    EXPECT_GT(dtmf.GetRowCount(), earlyRows);
    EXPECT_EQ(dtmf.GetText(0, 0) + dtmf.GetText(0, 8), firstRow);
    EXPECT_EQ(dtmf.GetText(34, 3), "3");
    EXPECT_EQ(Panel(kActiveCallList).FindList(DetailListRole::DestDtmf)->GetRowCount(), 0);
    CDetailTabs& tabs = Tabs(kActiveCallList);
    tabs.setCurrentWidget(tabs.FindPage(QStringLiteral("DTMF Summary")));
    Settle();
    EXPECT_EQ(tabs.FindKeypadLabel(true)->text(), "6789123");
    testkit::SaveScreenshot(*frame, "sip-dtmf-summary" + RunName());
    tabs.setCurrentIndex(0);
    g_LastPacketTime.store(0);
    g_FirstPacketTime.store(0);
}

// The Endpoints set: the chosen endpoint's counts and recent calls, and the top talkers.
TEST_F(CallDetailWindowTest, TheEndpointsSetShowsTheChosenEndpointAndTheTopTalkers) {
    // One SIP call, 10.0.2.20 calling 10.0.2.15, answered and hung up (tshark above).
    ImportThroughTheDocument(testkit::SharedTestData("wiki__sip-rtp-g729a.pcap"));
    CTabList& list = *view->Lists().Find(kEndpointList);
    ASSERT_GE(list.Rows().GetCount(), 1);
    std::shared_ptr<CEndpoint> caller;
    int row = 0;
    for (; row < list.Rows().GetCount(); ++row) {
        caller = list.Rows().GetObject(row).As<CEndpoint>();
        if (caller && caller->GetPlaced() == 1)
            break;
    }
    ASSERT_LT(row, list.Rows().GetCount()) << "no endpoint placed the call";
    SelectRow(kEndpointList, row);
    view->ShowEndpointDetails();
    view->ShowTopTalkers();
    Settle();
    CDetailTabs& tabs = *view->FindDetailSet(2501);
    const CDetailList& summary = *tabs.FindOwnList(5601);
    EXPECT_EQ(summary.GetText(0, 1), "1");
    EXPECT_EQ(summary.GetText(1, 1), "1");
    EXPECT_EQ(summary.GetText(2, 1), "0");
    EXPECT_EQ(summary.GetText(9, 1), "1");
    EXPECT_EQ(summary.GetText(10, 1), FormatCallDuration(caller->GetPlacedCallTime()));
    const CDetailList& history = *tabs.FindOwnList(5602);
    ASSERT_EQ(history.GetRowCount(), 1);
    EXPECT_EQ(history.GetText(0, 0), "Outbound");
    EXPECT_EQ(history.GetText(0, 1), "SIP");
    EXPECT_EQ(history.GetText(0, 2), "Success");
    const CDetailList& top = *tabs.FindOwnList(5603);
    EXPECT_EQ(top.GetRowCount(), list.Rows().GetCount());
    testkit::SaveScreenshot(*frame, "endpoint-summary" + RunName());
    tabs.setCurrentIndex(1);
    Settle();
    testkit::SaveScreenshot(*frame, "endpoint-top-talkers" + RunName());
    tabs.setCurrentIndex(0);

    // A display reset blanks the endpoint's details.
    view->ResetDisplay();
    EXPECT_EQ(summary.GetText(0, 1), "");
    EXPECT_EQ(history.GetRowCount(), 0);
}

// One figure of a stream page and the text tshark's figures give it.
struct StreamCell {
    DetailListRole role;
    int row;
    int column;
    const char* text;
};

// The SIP call of wiki__SIP_CALL_RTP_G711 (Call-ID 12013223@200.57.7.195, connected, no BYE)
// with the figures of tshark -z rtp,streams: 200.57.7.196:40376 -> 200.57.7.204:8000 SSRC
// 0x58F33DEA 891 packets max jitter 0.251, and back SSRC 0xD2BD4E3E 548 packets max jitter
// 7.407, none lost; its RTCP (-Y "rtcp && udp.port==40377 || udp.port==8001" -e rtcp.pt
// -e rtcp.sender.packetcount -e rtcp.sender.octetcount -e rtcp.ssrc.high_seq -e rtcp.ssrc.dlsr
// -e rtcp.sdes.text): from 40377 six SR with SDES "ACLTP ChannelHandle 30", the last sending
// 749 packets and 117,455 bytes and reporting sequence 513 and a DLSR of 214237 (3.27 s); from
// 8001 eight SR each with an RR, two with SDES "unknown@200.57.7.204", the last sending 548
// packets and 87,680 bytes.
const StreamCell kG711Cells[] = {
    {DetailListRole::AudioSummary, 0, 1, "200.57.7.196:40376"},
    {DetailListRole::AudioSummary, 1, 1, "G.711 Alaw"},
    {DetailListRole::AudioSummary, 2, 1, "891"},
    {DetailListRole::AudioSummary, 6, 0, "Src Lost Packets"},
    {DetailListRole::AudioSummary, 6, 1, "0"},
    {DetailListRole::AudioSummary, 7, 1, "Default (000000)"},
    {DetailListRole::AudioSummary, 14, 1, "200.57.7.204:8000"},
    {DetailListRole::AudioSummary, 16, 1, "548"},
    {DetailListRole::AudioSummary, 20, 1, "0"},
    {DetailListRole::AudioParameters, 3, 1, "58F33DEA"},
    {DetailListRole::AudioParameters, 3, 2, "D2BD4E3E"},
    {DetailListRole::AudioParameters, 6, 1, "891"},
    {DetailListRole::AudioParameters, 6, 2, "548"},
    {DetailListRole::AudioParameters, 7, 1, "0"},
    {DetailListRole::AudioParameters, 8, 2, "0"},
    {DetailListRole::AudioParameters, 2, 2, "G.711 Alaw"},
    {DetailListRole::AudioStatistics, 0, 3, "0.251"},
    {DetailListRole::AudioStatistics, 2, 3, "7.407"},
    {DetailListRole::SourceRtcp, 0, 1, "200.57.7.196:40377"},
    {DetailListRole::SourceRtcp, 1, 1, "200.57.7.204:8001"},
    {DetailListRole::SourceRtcp, 3, 1, "6"},
    {DetailListRole::SourceRtcp, 4, 1, "0"},
    {DetailListRole::SourceRtcp, 5, 1, "6"},
    {DetailListRole::SourceRtcp, 9, 1, "749"},
    {DetailListRole::SourceRtcp, 10, 1, "117,455"},
    {DetailListRole::SourceRtcp, 14, 1, "  3.27"},
    {DetailListRole::SourceRtcp, 16, 1, "513"},
    {DetailListRole::SourceRtcp, 21, 1, "ACLTP ChannelHandle 30"},
    {DetailListRole::DestRtcp, 0, 1, "200.57.7.204:8001"},
    {DetailListRole::DestRtcp, 3, 1, "8"},
    {DetailListRole::DestRtcp, 4, 1, "8"},
    {DetailListRole::DestRtcp, 5, 1, "2"},
    {DetailListRole::DestRtcp, 9, 1, "548"},
    {DetailListRole::DestRtcp, 10, 1, "87,680"},
    {DetailListRole::DestRtcp, 21, 1, "unknown@200.57.7.204"},
    // No video: its columns stay empty.
    {DetailListRole::SourceRtcp, 0, 2, ""},
    {DetailListRole::VideoSummary, 0, 1, ""},
    // RTCP without XR.
    {DetailListRole::SourceRtcpXr, 3, 1, ""},
};

TEST_F(CallDetailWindowTest, TheStreamPagesShowTheFiguresOfTheCallsMedia) {
    ImportThroughTheDocument(testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap"));
    // The capture's other call from the same address never connects.
    const CListRows& rows = view->Lists().Find(kActiveCallList)->Rows();
    int row = 0;
    for (; row < rows.GetCount(); ++row)
        if (const auto call = rows.GetObject(row).As<CVoIPCall>();
            call && call->GetCallIdentifierText() == "12013223@200.57.7.195")
            break;
    ASSERT_LT(row, rows.GetCount());
    SelectRow(kActiveCallList, row);
    for (const StreamCell& cell : kG711Cells)
        EXPECT_EQ(Cell(kActiveCallList, cell.role, cell.row, cell.column), cell.text)
            << "list role " << static_cast<int>(cell.role) << " row " << cell.row << " column "
            << cell.column;
    if (IsVoiceQualityAvailable()) {
        // The voice-quality figures the replay tool lists: listening R 93, MOS 4.20.
        EXPECT_EQ(Cell(kActiveCallList, DetailListRole::AudioQos, 1, 1), "93");
        EXPECT_EQ(Cell(kActiveCallList, DetailListRole::AudioQos, 5, 1), "4.20");
        EXPECT_EQ(Cell(kActiveCallList, DetailListRole::AudioQos, 18, 1), "G.711 Alaw");
        EXPECT_EQ(Cell(kActiveCallList, DetailListRole::AudioSummary, 8, 1), "93");
    }
    ShootEverySubTab(kActiveCallList, "sip-g711-media");

    // The capture's registrations (the replay tool lists seven) reach the Registrations set's
    // charts at each refresh.
    view->Refresh();
    CDetailTabs& registrations = *view->FindDetailSet(2201);
    const CDetailChart* count = registrations.FindOwnChart(std::string("Registrations"));
    const CDetailChart* rate = registrations.FindOwnChart(std::string("Registration Rate"));
    ASSERT_TRUE(count != nullptr && rate != nullptr);
    ASSERT_FALSE(count->GetPoints().empty());
    EXPECT_EQ(count->GetPoints().back().first, static_cast<double>(RegistrationTable().GetCount()));
    EXPECT_GT(RegistrationTable().GetCount(), 0u);
    EXPECT_FALSE(rate->GetPoints().empty());
}

// tests/data/detail/sip-call-rtcp-xr.pcap: unsigned RTCP values from 2^31 up stay positive,
// RTCP XR levels read as two's complement bytes, 127 reads unavailable, and a duplicate shows
// as one (tshark's figures in tests/data/detail/README.md).
TEST_F(CallDetailWindowTest, RtcpAndRtcpXrValuesReadAsTheirReportsDefineThem) {
    ImportThroughTheDocument(testkit::TestData("detail/sip-call-rtcp-xr.pcap"));
    const int row = FindCallRow(kActiveCallList, "127.0.0.1");
    ASSERT_GE(row, 0);
    SelectRow(kActiveCallList, row);
    const StreamCell cells[] = {
        {DetailListRole::AudioSummary, 2, 1, "61"},
        {DetailListRole::AudioSummary, 6, 0, "Src Duplicate Packets"},
        {DetailListRole::AudioSummary, 6, 1, "1"},
        {DetailListRole::AudioSummary, 16, 1, "60"},
        {DetailListRole::AudioSummary, 20, 0, "Dest Lost Packets"},
        {DetailListRole::AudioParameters, 7, 1, "0"},
        {DetailListRole::AudioParameters, 8, 1, "1"},
        {DetailListRole::SourceRtcp, 9, 1, "61"},
        {DetailListRole::SourceRtcp, 10, 1, "3,000,000,000"},
        {DetailListRole::SourceRtcp, 14, 1, "32768.00"},
        {DetailListRole::SourceRtcp, 16, 1, "559"},
        {DetailListRole::DestRtcp, 4, 1, "1"},
        {DetailListRole::DestRtcpXr, 3, 1, "1"},
        {DetailListRole::DestRtcpXr, 4, 1, "25.00"},
        {DetailListRole::DestRtcpXr, 12, 1, "-108"},
        {DetailListRole::DestRtcpXr, 13, 1, "-80"},
        {DetailListRole::DestRtcpXr, 14, 1, "(Unavailable)"},
        {DetailListRole::DestRtcpXr, 16, 1, "Unavailable"},
        {DetailListRole::DestRtcpXr, 17, 1, "90"},
        {DetailListRole::DestRtcpXr, 18, 1, "4.1"},
        {DetailListRole::DestRtcpXr, 19, 1, "Unavailable"},
        {DetailListRole::DestRtcpXr, 20, 1, "Enhanced"},
        {DetailListRole::DestRtcpXr, 21, 1, "Non Adaptive"},
        {DetailListRole::DestRtcpXr, 22, 1, "8"},
        {DetailListRole::DestRtcpXr, 25, 1, "1,500"},
        // The caller's RTCP carried no XR.
        {DetailListRole::SourceRtcpXr, 3, 1, ""},
    };
    for (const StreamCell& cell : cells)
        EXPECT_EQ(Cell(kActiveCallList, cell.role, cell.row, cell.column), cell.text)
            << "list role " << static_cast<int>(cell.role) << " row " << cell.row;
    CDetailTabs& tabs = Tabs(kActiveCallList);
    tabs.setCurrentWidget(tabs.FindPage(QStringLiteral("RTCP XR Summary")));
    Settle();
    ExpectListsFit(tabs, QStringLiteral("RTCP XR Summary"));
    testkit::SaveScreenshot(*frame, "sip-rtcp-xr" + RunName());
    tabs.setCurrentIndex(0);
}

// The rogue telephone events of sipp__dtmf_2833_1 (no signalling): ten event packets of digit
// 1 with payload type 101, sequence numbers 7984-7991 with the end packet sent three times
// (tshark -z rtp,streams: 10 packets, lost -2), volume 10, durations 0 to 2240.
TEST_F(CallDetailWindowTest, TheOtherAudioSetShowsARogueStreamsEvents) {
    ImportThroughTheDocument(testkit::SharedTestData("sipp__dtmf_2833_1.pcap"));
    CTabList& list = *view->Lists().Find(kOtherAudioList);
    ASSERT_EQ(list.Rows().GetCount(), 1);
    SelectRow(kOtherAudioList, 0);
    view->Refresh();
    Settle();
    CDetailTabs& tabs = *view->FindDetailSet(2901);
    const CDetailList& parameters = *tabs.FindOwnList(5702);
    EXPECT_EQ(parameters.GetText(0, 1), "192.168.0.3");
    EXPECT_EQ(parameters.GetText(1, 1), "49176");
    EXPECT_EQ(parameters.GetText(4, 1), "10");
    EXPECT_EQ(parameters.GetText(5, 1), "0");
    EXPECT_EQ(parameters.GetText(6, 1), "2");
    EXPECT_EQ(parameters.GetText(11, 1), "1");
    EXPECT_EQ(parameters.GetText(2, 1), "Dynamic  (101)");
    // Ten packets give no interval statistics.
    EXPECT_EQ(tabs.FindOwnList(5701)->GetText(0, 1), "");
    // Telephone events are no speech: the voice-quality library has no figures for them.
    if (IsVoiceQualityAvailable()) {
        const CDetailList& quality = *tabs.FindOwnList(5703);
        EXPECT_EQ(quality.GetText(1, 1), "N/C");
        EXPECT_EQ(quality.GetText(25, 1), "N/C");
        EXPECT_EQ(quality.GetText(18, 1), "Dynamic");
    }
    const CDetailList& dtmf = *tabs.FindOwnList(5704);
    ASSERT_EQ(dtmf.GetRowCount(), 10);
    EXPECT_EQ(dtmf.GetSummary(), "1");
    EXPECT_EQ(tabs.FindKeypadLabel(true)->text(), "1");
    struct EventRow {
        int row;
        const char* endBit;
        const char* marker;
        const char* sequence;
        const char* duration;
    };
    for (const EventRow& e :
         {EventRow{0, "0", "1", "7984", "0"}, EventRow{7, "1", "0", "7991", "2240"},
          EventRow{9, "1", "0", "7991", "2240"}}) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(dtmf.GetText(e.row, 2), "0x01");
        EXPECT_EQ(dtmf.GetText(e.row, 3), "1");
        EXPECT_EQ(dtmf.GetText(e.row, 4), "10");
        EXPECT_EQ(dtmf.GetText(e.row, 5), e.duration);
        EXPECT_EQ(dtmf.GetText(e.row, 6), e.endBit);
        EXPECT_EQ(dtmf.GetText(e.row, 7), e.marker);
        EXPECT_EQ(dtmf.GetText(e.row, 8), e.sequence);
        EXPECT_EQ(dtmf.GetText(e.row, 9), "13280");
    }
    // Another refresh appends nothing.
    view->Refresh();
    EXPECT_EQ(dtmf.GetRowCount(), 10);
    view->MainTabBar()->setCurrentIndex(TabOfList(kOtherAudioList));
    for (int index = 0; index < tabs.count(); ++index) {
        tabs.setCurrentIndex(index);
        Settle();
        testkit::SaveScreenshot(*frame,
                                QStringLiteral("other-audio-dtmf-%1").arg(index) + RunName());
    }
    tabs.setCurrentIndex(0);
    // Its reset empties the events and the keypad text.
    view->ResetOtherAudioPanels();
    EXPECT_EQ(dtmf.GetRowCount(), 0);
    EXPECT_EQ(dtmf.GetSummary(), "");
}

// tests/data/detail/rogue-h263.pcap: an H.263 stream without signalling, 120 packets of 60
// pictures over 3.934353 s (tshark -d udp.port==9000,rtp -z rtp,streams: 120 packets, none
// lost, SSRC 0x3333), 204 payload bytes each.
TEST_F(CallDetailWindowTest, TheOtherVideoSetShowsARogueVideoStream) {
    ImportThroughTheDocument(testkit::TestData("detail/rogue-h263.pcap"));
    CTabList& list = *view->Lists().Find(kOtherVideoList);
    ASSERT_EQ(list.Rows().GetCount(), 1);
    SelectRow(kOtherVideoList, 0);
    view->Refresh();
    Settle();
    CDetailTabs& tabs = *view->FindDetailSet(3001);
    const CDetailList& parameters = *tabs.FindOwnList(5802);
    struct Row {
        int row;
        const char* text;
    };
    for (const Row& r :
         {Row{0, "127.0.0.3"}, Row{1, "9000"}, Row{2, "H.263  (34)"}, Row{4, "120"}, Row{5, "0"},
          Row{6, "0"}, Row{9, "60"}, Row{10, "15.250"}, Row{13, "24,480"}})
        EXPECT_EQ(parameters.GetText(r.row, 1), r.text) << "row " << r.row;
    // Enough intervals: the metrics show, with three decimals.
    const CDetailList& metrics = *tabs.FindOwnList(5801);
    EXPECT_EQ(metrics.GetText(1, 2).find('.'), metrics.GetText(1, 2).size() - 4)
        << metrics.GetText(1, 2);
    view->MainTabBar()->setCurrentIndex(TabOfList(kOtherVideoList));
    Settle();
    testkit::SaveScreenshot(*frame, "other-video-h263" + RunName());
}

// The remote-probe summary page shows the call another probe reported in its document
// (tests/data/detail/remote-call-summary.xml) when its row is chosen.
TEST_F(CallDetailWindowTest, TheRemoteSummaryPageShowsAReportedCall) {
    std::ifstream file(testkit::TestData("detail/remote-call-summary.xml"));
    std::stringstream document;
    document << file.rdbuf();
    auto summary = std::make_shared<CCallSummary>();
    summary->FromXml(document.str());
    const int row = view->AddRemoteCallSummary(kRemoteCallList, summary);
    ASSERT_GE(row, 0);
    EXPECT_EQ(view->AddRemoteCallSummary(kActiveCallList, summary), -1);
    CTabList& list = *view->Lists().Find(kRemoteCallList);
    EXPECT_EQ(list.Rows().GetText(row, 1), "probe-b");
    list.SelectItem(row, true);
    Settle();
    EXPECT_EQ(view->GetSelectedRemoteCall(), summary);
    EXPECT_EQ(view->GetSelectedRemoteError(), nullptr);
    CDetailTabs& tabs = *view->FindDetailSet(2801);
    EXPECT_EQ(tabs.FindOwnList(5561)->GetText(0, 1), "127.0.0.1");
    EXPECT_EQ(tabs.FindOwnList(5561)->GetText(14, 1), "probe-b");
    EXPECT_EQ(tabs.FindOwnList(5562)->GetText(6, 0), "Src Duplicate Packets");
    CDetailListCtrl* ctrl = tabs.FindListCtrl(QStringLiteral("Call Summary"), 5561);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->topLevelItem(1)->text(1).toStdString(), "sip:alice@127.0.0.1");
    // The page has no main tab: its picture is taken of the page itself.
    tabs.resize(900, 600);
    tabs.show();
    Settle();
    ExpectListsFit(tabs, QStringLiteral("Call Summary"));
    testkit::SaveScreenshot(tabs, "remote-call-summary" + RunName());
    // Deselected, the view shows no record.
    view->ShowRemoteCallDetails(nullptr);
    list.DeselectAll();
    view->ShowRemoteCallDetails(nullptr);
    EXPECT_EQ(tabs.FindOwnList(5561)->GetText(0, 1), "");
}

// The other detail sets show their pages for their lists.
TEST_F(CallDetailWindowTest, TheOtherSetsShowTheirPages) {
    struct OtherSet {
        int listId;
        int detailTabs;
        const char* name;
    };
    const OtherSet sets[] = {{kRegistrationList, 2201, "registrations"},
                             {kEndpointList, 2501, "endpoints"},
                             {kOtherAudioList, 2901, "other-audio"},
                             {kOtherVideoList, 3001, "other-video"},
                             {kAlertList, 2601, "alerts"},
                             {kAlarmList, 2701, "alarms"}};
    for (const OtherSet& set : sets) {
        SCOPED_TRACE(set.name);
        view->MainTabBar()->setCurrentIndex(TabOfList(set.listId));
        Settle();
        CDetailTabs* tabs = view->FindDetailSet(set.detailTabs);
        ASSERT_NE(tabs, nullptr);
        EXPECT_TRUE(tabs->isVisible());
        std::vector<std::string> shown;
        for (int index = 0; index < tabs->count(); ++index)
            shown.push_back(tabs->tabText(index).toStdString());
        EXPECT_EQ(shown, DetailTabCaptions(set.detailTabs, IsVoiceQualityAvailable()));
        for (int index = 0; index < tabs->count(); ++index) {
            tabs->setCurrentIndex(index);
            Settle();
            testkit::SaveScreenshot(*frame,
                                    QStringLiteral("%1-%2").arg(set.name).arg(index) + RunName());
        }
        tabs->setCurrentIndex(0);
    }
    // The registration pages hold the ladder and the message list.
    CDetailTabs* registrations = view->FindDetailSet(2201);
    EXPECT_NE(view->FindLadder(1202), nullptr);
    EXPECT_NE(view->FindCallTrace(kRegistrationList), nullptr);
    EXPECT_EQ(registrations->tabText(0), "Registration Flow");

    // Decoded texts read blue on white, hex dumps red on white, beside ladders and lists.
    const QColor blue(0x00, 0x00, 0xFF);
    const QColor red(0xFF, 0x00, 0x00);
    for (const CallPaneSet& set : CallPaneSets()) {
        SCOPED_TRACE(set.listId);
        EXPECT_EQ(view->FindDecodePane(set.ladderId, true)->palette().color(QPalette::Text), blue);
        EXPECT_EQ(view->FindDecodePane(set.ladderId, false)->palette().color(QPalette::Text), red);
        EXPECT_EQ(view->FindDecodePane(set.ladderId, false)->palette().color(QPalette::Base),
                  QColor(Qt::white));
        CCallTracePane* trace = view->FindCallTrace(set.listId);
        ASSERT_NE(trace, nullptr);
        EXPECT_EQ(trace->DecodedText()->palette().color(QPalette::Text), blue);
        EXPECT_EQ(trace->HexDump()->palette().color(QPalette::Text), red);
    }
}

// The same window on a real X server, in a program of its own.
// A set's reset and the list whose selection fills it; the lists it leaves as they are.
struct SetResetCase {
    const char* name;
    int listId;
    bool selectsCall;
    bool charts;
    void (CMainView::*reset)();
    std::vector<int> keeps;
};

const SetResetCase kSetResets[] = {
    {"Active Calls", kActiveCallList, true, true, &CMainView::ResetActiveCallPanels, {}},
    // The registration timelines run on through the run: only its call panes are reset.
    {"Registrations", kRegistrationList, true, false, &CMainView::ResetRegistrationPanels, {}},
    {"Recent Errors", kErrorList, true, true, &CMainView::ResetErrorCallPanels, {}},
    {"Recent Calls", kRecentCallList, true, true, &CMainView::ResetRecentCallPanels, {}},
    {"User Watches", kWatchList, true, true, &CMainView::ResetWatchedCallPanels, {}},
    {"Other Audio", kOtherAudioList, false, true, &CMainView::ResetOtherAudioPanels, {}},
    {"Other Video", kOtherVideoList, false, true, &CMainView::ResetOtherVideoPanels, {}},
    // The top talkers are rebuilt from every endpoint on their own timer.
    {"Endpoints", kEndpointList, false, false, &CMainView::ClearEndpointDetails, {5603}},
};

class DetailSetResetTest : public CallDetailWindowTest {
protected:
    CDetailTabs& SetTabs(int listId) {
        return *view->FindDetailSet(MainTabs()[TabOfList(listId)].detailTabs);
    }

    // The models of the set's lists, each once, whether the set keeps them or its call panel.
    std::vector<CDetailList*> SetLists(int listId) {
        CDetailTabs& tabs = SetTabs(listId);
        CCallDetailPanel* panel = view->FindCallDetails(listId);
        std::vector<CDetailList*> lists;
        for (int index = 0; index < tabs.count(); ++index) {
            const QString page = tabs.tabText(index);
            for (CDetailListCtrl* ctrl : tabs.ListCtrls()) {
                const int id = ctrl->GetList().GetId();
                if (tabs.FindListCtrl(page, id) != ctrl)
                    continue;
                lists.push_back(panel ? panel->FindList(page.toStdString(), id)
                                      : tabs.FindOwnList(id));
            }
        }
        return lists;
    }

    std::vector<CDetailChart*> SetCharts(int listId) {
        CDetailTabs& tabs = SetTabs(listId);
        std::vector<CDetailChart*> charts;
        if (CCallDetailPanel* panel = view->FindCallDetails(listId)) {
            for (const auto& chart : panel->Charts())
                charts.push_back(chart.get());
            return charts;
        }
        for (CDetailChartCtrl* ctrl : tabs.ChartCtrls())
            if (CDetailChart* chart = tabs.FindOwnChart(ctrl->GetChart().GetSpec().id))
                charts.push_back(chart);
        return charts;
    }

    // Shows a call in the set as a click does, then writes a value into every value cell,
    // a row into every list without rows, a text into the decode panes and a point into
    // every chart.
    void Fill(const SetResetCase& test) {
        SCOPED_TRACE(test.name);
        if (test.selectsCall) {
            auto call = std::make_shared<CVoIPCall>();
            call->SetSourceIP("127.0.0.1");
            m_calls.push_back(call);
            CTabList& list = *view->Lists().Find(test.listId);
            const int row = list.Rows().AppendRow(RowObject::Of(call), "Connected", 0);
            view->MainTabBar()->setCurrentIndex(TabOfList(test.listId));
            Settle();
            list.SelectItem(row, true);
            Settle();
            const CallPaneSet& panes = *CallPaneSetOfList(test.listId);
            ASSERT_EQ(view->FindLadder(panes.ladderId)->Ladder().GetCall(), call);
            for (const bool upper : {true, false})
                view->FindDecodePane(panes.ladderId, upper)->setPlainText("INVITE");
        }
        for (CDetailList* list : SetLists(test.listId)) {
            ASSERT_NE(list, nullptr);
            if (list->GetRowCount() == 0)
                list->AppendRow(std::vector<std::string>(list->GetColumnCount(), "1"));
            for (int row = 0; row < list->GetRowCount(); ++row)
                for (int column = 1; column < list->GetColumnCount(); ++column)
                    list->SetText(row, column, "1");
        }
        if (test.charts)
            for (CDetailChart* chart : SetCharts(test.listId))
                chart->AddPoint(1, 2);
    }

    void ExpectEmpty(const SetResetCase& test) {
        SCOPED_TRACE(test.name);
        for (const CDetailList* list : SetLists(test.listId)) {
            if (std::ranges::find(test.keeps, list->GetId()) != test.keeps.end())
                continue;
            for (int row = 0; row < list->GetRowCount(); ++row)
                for (int column = 1; column < list->GetColumnCount(); ++column)
                    EXPECT_EQ(list->GetText(row, column), "")
                        << "list " << list->GetId() << " row " << row << " column " << column;
        }
        for (const CDetailChart* chart : SetCharts(test.listId))
            EXPECT_TRUE(chart->GetPoints().empty()) << "chart " << chart->GetSpec().id;
        if (test.selectsCall) {
            const CallPaneSet& panes = *CallPaneSetOfList(test.listId);
            EXPECT_EQ(view->FindLadder(panes.ladderId)->Ladder().GetCall(), nullptr);
            for (const bool upper : {true, false})
                EXPECT_TRUE(view->FindDecodePane(panes.ladderId, upper)->toPlainText().isEmpty());
            if (CCallTracePane* trace = view->FindCallTrace(test.listId)) {
                EXPECT_EQ(trace->List()->GetList().GetCall(), nullptr);
            }
        }
        if (const CCallDetailPanel* panel = view->FindCallDetails(test.listId)) {
            EXPECT_EQ(panel->GetLastShownCall(), nullptr);
        }
    }

    std::vector<std::shared_ptr<CVoIPCall>> m_calls;
};

TEST_F(DetailSetResetTest, EachSetsResetEmptiesItsPanels) {
    for (const SetResetCase& test : kSetResets) {
        Fill(test);
        // Called through a copy of the pointer: on `view->*` GCC's vptr check (build-asan) tests
        // an address in the program's image as if it were the fixture, and fails a sound call.
        CMainView* const window = view;
        (window->*test.reset)();
        ExpectEmpty(test);
    }
}

TEST_F(DetailSetResetTest, TheDisplayResetEmptiesEverySet) {
    for (const SetResetCase& test : kSetResets)
        Fill(test);
    view->ResetDisplay();
    for (const SetResetCase& test : kSetResets)
        ExpectEmpty(test);
}

TEST(CallDetailXvfbTest, DetailSetsDrawOnAnXServer) {
    testkit::ExpectPassesOnAnXServer(
        "CallDetailWindowTest.EachProtocols*:CallDetailWindowTest.TheStreamPages*:"
        "CallDetailWindowTest.TheOtherAudioSet*:CallDetailWindowTest.TheRemoteSummary*:"
        "CallDetailWindowTest.RtcpAndRtcpXr*:CallDetailWindowTest.TheOtherVideoSet*:"
        "CallDetailWindowTest.DtmfRowsGrow*",
        240s);
}

} // namespace
