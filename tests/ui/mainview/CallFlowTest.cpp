// The call panes of the program's window: real captures imported through the File menu, a call
// selected in Active Calls, its ladder held against tshark's list of the call's signalling
// frames, an arrow clicked and its decoded text and hex dump shown; a call of 5,000 messages
// scrolled to its end. Screenshots of each are kept as the tests' artefacts.
#include "ProgramWindowFixture.h"
#include "QtTestApp.h"

#include "calls/SipCall.h"
#include "capture/LayerCodes.h"
#include "shell/VantoraDoc.h"
#include "shell/gui/MainFrame.h"
#include "shell/gui/MainFrameWindow.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "ui/controls/ProtocolLadderCtrl.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/CallPanes.h"
#include "ui/model/ListIds.h"
#include "ui/model/MainTabs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One signalling frame of a call as tshark lists it, and what its arrow's label begins with.
struct Frame {
    int layer;
    const char* source;
    const char* dest;
    const char* label;
};

QString RunName() {
    return testkit::IsXcbRun() ? QStringLiteral("-xvfb") : QString();
}

class CallFlowTest : public ProgramWindowFixture {
protected:
    // Shows the list's tab and selects the row of the call that `matches`; false when none
    // does. The list's ladder is the one the other helpers look at from then on.
    template <class Match>
    bool SelectCall(int listId, Match matches) {
        const std::span<const MainTab> tabs = MainTabs();
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].listId == listId)
                view->MainTabBar()->setCurrentIndex(static_cast<int>(i));
        QApplication::processEvents();
        m_ladderId = CallPaneSetOfList(listId)->ladderId;
        // The operator opens the set's "Call Flow" tab.
        view->FindCallPanes(m_ladderId)->setCurrentWidget(Ladder()->parentWidget());
        CListRows& rows = view->Lists().Find(listId)->Rows();
        for (int row = 0; row < rows.GetCount(); ++row) {
            const std::shared_ptr<CVoIPCall> call = rows.GetObject(row).As<CVoIPCall>();
            if (call && matches(*call)) {
                view->FindListCtrl(listId)->selectRow(row);
                for (int i = 0; i < 5; ++i)
                    QApplication::processEvents();
                return Ladder()->Ladder().GetCall() == call;
            }
        }
        return false;
    }

    CProtocolLadderCtrl* Ladder() { return view->FindLadder(m_ladderId); }
    std::string Pane(bool upper) {
        return view->FindDecodePane(m_ladderId, upper)->toPlainText().toStdString();
    }

    // The ladder's arrows of the layers in `frames`, held against them in order.
    void ExpectArrows(const std::vector<Frame>& frames, const std::vector<int>& layers) {
        std::vector<const CProtocolLadder::Row*> arrows;
        for (const CProtocolLadder::Row& row : Ladder()->Ladder().Rows())
            for (const int layer : layers)
                if (LayerOf(row.packet.packetType) == layer)
                    arrows.push_back(&row);
        ASSERT_EQ(arrows.size(), frames.size());
        const std::vector<std::string>& columns = Ladder()->Ladder().Columns();
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(columns[arrows[i]->sender], frames[i].source);
            EXPECT_EQ(columns[arrows[i]->receiver], frames[i].dest);
            EXPECT_EQ(arrows[i]->packet.description.str().rfind(frames[i].label, 0), 0u)
                << arrows[i]->packet.description.str();
        }
    }

    // Clicks the middle of the row's arrow, scrolling it into view first.
    void ClickArrow(size_t row) {
        CProtocolLadderCtrl* ladder = Ladder();
        QPoint point;
        ladder->ScrollBar()->setValue(CProtocolLadder::SlotTop(ladder->Ladder().Rows()[row].slot) -
                                      CProtocolLadder::kRowsTop);
        ASSERT_TRUE(ladder->ArrowPoint(row, point)) << row;
        QTest::mouseClick(ladder, Qt::LeftButton, {}, point);
        QApplication::processEvents();
        EXPECT_EQ(ladder->Ladder().GetSelected(), static_cast<int>(row));
    }

    size_t FirstRowOfLayer(int layer) {
        const auto& rows = Ladder()->Ladder().Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (LayerOf(rows[i].packet.packetType) == layer)
                return i;
        return rows.size();
    }

    int m_ladderId = 0;
};

TEST_F(CallFlowTest, SipCallLadderFollowsTsharkAndAClickShowsTheMessage) {
    ImportThroughTheMenu(testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap"));
    ASSERT_TRUE(SelectCall(kActiveCallList, [](const CVoIPCall& call) {
        return call.GetCallIdentifierText() == "12013223@200.57.7.195";
    }));
    // tshark -r wiki__SIP_CALL_RTP_G711.pcap -Y 'sip && sip.Call-ID == "12013223@200.57.7.195"'
    // frames 1, 2, 3, 498 and 517.
    const std::vector<Frame> sip = {
        {LAYER_SIP, "200.57.7.195", "200.57.7.204", "INVITE"},
        {LAYER_SIP, "200.57.7.204", "200.57.7.195", "INVITE 100 Trying"},
        {LAYER_SIP, "200.57.7.204", "200.57.7.195", "INVITE 180 Ringing"},
        {LAYER_SIP, "200.57.7.204", "200.57.7.195", "INVITE 200 Ok"},
        {LAYER_SIP, "200.57.7.195", "200.57.7.204", "ACK"},
    };
    ExpectArrows(sip, {LAYER_SIP});
    // The default filter hides the frame, UDP and TCP rows.
    for (const CProtocolLadder::Row& row : Ladder()->Ladder().Rows()) {
        EXPECT_NE(LayerOf(row.packet.packetType), LAYER_IP);
        EXPECT_NE(LayerOf(row.packet.packetType), LAYER_UDP);
    }
    ClickArrow(FirstRowOfLayer(LAYER_SIP));
    EXPECT_EQ(Pane(true).rfind("INVITE sip:francisco@bestel.com:55060 SIP/2.0", 0), 0u)
        << Pane(true);
    EXPECT_EQ(Pane(false).rfind("Length = ", 0), 0u) << Pane(false);
    testkit::SaveScreenshot(*frame, "ladder-sip" + RunName());

    // An RTP arrow decodes in value notation, shown without its leading word.
    const size_t rtp = FirstRowOfLayer(LAYER_RTP);
    if (rtp < Ladder()->Ladder().Rows().size()) {
        ClickArrow(rtp);
        EXPECT_NE(Pane(true).find("RTP"), std::string::npos) << Pane(true);
        EXPECT_NE(Pane(true).rfind("value ", 0), 0u);
        testkit::SaveScreenshot(*frame, "ladder-sip-rtp" + RunName());
    }
    const size_t rtcp = FirstRowOfLayer(LAYER_RTCP);
    if (rtcp < Ladder()->Ladder().Rows().size()) {
        ClickArrow(rtcp);
        EXPECT_NE(Pane(true).find("RTCP"), std::string::npos) << Pane(true);
        EXPECT_EQ(Pane(false).rfind("Length = ", 0), 0u) << Pane(false);
    }
}

TEST_F(CallFlowTest, H323CallLadderFollowsTsharkAndAClickShowsTheDecodedSetup) {
    ImportThroughTheMenu(testkit::SharedTestData("ndpi__h323.pcap"));
    ASSERT_TRUE(SelectCall(kActiveCallList, [](const CVoIPCall& call) {
        return call.GetSourceAddress() == "10.1.3.143";
    }));
    // tshark -r ndpi__h323.pcap -Y 'h225 || h245': the rtp_example call, frames 6 to 42. Frame
    // 32 carries two H.245 PDUs (terminalCapabilitySetAck, masterSlaveDeterminationAck): two
    // arrows.
    const char* const a = "10.1.3.143";
    const char* const b = "10.1.6.18";
    const std::vector<Frame> call = {
        {LAYER_H225, a, b, "H.225 Setup"},    {LAYER_H225, b, a, "H.225 Call Proceed"},
        {LAYER_H225, b, a, "H.225 Alerting"}, {LAYER_H225, b, a, "H.225 Connect"},
        {LAYER_H245, b, a, "H.245 TCS"},      {LAYER_H245, b, a, "H.245 MSD"},
        {LAYER_H245, a, b, "H.245 TCS"},      {LAYER_H245, a, b, "H.245 MSD"},
        {LAYER_H245, a, b, "H.245 TCS Ack"},  {LAYER_H245, a, b, "H.245 MSD Ack"},
        {LAYER_H245, b, a, "H.245 TCS Ack"},  {LAYER_H245, b, a, "H.245 MSD Ack"},
        {LAYER_H245, a, b, "H.245 OLC"},      {LAYER_H245, b, a, "H.245 OLC"},
        {LAYER_H245, a, b, "H.245 OLC Ack"},  {LAYER_H245, b, a, "H.245 OLC Ack"},
    };
    ExpectArrows(call, {LAYER_H225, LAYER_H245});
    ClickArrow(FirstRowOfLayer(LAYER_H225));
    EXPECT_NE(Pane(true).find("setup"), std::string::npos) << Pane(true);
    EXPECT_EQ(Pane(false).rfind("Length = ", 0), 0u) << Pane(false);
    testkit::SaveScreenshot(*frame, "ladder-h323" + RunName());
}

TEST_F(CallFlowTest, AReInviteStormScrollsToItsLastMessage) {
    testkit::TempDir dir;
    const std::filesystem::path capture = dir / "reinvite-storm.pcap";
    const std::string command =
        "python3 " + (testkit::SourceDir() / "scripts" / "make-reinvite-storm").string() + " " +
        capture.string();
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "python3 could not write the capture";
    ImportThroughTheMenu(capture);
    // The call ended with its BYE: Recent Calls holds it.
    ASSERT_TRUE(SelectCall(kRecentCallList, [](const CVoIPCall& call) {
        return call.GetCallIdentifierText() == "storm@make-reinvite-storm";
    }));
    CProtocolLadderCtrl* ladder = Ladder();
    const auto& rows = ladder->Ladder().Rows();
    ASSERT_GT(rows.size(), 500u);
    // The call keeps the rows of its first and last messages: the ladder ends with the BYE's
    // answer.
    ladder->setFocus();
    QTest::keyClick(ladder, Qt::Key_End);
    QApplication::processEvents();
    EXPECT_EQ(ladder->ScrollBar()->value(), ladder->ScrollBar()->maximum());
    const LadderPicture picture = ladder->Ladder().Layout(ladder->Viewport());
    ASSERT_FALSE(picture.arrows.empty());
    EXPECT_EQ(picture.arrows.back().row, rows.size() - 1);
    EXPECT_EQ(rows.back().packet.description.str().rfind("BYE 200 OK", 0), 0u)
        << rows.back().packet.description.str();
    ClickArrow(rows.size() - 2);
    EXPECT_EQ(Pane(true).rfind("BYE sip:callee@127.0.0.2:5060 SIP/2.0", 0), 0u) << Pane(true);
    testkit::SaveScreenshot(*frame, "ladder-storm" + RunName());
}

// The same window on a real X server, in a program of its own.
TEST(CallFlowXvfbTest, LaddersDrawOnAnXServer) {
    testkit::ExpectPassesOnAnXServer("CallFlowTest.*", 180s);
}

} // namespace
