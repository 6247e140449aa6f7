// The Network Monitor on screen: the charts' clicks (a right-click alternates pie and bars, a
// double-click opens a value's breakdown, the close box goes back, a value's history opens as
// a timeline), the sub-tabs, and real captures imported through the program's window, whose
// figures are held against the analyzer's counters and the captures' own truth. Screenshots of
// each are kept as the tests' artefacts.
#include "ProgramWindowFixture.h"
#include "QtTestApp.h"

#include "calls/NetworkMetrics.h"
#include "calls/SipCall.h"
#include "capture/NetworkStatistics.h"
#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "media/RTPAnalyzer.h"
#include "tests/kit/TestPaths.h"
#include "ui/controls/DataScope.h"
#include "ui/controls/TimelineCtrl.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/NetworkMonitorPane.h"
#include "ui/model/DisplayStatistics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace std::chrono_literals;

std::filesystem::path SaveNetmonScreenshot(QWidget& widget, const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(VANTORA_ARTIFACT_DIR).parent_path() / "netmon";
    std::filesystem::create_directories(folder);
    const std::string suffix = testkit::IsXcbRun() ? "-xvfb" : "";
    const std::filesystem::path file = folder / (name + suffix + ".png");
    widget.grab().save(QString::fromStdString(file.string()), "PNG");
    return file;
}

std::string Thousands(int64_t value) {
    std::string text;
    FormatThousands64String(value, text);
    return text;
}

std::string CellText(CNetworkMonitorPane& pane, int table, int row, int column) {
    QTableWidget* widget = pane.FindTable(table);
    return widget && widget->item(row, column) ? widget->item(row, column)->text().toStdString()
                                               : std::string("(none)");
}

// The middle of bar `index` at the bottom of its hit box, where even a zero value is hit.
QPoint BarPoint(const CDataScope& scope, int index) {
    const CScopeChart::BarsPicture bars = scope.Chart().LayoutBars(scope.width(), scope.height());
    const ChartRect& bar = bars.bars[static_cast<size_t>(index)].rect;
    return QPoint((bar.left + bar.right) / 2, bar.bottom + 5);
}

// A double-click as the window system delivers it: the first click, then the double-click
// event (QTest's own double-click on a widget sends the second event alone).
void DoubleClick(QWidget* widget, const QPoint& point) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, point);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, point);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, point);
}

QPoint CloseBoxPoint(const QWidget& widget) {
    return QPoint(widget.width() - 5, 5);
}

class NetworkMonitorPaneTest : public testing::Test {
protected:
    void SetUp() override {
        subTabs.resize(1200, 420);
        pane.resize(1200, 480);
        pane.show();
        subTabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }

    CDataScope& Scope(int id) { return *pane.FindScope(id); }

    testkit::QtAppFirst app;
    QWidget subTabs;
    CNetworkMonitorPane pane{&subTabs};
};

TEST_F(NetworkMonitorPaneTest, ARightClickBesideTheBarsAlternatesPieAndBars) {
    CDataScope& top = Scope(1057);
    std::vector<ScopeNotify> notes;
    top.SetNotifyHandler([&](const ScopeNotify& note) { notes.push_back(note); });
    ASSERT_EQ(top.Chart().GetStyle(), CScopeChart::kBars);
    QTest::mouseClick(&top, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(top.Chart().GetStyle(), CScopeChart::kPie);
    SaveNetmonScreenshot(top, "scope-pie-empty");
    QTest::mouseClick(&top, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(top.Chart().GetStyle(), CScopeChart::kBars);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, 2);
    EXPECT_EQ(notes[0].index, -1);
    EXPECT_EQ(notes[0].ctrlId, 1057);
    EXPECT_EQ(notes[0].name, "");
}

TEST_F(NetworkMonitorPaneTest, ADoubleClickOpensTheBreakdownAndTheCloseBoxReturns) {
    CDataScope& top = Scope(1057);
    CDataScope& voip = Scope(1055);
    ASSERT_FALSE(top.isHidden());
    ASSERT_TRUE(voip.isHidden());
    std::vector<ScopeNotify> notes;
    top.SetNotifyHandler([&](const ScopeNotify& note) { notes.push_back(note); });
    DoubleClick(&top, BarPoint(top, 0));
    EXPECT_TRUE(top.isHidden());
    EXPECT_FALSE(voip.isHidden());
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].code, 1);
    EXPECT_EQ(notes[0].index, 0);
    EXPECT_EQ(notes[0].name, "VoIP");
    // One level further down: "H.323" leads to the H.323 activity.
    DoubleClick(&voip, BarPoint(voip, 1));
    CDataScope& h323 = Scope(1051);
    EXPECT_FALSE(h323.isHidden());
    SaveNetmonScreenshot(h323, "scope-h323-activity");
    QTest::mouseClick(&h323, Qt::LeftButton, {}, CloseBoxPoint(h323));
    EXPECT_TRUE(h323.isHidden());
    EXPECT_FALSE(voip.isHidden());
    QTest::mouseClick(&voip, Qt::LeftButton, {}, CloseBoxPoint(voip));
    EXPECT_TRUE(voip.isHidden());
    EXPECT_FALSE(top.isHidden());
    // Hiding the panel's charts keeps the place the family was in.
    DoubleClick(&top, BarPoint(top, 0));
    pane.ShowNetworkCharts(false);
    EXPECT_TRUE(voip.isHidden());
    pane.ShowNetworkCharts(true);
    EXPECT_FALSE(voip.isHidden());
    EXPECT_TRUE(top.isHidden());
}

TEST_F(NetworkMonitorPaneTest, ARightClickOnAValueOpensItsHistoryAsATimeline) {
    CDataScope& top = Scope(6201);
    for (int i = 0; i < 5; ++i)
        top.SetValue(1, 0.5 * i);
    QTest::mouseClick(&top, Qt::RightButton, {}, BarPoint(top, 1));
    CTimelineCtrl* timeline = top.Timeline();
    ASSERT_NE(timeline, nullptr);
    EXPECT_TRUE(top.isHidden());
    EXPECT_FALSE(timeline->isHidden());
    EXPECT_EQ(timeline->Chart().GetCaption(), "HTTP Resource Consumption History");
    EXPECT_EQ(timeline->Chart().GetUnits(), "Mb/Sec");
    EXPECT_EQ(timeline->geometry(), top.geometry());
    EXPECT_EQ(timeline->Chart().Points().size(), 6u);
    // The timeline follows its value from then on, without a list of its own.
    top.SetValue(1, 3.0);
    EXPECT_EQ(timeline->Chart().Points().size(), 7u);
    EXPECT_EQ(timeline->Chart().GetPointCount(), 1);
    QApplication::processEvents();
    SaveNetmonScreenshot(*timeline, "scope-value-timeline");
    QTest::mouseClick(timeline, Qt::LeftButton, {}, CloseBoxPoint(*timeline));
    QApplication::processEvents();
    EXPECT_EQ(top.Timeline(), nullptr);
    EXPECT_FALSE(top.isHidden());
}

TEST_F(NetworkMonitorPaneTest, TheSubTabsShowTheirOwnControls) {
    struct Case {
        int tab;
        std::vector<int> scopes;
        std::vector<int> timelines;
        std::vector<int> tables;
    } const cases[] = {
        {0, {6101, 6301}, {}, {}},
        {1, {}, {}, {5101, 5102, 5103, 5104, 5105}},
        {2, {3202, 3207}, {1001, 1051, 1002}, {}},
        {3, {3402, 3404, 3411}, {1005, 1006}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        pane.SubTabBar()->setCurrentIndex(c.tab);
        for (const Case& other : cases) {
            const bool shown = other.tab == c.tab;
            for (const int id : other.scopes)
                EXPECT_EQ(pane.FindScope(id)->FindVisible() != nullptr, shown) << id;
            for (const int id : other.timelines)
                EXPECT_EQ(!pane.FindTimeline(id)->isHidden(), shown) << id;
            for (const int id : other.tables)
                EXPECT_EQ(!pane.FindTable(id)->isHidden(), shown) << id;
        }
    }
    EXPECT_EQ(CellText(pane, 5101, 29, 0), "Other");
    EXPECT_EQ(CellText(pane, 5104, 1, 0), "VoIP Bandwidth(Mb/s)");
    EXPECT_EQ(pane.FindScope(netmon::kHttpPacketProfile)->CtrlId(), 6302);
}

TEST_F(NetworkMonitorPaneTest, AnUpdateFillsTheChartsAndTablesAndAResetEmptiesThem) {
    NetworkMonitorUpdate update;
    update.updated = true;
    update.charts[1057] = {10, 2};
    update.timelines[1004] = {7, 3};
    update.tables[5104] = {{1, 1, "2.50"}};
    pane.Update(update);
    EXPECT_EQ(Scope(1057).Chart().GetValueAt(0).value, 10.0);
    EXPECT_EQ(Scope(1057).Chart().GetValueAt(1).value, 2.0);
    EXPECT_EQ(pane.FindTimeline(1004)->Chart().GetCurrentOne(), 7.0);
    EXPECT_EQ(CellText(pane, 5104, 1, 1), "2.50");
    pane.Reset();
    EXPECT_EQ(Scope(1057).Chart().GetTotal(), 0.0);
    EXPECT_EQ(pane.FindTimeline(1004)->Chart().GetPointCount(), 0);
    EXPECT_EQ(CellText(pane, 5104, 1, 1), "");
    EXPECT_EQ(CellText(pane, 5104, 1, 0), "VoIP Bandwidth(Mb/s)");
}

// Pixels of the colour inside the rectangle of the widget's picture.
int CountPixels(QWidget& widget, const ChartRect& area, const QColor& color) {
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, image.height()); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, image.width()); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb())
                ++count;
    return count;
}

TEST_F(NetworkMonitorPaneTest, TheTimelinesDrawTheirSamplesAsStackedBars) {
    CTimelineCtrl& activity = *pane.FindTimeline(1004);
    for (int second = 0; second < 30; ++second) {
        NetworkMonitorUpdate update;
        update.updated = true;
        update.timelines[1004] = {400.0 + 10 * second, 200.0};
        pane.Update(update);
    }
    QApplication::processEvents();
    const CTimelineChart::Picture picture = activity.Chart().Layout();
    ASSERT_EQ(picture.columns.size(), 29u);
    const ChartRect& plot = picture.plot;
    // "VoIP" in blue under "Other" in cyan, on every column of the newest 29.
    const int voip = CountPixels(activity, plot, QColor(0, 0, 255));
    const int other = CountPixels(activity, plot, QColor(0, 255, 255));
    EXPECT_GT(voip, 29 * 2 * 40);
    EXPECT_GT(other, 29 * 2 * 20);
    EXPECT_EQ(picture.readOutOne, "690");
    EXPECT_EQ(picture.readOutTwo, "200");
    SaveNetmonScreenshot(activity, "timeline-stacked");
}

TEST(NetworkMonitorPointLimitTest, TheScreenWidthSetsThePointLimit) {
    const std::pair<int, int> cases[] = {{640, 150},  {800, 60},   {1024, 90}, {1150, 100},
                                         {1280, 120}, {1599, 120}, {1600, 150}};
    for (const auto& [width, limit] : cases)
        EXPECT_EQ(CNetworkMonitorPane::PointLimitForScreenWidth(width), limit) << width;
}

// The program's window after an import.
class NetworkMonitorWindowTest : public ProgramWindowFixture {
protected:
    CNetworkMonitorPane& Pane() { return *view->NetworkMonitor(); }
    double Value(int chart, int index) {
        return Pane().FindScope(chart)->Chart().GetValueAt(index).value;
    }
    void SaveEveryPage(const std::string& name) {
        view->MainTabBar()->setCurrentIndex(0);
        for (int tab = 0; tab < Pane().SubTabBar()->count(); ++tab) {
            Pane().SubTabBar()->setCurrentIndex(tab);
            QApplication::processEvents();
            SaveNetmonScreenshot(*frame, name + "-" + std::to_string(tab));
        }
        Pane().SubTabBar()->setCurrentIndex(0);
        SaveNetmonScreenshot(*Pane().FindTimeline(1004), name + "-activity");
    }
    // The table's protocol rows held against the analyzer's counters, which the replay tool
    // prints as well.
    void ExpectProtocolTable() {
        const std::pair<int, NetRow> rows[] = {
            {0, NetRow::IP},    {2, NetRow::ICMP},  {3, NetRow::UDP},   {4, NetRow::TCP},
            {20, NetRow::HTTP}, {25, NetRow::SNMP}, {29, NetRow::Other}};
        for (const auto& [row, counter] : rows) {
            SCOPED_TRACE(row);
            EXPECT_EQ(CellText(Pane(), 5101, row, 1), Thousands(NetPackets(counter)));
            EXPECT_EQ(CellText(Pane(), 5101, row, 2), Thousands(NetBytes(counter)));
        }
        EXPECT_EQ(CellText(Pane(), 5101, 17, 1), Thousands(RtpCounters().packets.load()));
    }
};

TEST_F(NetworkMonitorWindowTest, ASipCallWithG711ShowsItsTrafficAndCalls) {
    ImportThroughTheMenu(testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap"));
    CNetworkMonitorPane& pane = Pane();
    // tshark -Y ip: 4,105 of the 4,269 frames (the others are STP, CDP and ARP).
    EXPECT_EQ(NetPackets(NetRow::IP), 4105);
    EXPECT_EQ(CellText(pane, 5101, 0, 1), "4,105");
    ExpectProtocolTable();
    // tshark -o rtp.heuristic_rtp:TRUE -Y rtp: 2,884 frames (the capture holds most of the
    // media twice); 2 INVITE dialogs.
    EXPECT_EQ(CellText(pane, 5101, 17, 1), "2,884");
    // tshark -Y mgcp: 30 frames, commands and responses alike.
    EXPECT_EQ(CellText(pane, 5101, 14, 1), "30");
    EXPECT_EQ(Value(3202, 0), 2.0);
    // The packet profile of a replay shows the counts themselves.
    EXPECT_EQ(Value(6301, 0), static_cast<double>(g_DisplayStatistics.VoipPackets));
    EXPECT_EQ(Value(6302, 4), static_cast<double>(g_DisplayStatistics.AudioPackets));
    EXPECT_GT(g_DisplayStatistics.AudioPackets, 0);
    EXPECT_EQ(CellText(pane, 5102, 2, 1), Thousands(NetPackets(NetRow::Processed)));
    // The high-water marks were raised by the refreshes.
    EXPECT_GT(g_MaxVoipBandwidth.load(), 0.0);
    EXPECT_GT(g_MaxPacketRate.load(), 0.0);
    EXPECT_GT(g_MaxVoipPacketRate.load(), 0.0);
    EXPECT_EQ(CellText(pane, 5104, 2, 1), [] {
        std::string text;
        return std::string(FormatDecimalThousandsString(g_MaxVoipPacketRate.load(), 2, text));
    }());
    // The timelines took a sample per refresh (a fast import coalesces the refreshes of
    // several capture seconds), within their window.
    CTimelineCtrl* activity = pane.FindTimeline(1004);
    EXPECT_GE(activity->Chart().GetPointCount(), 1);
    EXPECT_LE(activity->Chart().Points().size(),
              static_cast<size_t>(activity->Chart().GetPointLimit() + 2));
    EXPECT_GT(activity->Chart().GetDataHigh(), 0.0);
    // Each sample holds a second of the capture's 34.9 s, so that together they hold its IP
    // packets and bytes however late the import let the refreshes run.
    const auto sums = [](const CTimelineCtrl& timeline) {
        double sum = 0.0;
        int busy = 0;
        for (const PlotPoint& point : timeline.Chart().Points()) {
            sum += point.one + point.two;
            busy += point.one + point.two > 0.0 ? 1 : 0;
        }
        return std::pair{sum, busy};
    };
    const auto [packets, busySeconds] = sums(*activity);
    EXPECT_NEAR(packets, 4105.0, 1e-6);
    EXPECT_GE(busySeconds, 30);
    EXPECT_NEAR(sums(*pane.FindTimeline(1003)).first,
                static_cast<double>(g_DisplayStatistics.IpBytes) * 8 / 1000000, 1e-6);
    EXPECT_EQ(pane.FindScope(1057)->Chart().ActivityText().empty(),
              pane.FindScope(1057)->Chart().GetTotal() != 0.0);
    SaveEveryPage("sip-g711");
    // The default window's timelines read "-120 ... 0 Seconds" over most of their width; the
    // smallest window of the screen table still fits its plot and texts.
    const struct {
        int width, height;
        const char* timeLeft;
    } sizes[] = {{1400, 900, "-120"}, {800, 600, "-60"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        frame->resize(size.width, size.height);
        QApplication::processEvents();
        for (const int id : {1004, 1003}) {
            const CTimelineCtrl& timeline = *pane.FindTimeline(id);
            const CTimelineChart::Picture picture = timeline.Chart().Layout();
            EXPECT_EQ(picture.timeLeftLabel, size.timeLeft) << id;
            EXPECT_GT(picture.plot.Width() * 2, timeline.width()) << id;
            EXPECT_LE(picture.plot.right, timeline.width() - 66) << id;
            EXPECT_LE(picture.readOutTwoBox.bottom, picture.firstLegendBox.top) << id;
        }
    }
    SaveNetmonScreenshot(*frame, "sip-g711-small");
    frame->resize(1400, 900);
    QApplication::processEvents();

    // Another main tab and back: the activity stack still shows the breakdown it was left at.
    CDataScope& top = *pane.FindScope(1057);
    DoubleClick(&top, BarPoint(top, 0));
    ASSERT_FALSE(pane.FindScope(1055)->isHidden());
    view->MainTabBar()->setCurrentIndex(1);
    EXPECT_TRUE(pane.FindScope(1055)->isHidden());
    EXPECT_TRUE(pane.FindScope(1057)->isHidden());
    view->MainTabBar()->setCurrentIndex(0);
    EXPECT_FALSE(pane.FindScope(1055)->isHidden());
    EXPECT_TRUE(pane.FindScope(1057)->isHidden());

    // The same capture once more: a new trace counts its calls from none again.
    ImportThroughTheMenu(testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap"));
    EXPECT_EQ(Value(3202, 0), 2.0);
    EXPECT_EQ(CellText(pane, 5101, 0, 1), "4,105");
    EXPECT_EQ(g_SipCallsStarted.load(), 2u);
}

TEST_F(NetworkMonitorWindowTest, AThousandCallsAgreeWithTheCapturesTruth) {
    testkit::TempDir dir;
    const std::filesystem::path capture = dir / "calls-1000.pcap";
    const std::string command = "python3 " +
                                (testkit::SourceDir() / "scripts" / "make-calls-pcap").string() +
                                " -c 1000 -a 200 -d 0.24 " + capture.string() + " >/dev/null";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "python3 could not write the capture";
    std::map<std::string, int64_t> truth;
    std::ifstream lines(capture.string() + ".truth");
    std::string name;
    int64_t number = 0;
    while (lines >> name >> number) {
        truth[name] = number;
        lines.ignore(1 << 20, '\n');
    }
    ASSERT_EQ(truth["calls"], 1000);
    ImportThroughTheMenu(capture);
    CNetworkMonitorPane& pane = Pane();
    EXPECT_EQ(CellText(pane, 5101, 0, 1), Thousands(truth["frames"]));
    ExpectProtocolTable();
    EXPECT_EQ(Value(3202, 0), 1000.0);
    EXPECT_EQ(Value(3207, 0), 1000.0); // every call passed
    EXPECT_EQ(Value(3203, 0), 1000.0);
    EXPECT_EQ(CellText(pane, 5103, 1, 1), "1,000");
    EXPECT_EQ(Value(6301, 0), static_cast<double>(g_DisplayStatistics.VoipPackets));
    EXPECT_EQ(static_cast<int64_t>(Value(6305, 1)), g_DisplayStatistics.G711UlawPackets);
    EXPECT_GE(g_MaxConcurrentCalls.load(), 1);
    // The average network metrics of the ended calls: the generator's RTP keeps its 20 ms
    // exactly and loses nothing, so the jitter is none and the listening R factor the best
    // G.711 reaches; each 100 Trying comes 1 ms after its INVITE and each BYE's 200 1 ms after
    // the BYE. The trace counted each call once, whatever ran before it.
    EXPECT_EQ(CellText(pane, 5105, 0, 1), "0.00");

    EXPECT_EQ(CellText(pane, 5105, 2, 1), "100.00");
    for (const int row : {1, 3, 4})
        EXPECT_GT(std::stod(CellText(pane, 5105, row, 1)), 95.0) << row;
    EXPECT_EQ(CellText(pane, 5105, 6, 1), "1.0000");
    EXPECT_EQ(CellText(pane, 5105, 7, 1), "1.0000");
    EXPECT_EQ(NetworkMetricSeries(NetworkMetric::InitialResponseTime).GetCount(), 1000);
    EXPECT_EQ(NetworkMetricSeries(NetworkMetric::AudioJitter).GetCount(), 2000);
    SaveEveryPage("calls-1000");
    // Each label of the metrics shows whole in its row, wrapped where it is long, and every
    // row shows without scrolling.
    pane.SubTabBar()->setCurrentIndex(1);
    QApplication::processEvents();
    QTableWidget& metrics = *pane.FindTable(5105);
    EXPECT_FALSE(metrics.verticalScrollBar()->isVisible());
    const QFontMetrics font(metrics.font());
    for (int row = 0; row < metrics.rowCount(); ++row) {
        if (metrics.item(row, 0)->text().isEmpty())
            continue;
        const QRect needed = font.boundingRect(QRect(0, 0, metrics.columnWidth(0) - 6, 1000),
                                               Qt::TextWordWrap, metrics.item(row, 0)->text());
        EXPECT_LE(needed.height(), metrics.rowHeight(row)) << row;
    }
    pane.SubTabBar()->setCurrentIndex(0);
}

TEST_F(NetworkMonitorWindowTest, TheRtpLossOfTheStreamsIsTheTablesTotal) {
    // tshark -q -z rtp,streams: two G.711A streams, 666 packets with 0 lost and 665 with 2.
    ImportThroughTheMenu(testkit::SharedTestData("wiki__SIP_DTMF2.cap.pcap"));
    EXPECT_EQ(g_RtpLostPackets.load(), 2);
    EXPECT_EQ(CellText(Pane(), 5102, 6, 1), "2");
    // A new trace counts its loss from none again.
    ImportThroughTheMenu(testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap"));
    EXPECT_EQ(CellText(Pane(), 5102, 6, 1), "0");
}

// The same window on a real X server, in a program of its own.
TEST(NetworkMonitorXvfbTest, TheNetworkMonitorDrawsOnAnXServer) {
    testkit::ExpectPassesOnAnXServer("NetworkMonitorWindowTest.*:NetworkMonitorPaneTest.*", 240s);
}

} // namespace
