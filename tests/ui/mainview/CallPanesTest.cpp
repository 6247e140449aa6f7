// The call panes of the detail sets: a selected call fills its set's ladder, a selection that
// goes empties it, a call that leaves every list while shown leaves the ladder's own copy, and
// the decode panes take only texts meant for a pane on screen.
#include "QtTestApp.h"

#include "calls/SipCall.h"
#include "capture/LayerCodes.h"
#include "capture/PacketRows.h"
#include "ui/controls/ProtocolLadderCtrl.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/ListIds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>

namespace {

constexpr int kActiveCallsLadder = 1102;
constexpr int kRecentCallsLadder = 1303;

void AddSipRow(CVoIPCall& call, const char* source, const char* dest, const std::string& text) {
    RowBytes bytes;
    bytes.assign(reinterpret_cast<const uint8_t*>(text.data()),
                 reinterpret_cast<const uint8_t*>(text.data()) + text.size());
    CPacketRows& rows = call.GetPacketRows();
    rows.Emplace(static_cast<int32_t>(rows.GetCount() + 1), LAYER_SIP, std::move(bytes),
                 RowDescription(text.substr(0, text.find(' '))), RowAddresses::Make(source, dest),
                 5060, 5060, CClock_Time(), CPacketRow::kImportAdapter);
}

class CallPanesTest : public testing::Test {
protected:
    void SetUp() override {
        m_view.resize(1400, 900);
        m_view.OnInitialUpdate();
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        m_view.MainTabBar()->setCurrentIndex(1); // Active Calls
        // The operator opens the set's "Call Flow" tab, beside its "Call Summary".
        QTabWidget* panes = m_view.FindCallPanes(kActiveCallsLadder);
        panes->setCurrentWidget(m_view.FindLadder(kActiveCallsLadder)->parentWidget());
        Settle();
        m_call = std::make_shared<CSipCall>();
        AddSipRow(*m_call, "10.0.0.1", "10.0.0.2", "INVITE sip:b@example.test SIP/2.0\r\n\r\n");
        AddSipRow(*m_call, "10.0.0.2", "10.0.0.1", "SIP/2.0 200 OK\r\n\r\n");
    }

    void Settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    void ListAndSelect(const std::shared_ptr<CVoIPCall>& call) {
        CListRows& rows = m_view.Lists().Find(kActiveCallList)->Rows();
        const int row = rows.AppendRow(RowObject::Of(call), "Connected", 0);
        m_view.FindListCtrl(kActiveCallList)->selectRow(row);
        Settle();
    }

    std::string Pane(bool upper) {
        return m_view.FindDecodePane(kActiveCallsLadder, upper)->toPlainText().toStdString();
    }

    testkit::QtAppFirst m_app;
    CMainView m_view;
    std::shared_ptr<CSipCall> m_call;
};

TEST_F(CallPanesTest, EachCallSetHasACallFlowPane) {
    for (const int ladder : {1102, 1202, 1302, 1303, 1421}) {
        QTabWidget* panes = m_view.FindCallPanes(ladder);
        ASSERT_NE(panes, nullptr) << ladder;
        ASSERT_NE(m_view.FindLadder(ladder), nullptr);
        // The ladder's page: second after "Call Summary" in the call sets, first in
        // Registrations.
        const int page = panes->indexOf(m_view.FindLadder(ladder)->parentWidget());
        EXPECT_EQ(page, ladder == 1202 ? 0 : 1) << ladder;
        EXPECT_EQ(panes->tabText(page), ladder == 1202 ? "Registration Flow" : "Call Flow");
        EXPECT_NE(m_view.FindDecodePane(ladder, true), m_view.FindDecodePane(ladder, false));
    }
    EXPECT_EQ(m_view.FindLadder(1101), nullptr);
    EXPECT_TRUE(m_view.FindLadder(kActiveCallsLadder)->isVisible());
    EXPECT_FALSE(m_view.FindLadder(kRecentCallsLadder)->isVisible());
}

TEST_F(CallPanesTest, SelectingACallFillsItsLadderAndAClickItsPanes) {
    ListAndSelect(m_call);
    CProtocolLadderCtrl* ladder = m_view.FindLadder(kActiveCallsLadder);
    ASSERT_EQ(ladder->Ladder().GetCall(), m_call);
    ASSERT_EQ(ladder->Ladder().Rows().size(), 2u);
    // Another set's ladder stays empty.
    EXPECT_FALSE(m_view.FindLadder(kRecentCallsLadder)->Ladder().HasCall());
    QPoint point;
    ASSERT_TRUE(ladder->ArrowPoint(1, point));
    QTest::mouseClick(ladder, Qt::LeftButton, {}, point);
    EXPECT_EQ(Pane(true), "SIP/2.0 200 OK\n\n");
    EXPECT_EQ(Pane(false).rfind("Length = 18", 0), 0u) << Pane(false);
    // Between two slots nothing is hit and the panes keep their texts.
    QTest::mouseClick(ladder, Qt::LeftButton, {}, QPoint(point.x(), 51));
    EXPECT_EQ(ladder->Ladder().GetSelected(), 1);
    EXPECT_EQ(Pane(true), "SIP/2.0 200 OK\n\n");

    // New packets join the shown ladder at the refresh.
    AddSipRow(*m_call, "10.0.0.1", "10.0.0.2", "ACK sip:b@example.test SIP/2.0\r\n\r\n");
    m_view.Refresh();
    EXPECT_EQ(ladder->Ladder().Rows().size(), 3u);
}

TEST_F(CallPanesTest, ACallGoneWhileShownLeavesTheLaddersCopy) {
    ListAndSelect(m_call);
    CProtocolLadderCtrl* ladder = m_view.FindLadder(kActiveCallsLadder);
    std::weak_ptr<CSipCall> weak = m_call;
    // The list and the test let go of the call: the ladder holds no share of it.
    m_view.Lists().Find(kActiveCallList)->Rows().DeleteAll();
    m_call.reset();
    Settle();
    // At most the view's record of its latest selection and the Call Trace list beside the
    // ladder hold it still; the ladder holds none.
    EXPECT_LE(weak.use_count(), 2);
    m_view.Refresh();
    ladder->repaint();
    QPoint point;
    if (ladder->Ladder().HasCall() && ladder->ArrowPoint(0, point)) {
        QTest::mouseClick(ladder, Qt::LeftButton, {}, point);
        EXPECT_EQ(Pane(true).rfind("INVITE sip:b@example.test", 0), 0u);
    }
}

TEST_F(CallPanesTest, ADisplayResetEmptiesTheLadderAndItsPanes) {
    ListAndSelect(m_call);
    CProtocolLadderCtrl* ladder = m_view.FindLadder(kActiveCallsLadder);
    m_view.ShowDecodeText(kActiveCallsLadder, kMessageText, "INVITE");
    m_view.ResetDisplay();
    Settle();
    EXPECT_FALSE(ladder->Ladder().HasCall());
    EXPECT_TRUE(ladder->Ladder().Rows().empty());
    EXPECT_EQ(Pane(true), "");
}

TEST_F(CallPanesTest, DecodeTextsReachOnlyPanesOnScreen) {
    m_view.ShowDecodeText(kActiveCallsLadder, kDecodedText, "value RTP ::= Data");
    EXPECT_EQ(Pane(true), "RTP ::= Data");
    m_view.ShowDecodeText(kActiveCallsLadder, kHexDumpText, "Length = 1\n00");
    EXPECT_EQ(Pane(false), "Length = 1\n00");
    // Recent Calls' panes are hidden under another tab: they keep what they show.
    m_view.ShowDecodeText(kRecentCallsLadder, kMessageText, "BYE");
    EXPECT_EQ(m_view.FindDecodePane(kRecentCallsLadder, true)->toPlainText(), "");
    // Unknown senders are ignored.
    m_view.ShowDecodeText(4242, kMessageText, "BYE");
    EXPECT_EQ(Pane(true), "RTP ::= Data");
}

} // namespace
