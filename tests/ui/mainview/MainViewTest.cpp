#include "QtTestApp.h"

#include "calls/DataConnectionList.h"
#include "calls/Endpoint.h"
#include "calls/SipCall.h"
#include "core/Configuration.h"
#include "core/Statistics.h"
#include "core/ViewMessages.h"
#include "media/AlertAlarm.h"
#include "ui/mainview/ListModel.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/CallPanes.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainTabs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

namespace {

// The view's tab lists. Without Q_OBJECT a list control is not a type of its own to
// findChildren, which would count every table of the view (the call trace lists too).
std::vector<CTabListCtrl*> TabLists(const QWidget& view) {
    std::vector<CTabListCtrl*> lists;
    for (QTableView* table : view.findChildren<QTableView*>()) {
        if (auto* list = dynamic_cast<CTabListCtrl*>(table))
            lists.push_back(list);
    }
    return lists;
}

struct Item {
    std::string name;
};

class MainViewTest : public testing::Test {
protected:
    void SetUp() override {
        testkit::EnsureQtApp();
        m_view.resize(1400, 900);
        m_view.OnInitialUpdate();
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    CTabList& List(int listId) { return *m_view.Lists().Find(listId); }

    RowObject Add(int listId, const std::vector<std::string>& cells) {
        RowObject object = RowObject::Of(std::make_shared<Item>(Item{cells[0]}));
        CListRows& rows = List(listId).Rows();
        const int row = rows.AppendRow(object, cells[0], 0);
        for (size_t column = 1; column < cells.size(); ++column)
            rows.SetText(row, static_cast<int>(column), cells[column]);
        return object;
    }

    void ChooseTab(int index) {
        m_view.MainTabBar()->setCurrentIndex(index);
        QApplication::processEvents();
    }

    testkit::QtAppFirst m_app;
    CMainView m_view;
};

TEST_F(MainViewTest, ElevenTabsWithRegistrationsLast) {
    QTabBar* tabs = m_view.MainTabBar();
    ASSERT_EQ(tabs->count(), 11);
    EXPECT_EQ(tabs->tabText(8).toStdString(), "Other Audio");
    EXPECT_EQ(tabs->tabText(9).toStdString(), "Other Video");
    EXPECT_EQ(tabs->tabText(10).toStdString(), "Registrations");
    // At creation the Network Monitor shows and every list is hidden.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(m_view.NetworkMonitorPanel()->isVisible());
    EXPECT_TRUE(m_view.FindDetailTabs(2001)->isVisible());
    for (const auto& list : m_view.Lists().All())
        EXPECT_FALSE(m_view.FindListCtrl(list->GetId())->isVisible()) << list->GetId();
}

TEST_F(MainViewTest, EachTabShowsItsListWithItsHeaders) {
    Add(kActiveCallList, {"Connected", "SIP", "10:00:00", "00:01:05", "Source", "127.0.0.1",
                          "sip:alice@127.0.0.1", "<b>Alice</b>"});
    Add(kActiveCallList, {"Ringing", "SIP", "10:00:02", "", "", "127.0.0.1"});
    Add(kOtherAudioList, {"127.0.0.1", "6000", "127.0.0.1", "7000", "PCMA"});
    for (int index = 0; index < 11; ++index) {
        ChooseTab(index);
        const MainTab& tab = MainTabs()[static_cast<size_t>(index)];
        SCOPED_TRACE(std::string(tab.caption));
        EXPECT_EQ(m_view.NetworkMonitorPanel()->isVisible(), tab.listId == 0);
        for (const auto& list : m_view.Lists().All())
            EXPECT_EQ(m_view.FindListCtrl(list->GetId())->isVisible(), list->GetId() == tab.listId)
                << list->GetId();
        for (const int id : DetailTabControls())
            EXPECT_EQ(m_view.FindDetailTabs(id)->isVisible(), id == tab.detailTabs) << id;
        if (tab.listId != 0) {
            CTabListCtrl* ctrl = m_view.FindListCtrl(tab.listId);
            const auto& columns = ctrl->GetList().GetSpec().columns;
            ASSERT_EQ(ctrl->model()->columnCount(), static_cast<int>(columns.size()));
            for (size_t c = 0; c < columns.size(); ++c) {
                const int section = static_cast<int>(c);
                EXPECT_EQ(
                    ctrl->model()->headerData(section, Qt::Horizontal).toString().toStdString(),
                    columns[c].caption);
                // The design's width, or what the caption needs in the desktop's font; the
                // state column also grows to its rows' states.
                const int width =
                    std::max(columns[c].width, ctrl->horizontalHeader()->sectionSizeHint(section));
                if (section == ctrl->GetStatusColumn()) {
                    EXPECT_GE(ctrl->horizontalHeader()->sectionSize(section), width);
                    for (int row = 0; row < ctrl->model()->rowCount(); ++row)
                        EXPECT_GT(
                            ctrl->horizontalHeader()->sectionSize(section),
                            ctrl->sizeHintForIndex(ctrl->model()->index(row, section)).width())
                            << row;
                } else {
                    EXPECT_EQ(ctrl->horizontalHeader()->sectionSize(section), width);
                }
            }
        }
        const QString name = QStringLiteral("tab-%1-%2")
                                 .arg(index, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromUtf8(tab.caption.data(),
                                                        static_cast<qsizetype>(tab.caption.size()))
                                          .replace(' ', '-'));
        const auto file = testkit::SaveScreenshot(m_view, name);
        EXPECT_GT(std::filesystem::file_size(file), 0u);
    }
}

TEST_F(MainViewTest, ActiveCallsHeadersAndOtherAudioPorts) {
    ChooseTab(1);
    QAbstractItemModel* calls = m_view.FindListCtrl(kActiveCallList)->model();
    EXPECT_EQ(calls->headerData(0, Qt::Horizontal).toString(), "Status");
    EXPECT_EQ(calls->headerData(13, Qt::Horizontal).toString(), "Conference ID");
    QAbstractItemModel* audio = m_view.FindListCtrl(kOtherAudioList)->model();
    EXPECT_EQ(audio->headerData(1, Qt::Horizontal).toString(), "Port");
    EXPECT_EQ(audio->headerData(3, Qt::Horizontal).toString(), "Port");
    EXPECT_EQ(audio->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
}

TEST_F(MainViewTest, ASecondInitialUpdateBuildsNothingMore) {
    const auto before = TabLists(m_view).size();
    EXPECT_EQ(before, 15);
    m_view.OnInitialUpdate();
    EXPECT_EQ(TabLists(m_view).size(), before);
    EXPECT_EQ(m_view.MainTabBar()->count(), 11);
    // The main tab bar, the sub-tab bar of every detail set but the Network Monitor's, and the
    // Network Monitor's own sub-tabs.
    EXPECT_EQ(m_view.findChildren<QTabBar*>().size(), 1 + DetailTabControls().size());
    EXPECT_EQ(m_view.FindListCtrl(kActiveCallList)->model()->columnCount(), 14);
}

TEST_F(MainViewTest, ClickingARowTellsTheViewItsListAndObject) {
    Add(kActiveCallList, {"Connected"});
    const RowObject second = Add(kActiveCallList, {"Ringing"});
    ChooseTab(1);
    CTabListCtrl* ctrl = m_view.FindListCtrl(kActiveCallList);
    const QRect cell = ctrl->visualRect(ctrl->model()->index(1, 2));
    QTest::mouseClick(ctrl->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    EXPECT_EQ(m_view.GetSelectedListId(), kActiveCallList);
    EXPECT_EQ(m_view.GetSelectedObject().Key(), second.Key());
    EXPECT_EQ(m_view.GetSelectedObject().As<Item>()->name, "Ringing");
}

TEST_F(MainViewTest, HeaderClickSearchesAndSelectsTheFirstMatch) {
    Add(kErrorList, {"Error", "SIP", "486", "Busy Here"});
    const RowObject found = Add(kErrorList, {"Error", "SIP", "503", "Service Unavailable"});
    ChooseTab(3);
    CTabListCtrl* ctrl = m_view.FindListCtrl(kErrorList);
    QString title;
    auto answer = [&title](const QString& text, bool accept) {
        QTimer::singleShot(0, [&title, text, accept] {
            auto* prompt = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            title = prompt->windowTitle();
            prompt->findChild<QLineEdit*>()->setText(text);
            accept ? prompt->accept() : prompt->reject();
        });
    };
    QHeaderView* header = ctrl->horizontalHeader();
    const QPoint column3(header->sectionViewportPosition(3) + 5, header->height() / 2);

    answer("Unavailable", true);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, column3);
    QApplication::processEvents();
    EXPECT_EQ(title, "Search for...");
    EXPECT_EQ(ctrl->GetList().Rows().GetSelectedRow(), 1);
    EXPECT_EQ(ctrl->selectionModel()->selectedRows().value(0).row(), 1);
    EXPECT_EQ(m_view.GetSelectedObject().Key(), found.Key());

    // No match, and a cancelled prompt, change nothing.
    answer("Not There", true);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, column3);
    answer("Busy", false);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, column3);
    QApplication::processEvents();
    EXPECT_EQ(ctrl->GetList().Rows().GetSelectedRow(), 1);
    EXPECT_EQ(ctrl->selectionModel()->selectedRows().value(0).row(), 1);
}

TEST_F(MainViewTest, RightClickMenusFollowTheirRules) {
    CTabListCtrl* active = m_view.FindListCtrl(kActiveCallList);
    ChooseTab(1);
    EXPECT_EQ(active->CreateContextMenu(), nullptr);
    // An empty list opens no popup at all.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 40),
                            active->mapToGlobal(QPoint(20, 40)));
    QApplication::sendEvent(active->viewport(), &click);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    Add(kActiveCallList, {"Connected"});
    auto menu = active->CreateContextMenu();
    ASSERT_NE(menu, nullptr);
    std::map<std::string, bool> enabled;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            enabled[action->text().toStdString()] = action->isEnabled();
    EXPECT_FALSE(enabled.at("&Delete Call"));
    EXPECT_TRUE(enabled.at("&Record Call"));
    EXPECT_TRUE(enabled.at("&Clear List"));

    Add(kRecentCallList, {"Completed"});
    List(kRecentCallList).OnRowSelected(0);
    menu = m_view.FindListCtrl(kRecentCallList)->CreateContextMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == "&Record Call") {
            EXPECT_FALSE(action->isEnabled());
        }
        if (action->text() == "&Delete Call") {
            EXPECT_TRUE(action->isEnabled());
        }
    }

    Add(kRegistrationList, {"Registered"});
    EXPECT_EQ(m_view.FindListCtrl(kRegistrationList)->CreateContextMenu(), nullptr);
    Add(kOtherVideoList, {"127.0.0.1"});
    menu = m_view.FindListCtrl(kOtherVideoList)->CreateContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 2);
}

TEST_F(MainViewTest, CellsShowWireTextAsTextNeverMarkup) {
    const std::string wire = "<img src=x><b>Mallory</b>&amp;";
    Add(kActiveCallList, {"Connected", "SIP", "", "", "", "", "", wire});
    ChooseTab(1);
    CTabListCtrl* ctrl = m_view.FindListCtrl(kActiveCallList);
    EXPECT_EQ(ctrl->model()->index(0, 7).data().toString().toStdString(), wire);
    // The default delegate paints plain text; no rich-text label stands in for a cell.
    EXPECT_TRUE(ctrl->findChildren<QLabel*>().isEmpty());
    testkit::SaveScreenshot(*ctrl, "active-calls-wire-text");
}

TEST_F(MainViewTest, DisplayResetEmptiesTheListsButNotEndpoints) {
    Add(kActiveCallList, {"Connected"});
    Add(kAlertList, {"10:00:00"});
    Add(kEndpointList, {"Inactive"});
    m_view.OnAnalyzerStarted(true, true); // a replay appended to the trace keeps every row
    EXPECT_EQ(List(kActiveCallList).Rows().GetCount(), 1);
    m_view.OnAnalyzerStarted(false, false);
    EXPECT_EQ(List(kActiveCallList).Rows().GetCount(), 0);
    EXPECT_EQ(List(kAlertList).Rows().GetCount(), 0);
    EXPECT_EQ(List(kEndpointList).Rows().GetCount(), 1);
}

TEST_F(MainViewTest, SwitchingAwayAndBackKeepsOneListVisible) {
    ChooseTab(1);
    ChooseTab(7);
    ChooseTab(1);
    int visible = 0;
    for (CTabListCtrl* ctrl : TabLists(m_view))
        visible += ctrl->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);
    EXPECT_TRUE(m_view.FindListCtrl(kActiveCallList)->isVisible());
    EXPECT_FALSE(m_view.NetworkMonitorPanel()->isVisible());
}

} // namespace

namespace {

TEST(MainViewBuildTest, RowsListedBeforeTheWindowIsBuiltAreShownByIt) {
    testkit::EnsureQtApp();
    CMainView view;
    auto endpoint = std::make_shared<CEndpoint>();
    endpoint->SetID("sip:alice@127.0.0.1");
    EXPECT_EQ(view.DisplayLists().AddEndpoint(endpoint), 1);
    view.OnInitialUpdate();
    // The display reset of the initial update leaves the endpoints listed.
    CTabListCtrl* ctrl = view.FindListCtrl(kEndpointList);
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(ctrl->model()->rowCount(), 1);
    EXPECT_EQ(ctrl->model()->index(0, 1).data().toString(), "sip:alice@127.0.0.1");
    EXPECT_EQ(TabLists(view).size(), 15);
}

} // namespace

namespace {

// The analyzer clears its replay flag when the run stops, before the view has taken the run's
// last messages; the view goes by the run's own start message instead.
TEST(MainViewBuildTest, TheLastMessagesOfAReplayAreHandledAsTheReplays) {
    testkit::EnsureQtApp();
    Configuration.SetDefaults();
    Configuration.SetDisplayTime(15);
    Configuration.SetReplayMode(false);
    CMainView view;
    view.OnInitialUpdate();
    auto call = std::make_shared<CSipCall>();
    call->SetState(STATE_COMPLETED);
    call->SetCallID("last@127.0.0.1");
    auto post = [&](unsigned id, int64_t wParam, std::shared_ptr<CVoIPCall> object) {
        view.Deliver(ViewMessage{MessageTarget::MainView, id, wParam, object,
                                 object ? &typeid(CVoIPCall) : nullptr});
    };
    post(UM_ANALYZER_STARTED, 1, nullptr);
    post(UM_ADD_CALL, 0, call);
    post(UM_CALL_SUCCESS, 0, call);
    view.DrainMessages();
    EXPECT_EQ(view.Lists().Find(kActiveCallList)->Rows().GetCount(), 0);
    EXPECT_EQ(view.Lists().Find(kRecentCallList)->Rows().GetCount(), 1);
    view.WindowProc(ViewMessage{MessageTarget::MainView, UM_ANALYZER_STOPPED, 1, nullptr, nullptr});
    ActiveConnectionList().Clear();
    InactiveConnectionList().Clear();
}

} // namespace

namespace {

// A live run: the one-second timer writes the panes from the session's clock, and the stop's
// refresh, the first refresh message of the run, only takes its time base.
TEST_F(MainViewTest, ALiveRunsTimerWritesThePanesAndItsStopKeepsThem) {
    std::map<int, std::string> panes;
    m_view.SetStatusTextHandler(
        [&panes](int pane, const std::string& text) { panes[pane] = text; });
    g_TotalCalls.store(0);
    g_TotalErrors.store(3);
    m_view.OnAnalyzerStarted(false, false);
    g_SessionStartTime.store(static_cast<int64_t>(std::time(nullptr)) - 3725);
    g_SessionEndTime.store(0);
    m_view.OnTimer(1001);
    // The session counts from its start to now: at least the 3725 seconds set.
    ASSERT_EQ(panes.size(), 6u);
    EXPECT_EQ(panes[1].rfind("Session: 01:02:0", 0), 0u) << panes[1];
    EXPECT_EQ(panes[2], "Active Calls: 0");
    EXPECT_EQ(panes[3], "Calls Completed: 0");
    // No call yet: the call rate pane is left as it was.
    EXPECT_EQ(panes.count(4), 0u);
    EXPECT_EQ(panes[5], "Errors Detected: 3");
    EXPECT_EQ(panes[6], "Error Rate: 300.000%");
    EXPECT_EQ(panes[7], "Registered: 0");

    panes.clear();
    g_SessionEndTime.store(g_SessionStartTime.load() + 7200);
    m_view.OnAnalyzerStopped();
    EXPECT_TRUE(panes.empty());
    // A timer tick that came late still shows the ended session.
    m_view.OnTimer(1001);
    EXPECT_EQ(panes[1], "Session: 02:00:00");
    g_SessionStartTime.store(0);
    g_SessionEndTime.store(0);
    g_TotalErrors.store(0);
}

} // namespace
