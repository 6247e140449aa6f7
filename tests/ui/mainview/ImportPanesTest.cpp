// The program's window as start-up builds it, the main frame with the main view in it, imports
// real captures through the document's import command. Its status panes then agree with the
// lists and with tshark's figures, and every pane and every state cell on screen shows its text
// whole, at the scale the run has (QT_SCALE_FACTOR) and on an X server as offscreen.
#include "ProgramWindowFixture.h"
#include "QtTestApp.h"

#include "calls/DataConnectionList.h"
#include "capture/IPThread.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "platform/MessageBus.h"
#include "platform/StrFormat.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/ListIds.h"
#include "ui/model/StatusPaneTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTest>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

// What tshark says of each capture, and the tab whose list the screenshot shows.
struct ImportCase {
    const char* capture;
    // A shared capture, or one of the project's own under tests/data.
    bool shared;
    // Session: the whole capture seconds from the first to the last packet.
    const char* session;
    // Calls still going at the end of the capture.
    int activeCalls;
    // Calls that ended, passed or failed (a rejected registration fails as a call does).
    int callsCompleted;
    // The registrations followed: each one confirmed, and each attempt rejected.
    int registrations;
    // The errors counted, and the failed calls that Recent Errors lists.
    int errors;
    int errorRows;
    // The calls ended over the seconds from the first call to the last packet.
    const char* callRate;
    int tab;
    const char* screenshot;
};

// tshark -r FILE -Y "sip or h225 or q931" and capinfos -a -e.
const ImportCase kCases[] = {
    // 1105725482.97 to 1105725517.87: 35 whole seconds. INVITE dialog 12013223 is answered
    // (200, no BYE) and 12015624 gets no final response: both still go. REGISTER dialogs of
    // two parties, each answered 200. RAS: six registrationRejects (frames 136, 279, 391, 1991,
    // 2446, 4059). The first three answer an endpoint's first request, each a registration
    // that failed with two errors (the reject and the failure); the last three answer the
    // alias-less keep-alives of endpoints already confirmed (200.57.7.204:1028 and
    // 200.57.7.205:3529, by their sequence numbers), which stay registered. The first INVITE
    // is the first frame: three calls ended in 35 seconds.
    {"wiki__SIP_CALL_RTP_G711.pcap", true, "Session: 00:00:35", 2, 3, 7, 6, 3,
     "Avg. Call Rate: 0.086/sec", 1, "import"},
    // 2002-07-26 06:19:01 to 2012-03-14 16:16:17: 3519 days and 09:57:16. The rtp_example call
    // is connected and never released, the ABILIS Setup only alerted, the admission's DRQs got
    // no confirm; the one Release Complete (frame 66) ends its call. RCFs to 17.2.0.124 (frame
    // 62) and to 10.47.208.204 (frames 72, 74). One call ended in ten years.
    {"ndpi__h323.pcap", true, "Session: 3519d 09:57:16", 3, 1, 2, 0, 0, "Avg. Call Rate: 0.000/sec",
     10, "import-h323"},
    // A whole call within one second (tests/data/mainview/README.md): no refresh message of
    // the analysis, the loader's only takes the time base, and the stop's refresh shows it.
    // INVITE 1480171979.666393 to the BYE's 200 at 1480171979.870676.
    {"mainview/sip-call-in-one-second.pcap", false, "Session: 00:00:01", 0, 1, 0, 0, 0,
     "Avg. Call Rate: 1.000/sec", 2, "import-one-second"},
};

QString ScaleName() {
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    QString name = QStringLiteral("-scale%1").arg(scale != nullptr && *scale ? scale : "1");
    if (testkit::IsXcbRun())
        name += QStringLiteral("-xvfb");
    return name;
}

class ImportPanesTest : public ProgramWindowFixture {
protected:
    void Import(const ImportCase& test) {
        const std::string name = test.capture;
        ImportThroughTheDocument(test.shared ? testkit::SharedTestData(name)
                                             : testkit::TestData(name));
    }

    int Rows(int listId) { return view->Lists().Find(listId)->Rows().GetCount(); }
    std::string Pane(int pane) { return frame->GetPaneText(pane).toStdString(); }

    // Every figure pane holds its text whole: the text's width fits inside the frame and the
    // label's indent.
    void ExpectPanesFit() {
        for (int pane = 1; pane < CMainFrame::kPaneCount; ++pane) {
            const QLabel* label = frame->GetPane(pane);
            ASSERT_NE(label, nullptr);
            const int indent = label->indent() >= 0
                                   ? label->indent()
                                   : label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
            const int room = label->contentsRect().width() - 2 * label->margin() - indent;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), room)
                << label->text().toStdString();
            EXPECT_TRUE(label->isVisible()) << pane;
        }
        // Side by side, none on top of another, all inside the window.
        for (int pane = 2; pane < CMainFrame::kPaneCount; ++pane) {
            const QRect left = frame->GetPane(pane - 1)->geometry();
            const QRect right = frame->GetPane(pane)->geometry();
            EXPECT_LE(left.right(), right.left()) << pane;
        }
        EXPECT_LE(frame->GetPane(CMainFrame::kPaneCount - 1)->geometry().right(),
                  frame->statusBar()->width());
    }

    // Every state cell of the shown list's visible rows shows its text whole: the style's text
    // rect of the cell, less the margins it draws the text in, holds the text.
    void ExpectStateCellsFit(int listId) {
        CTabListCtrl* ctrl = view->FindListCtrl(listId);
        ASSERT_NE(ctrl, nullptr);
        const int column = ctrl->GetStatusColumn();
        ASSERT_GE(column, 0);
        QStyle* style = ctrl->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ctrl) + 1;
        int checked = 0;
        for (int row = 0; row < ctrl->model()->rowCount(); ++row) {
            const QModelIndex index = ctrl->model()->index(row, column);
            const QRect cell = ctrl->visualRect(index);
            if (!cell.intersects(ctrl->viewport()->rect()))
                continue;
            QStyleOptionViewItem option;
            option.initFrom(ctrl);
            option.rect = cell;
            option.text = index.data(Qt::DisplayRole).toString();
            option.features = QStyleOptionViewItem::HasDisplay;
            option.decorationSize = ctrl->iconSize();
            if (!index.data(Qt::DecorationRole).isNull()) {
                option.features |= QStyleOptionViewItem::HasDecoration;
                option.icon = index.data(Qt::DecorationRole).value<QIcon>();
            }
            option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            option.decorationAlignment = Qt::AlignCenter;
            option.decorationPosition = QStyleOptionViewItem::Left;
            const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, ctrl);
            EXPECT_LE(ctrl->fontMetrics().horizontalAdvance(option.text), text.width() - 2 * margin)
                << listId << " row " << row << ": " << option.text.toStdString();
            ++checked;
        }
        EXPECT_EQ(checked, ctrl->model()->rowCount()) << "rows off screen in list " << listId;
    }
};

TEST_F(ImportPanesTest, PanesFollowTheImportAgreeWithTheListsAndFit) {
    for (const ImportCase& test : kCases) {
        SCOPED_TRACE(test.capture);
        Import(test);
        // The panes say what the lists hold, and what tshark finds.
        EXPECT_EQ(Pane(kActiveCallsPane), StrFormat("Active Calls: %d", test.activeCalls));
        EXPECT_EQ(Rows(kActiveCallList), test.activeCalls);
        EXPECT_EQ(Pane(kSessionPane), test.session);
        EXPECT_EQ(Pane(kCallsCompletedPane), StrFormat("Calls Completed: %d", test.callsCompleted));
        EXPECT_EQ(g_TotalCalls.load(), test.callsCompleted);
        EXPECT_EQ(Pane(kRegisteredPane), StrFormat("Registered: %d", test.registrations));
        EXPECT_EQ(Rows(kRegistrationList), test.registrations);
        EXPECT_EQ(Pane(kCallRatePane), test.callRate);
        EXPECT_EQ(Pane(kErrorsPane), StrFormat("Errors Detected: %d", test.errors));
        EXPECT_EQ(g_TotalErrors.load(), test.errors);
        EXPECT_EQ(Rows(kErrorList), test.errorRows);
        EXPECT_EQ(Pane(kErrorRatePane),
                  StrFormat("Error Rate: %0.3f%%",
                            test.errors * 100.0 / std::max(test.callsCompleted, 1)));

        view->MainTabBar()->setCurrentIndex(test.tab);
        QApplication::processEvents();
        ExpectPanesFit();
        ExpectStateCellsFit(kActiveCallList);
        ExpectStateCellsFit(kRecentCallList);
        ExpectStateCellsFit(kRegistrationList);
        ExpectStateCellsFit(kErrorList);
        testkit::SaveScreenshot(*frame, test.screenshot + ScaleName());
    }
}

// The frame hands its refresh straight to the view while the view's own messages wait in its
// queue: a start reported before the refresh is taken before it, so the refresh's time base
// belongs to the run and the stop's refresh shows the run's figures.
TEST_F(ImportPanesTest, ARefreshThatOvertakesTheStartStillLeavesTheStopItsFigures) {
    // 100 to 105 seconds of capture time.
    g_FirstPacketTime.store(100000000);
    g_LastPacketTime.store(105000000);
    view->Deliver(ViewMessage{MessageTarget::MainView, UM_ANALYZER_STARTED, 1});
    frame->HandleMessage(ViewMessage{MessageTarget::MainFrame, UM_REFRESH_VIEW, 0});
    view->Deliver(ViewMessage{MessageTarget::MainView, UM_ANALYZER_STOPPED, 1});
    view->DrainMessages();
    EXPECT_EQ(view->GetElapsedCaptureTime(), 5000000);
    g_FirstPacketTime.store(0);
    g_LastPacketTime.store(0);
}

// The same run at twice the scale, in a program of its own: the scale is fixed when the
// application object is made.
TEST(ImportPanesScaleTest, PanesAndStateCellsFitAtTwiceTheScale) {
    if (std::getenv("QT_SCALE_FACTOR") != nullptr)
        GTEST_SKIP() << "this run already has a scale of its own";
    testkit::TempDir dir;
    testkit::ChildProcess child;
    ASSERT_TRUE(
        child.Start(std::filesystem::read_symlink("/proc/self/exe").string(),
                    {"--gtest_filter=ImportPanesTest.PanesFollowTheImportAgreeWithTheListsAndFit"},
                    dir.Path(), dir / "scale2.out", {"QT_SCALE_FACTOR=2"}));
    const std::optional<int> status = child.Wait(120s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << testkit::ReadFile(dir / "scale2.out");
}

} // namespace
