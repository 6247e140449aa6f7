// The "Call Trace" pane of the program's own window: a capture imported through the File
// menu, a call selected in Active Calls, its rows checked against tshark's frames of that call,
// a row's texts in the panes, the "Protocol" header's filters, and the right click's call trace
// file, byte for byte against a kept one.
#include "ProgramWindowFixture.h"
#include "QtTestApp.h"

#include "calls/DataConnectionList.h"
#include "calls/SipCall.h"
#include "core/Configuration.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/RecordingPrompter.h"
#include "tests/kit/TestPaths.h"
#include "tests/shell/gui/MainFrameTestKit.h"
#include "ui/mainview/CallTracePane.h"
#include "ui/mainview/MainView.h"
#include "ui/mainview/ProtocolFilters.h"
#include "ui/mainview/ProtocolListCtrl.h"
#include "ui/mainview/TabListCtrl.h"
#include "ui/model/ListIds.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kActiveCallsTab = 1;
const std::string kSip = "SIP  ";

// One SIP row of the list: offset, source, method, type, code, text, destination.
struct SipRow {
    const char* offset;
    const char* source;
    const char* method;
    const char* type;
    const char* code;
    const char* text;
    const char* dest;
};

// tshark -r wiki__SIP_CALL_RTP_G711.pcap -Y 'sip.Call-ID contains "12013223"' -T fields
//   -e frame.time_relative -e ip.src -e udp.srcport -e ip.dst -e udp.dstport -e _ws.col.Info
// (frames 1, 2, 3, 498 and 517; the INVITE is the capture's first frame).
const SipRow kWikiCall[] = {
    {"00:00:00.000000", "200.57.7.195:5060", "INVITE", "Request", "", "", "200.57.7.204:5061"},
    {"00:00:00.007889", "200.57.7.204:5061", "INVITE", "Response", "100", "Trying",
     "200.57.7.195:5060"},
    {"00:00:00.047524", "200.57.7.204:5061", "INVITE", "Response", "180", "Ringing",
     "200.57.7.195:5060"},
    {"00:00:08.477925", "200.57.7.204:5061", "INVITE", "Response", "200", "Ok",
     "200.57.7.195:5060"},
    {"00:00:08.524137", "200.57.7.195:5060", "ACK", "Request", "", "", "200.57.7.204:5061"},
};

class CallTraceViewTest : public ProgramWindowFixture {
protected:
    // The options file of the run lies in its own folder: the filters' OK saves it.
    void LoadOptions() override { Configuration.Load(std::string(), 1, dir.Path().string()); }

    // Selects the Active Calls row of the SIP call with that Call-ID; its call trace list.
    CProtocolListCtrl* SelectCall(const std::string& callId) {
        view->MainTabBar()->setCurrentIndex(kActiveCallsTab);
        QApplication::processEvents();
        CTabListCtrl* calls = view->FindListCtrl(kActiveCallList);
        const auto& rows = view->Lists().Find(kActiveCallList)->Rows();
        for (int row = 0; row < rows.GetCount(); ++row) {
            const auto call =
                std::dynamic_pointer_cast<CSipCall>(rows.GetObject(row).As<CVoIPCall>());
            if (call && call->GetCallID() == callId) {
                calls->selectRow(row);
                ProcessPendingEvents();
                // The operator opens the "Call Trace" tab beside the ladder's.
                CCallTracePane* pane = view->FindCallTrace(kActiveCallList);
                for (QWidget* up = pane->parentWidget(); up != nullptr; up = up->parentWidget()) {
                    if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
                        tabs->setCurrentWidget(pane);
                        break;
                    }
                }
                ProcessPendingEvents();
                return pane->List();
            }
        }
        ADD_FAILURE() << "no active call " << callId;
        return nullptr;
    }

    std::vector<std::vector<std::string>> SipRows(CProtocolListCtrl& list) {
        std::vector<std::vector<std::string>> rows;
        const CProtocolMessageList& model = list.GetList();
        for (int row = 0; row < model.GetRowCount(); ++row) {
            if (model.GetText(row, 3) != kSip)
                continue;
            rows.push_back(
                {model.GetText(row, 0), model.GetText(row, 1) + ":" + model.GetText(row, 2),
                 model.GetText(row, 4), model.GetText(row, 5), model.GetText(row, 6),
                 model.GetText(row, 7), model.GetText(row, 8) + ":" + model.GetText(row, 9),
                 model.GetText(row, 10)});
        }
        return rows;
    }

    // The right click, with the save dialog answered with `path`.
    void SaveCallTrace(CProtocolListCtrl& list, const fs::path& path) {
        ChooseFileWhenAsked(path.string());
        const QPoint at = list.viewport()->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &click);
        ProcessPendingEvents();
    }

    // A click on the "Protocol" header, with the dialog's SIP box cleared and OK pressed.
    void UntickSip(CProtocolListCtrl& list) {
        bool answered = false;
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &answered] {
            auto* dialog = dynamic_cast<CProtocolFilters*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            EXPECT_EQ(dialog->windowTitle(), "Protocol Display Filters");
            dialog->Box(1043)->setChecked(false);
            dialog->accept();
            answered = true;
            timer->deleteLater();
        });
        timer->start(20);
        list.OnColumnClick(CProtocolMessageList::kProtocolColumn);
        EXPECT_TRUE(answered);
    }

    testkit::TempDir dir;
};

TEST_F(CallTraceViewTest, TheSelectedCallsRowsAreTsharksFramesAndSipCanBeLeftOut) {
    ImportThroughTheMenu(testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap"));
    CProtocolListCtrl* list = SelectCall("12013223@200.57.7.195");
    ASSERT_NE(list, nullptr);
    std::vector<std::vector<std::string>> expected;
    for (const SipRow& row : kWikiCall)
        expected.push_back(
            {row.offset, row.source, row.method, row.type, row.code, row.text, row.dest, "Import"});
    EXPECT_EQ(SipRows(*list), expected);
    // The media of the call is listed beside its signalling.
    EXPECT_GT(list->GetList().Find(3, "RTP"), 0);
    EXPECT_GT(list->GetList().Find(3, "RTCP"), 0);
    EXPECT_EQ(list->model()->headerData(6, Qt::Horizontal).toString(), "Code");

    // A row that gains the focus shows its message and its hex dump.
    CCallTracePane* pane = view->FindCallTrace(kActiveCallList);
    list->SelectItem(0);
    ProcessPendingEvents();
    EXPECT_TRUE(pane->DecodedText()->toPlainText().startsWith(
        "INVITE sip:francisco@bestel.com:55060 SIP/2.0"))
        << pane->DecodedText()->toPlainText().left(200).toStdString();
    EXPECT_TRUE(pane->HexDump()->toPlainText().startsWith("Length = "));
    testkit::SaveScreenshot(*frame, "calltrace-import");

    // Unticking SIP leaves out every SIP row at once, and the options file keeps the mask.
    UntickSip(*list);
    EXPECT_TRUE(SipRows(*list).empty());
    EXPECT_GT(list->GetList().GetRowCount(), 0);
    EXPECT_EQ(Configuration.GetPacketFilters(), 1496 - 1024);
    EXPECT_NE(testkit::ReadFile(Configuration.GetOptionsFilePath()).find("Packet Filters=472"),
              std::string::npos);
    ProcessPendingEvents();
    testkit::SaveScreenshot(*frame, "calltrace-without-sip");
}

TEST_F(CallTraceViewTest, TheRightClickWritesTheKeptCallTraceAndSaysWhenItCannot) {
    ImportThroughTheMenu(testkit::TestData("mainview/calltrace-sip-rtp-rtcp.pcap"));
    CProtocolListCtrl* list = SelectCall("12013223@200.57.7.195");
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetList().GetRowCount(), 0);
    const fs::path trace = dir / "saved.trc";
    SaveCallTrace(*list, trace);
    ASSERT_TRUE(fs::exists(trace));
    EXPECT_EQ(testkit::ReadFile(trace),
              testkit::ReadFile(testkit::TestData("mainview/calltrace-sip-rtp-rtcp.golden.trc")));
    testkit::SaveScreenshot(*frame, "calltrace-fixture");

    // A file that cannot be made: nothing written, and the operator is told.
    const fs::path nowhere = dir / "missing" / "saved.trc";
    SaveCallTrace(*list, nowhere);
    EXPECT_FALSE(fs::exists(nowhere));
    const auto requests = prompter->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().text,
              "Could not write the call trace file '" + nowhere.string() + "'.");
}

} // namespace
