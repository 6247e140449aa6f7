// The QoS Compare Summary: its rows in each form under their heads, the matching of a finished
// call with the same call as another probe measured it, and the reading of that probe's Call
// Summary report.
#include "reports/QoSCompare.h"
#include "calls/SipCall.h"
#include "core/ActionItem.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "reports/CallReportRows.h"
#include "reports/CallSummary.h"
#include "reports/CallSummaryReportFile.h"
#include "reports/QoSCompareReportRow.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"
#include "reports/ReportRollupSink.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/TextParts.h"
#include "tests/reports/ReportTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testkit::Split;

using S = CCallSummary;

// A SIP call's summary as a probe named `probe` measured it; `n` varies its figures.
CCallSummary Summary(const std::string& callId, const std::string& probe, int n) {
    CCallSummary s;
    s[S::protocol] = "SIP";
    s[S::callId] = callId;
    s[S::reportedBy] = probe;
    s[S::sourceAddress] = "192.0.2.1";
    s[S::sourceName] = "Alice";
    s[S::srcAudioFormat] = "G.711 u-Law";
    s[S::srcAudioPackets] = std::to_string(400 + n);
    s[S::srcAudioJitter] = "0.0" + std::to_string(n);
    s[S::srcAudioInterval] = "20.00";
    s[S::srcAudioRFactor] = std::to_string(90 + n);
    s[S::srcAudioMos] = "4.4" + std::to_string(n);
    s[S::srcAudioLost] = std::to_string(n);
    s[S::destAddress] = "192.0.2.2";
    s[S::destName] = "Bob";
    s[S::dstAudioFormat] = "G.711 A-Law";
    s[S::dstAudioPackets] = "1,00" + std::to_string(n);
    s[S::dstAudioJitter] = "1.0" + std::to_string(n);
    s[S::dstAudioInterval] = "30.00";
    s[S::dstAudioRFactor] = std::to_string(80 + n);
    s[S::dstAudioMos] = "4.0" + std::to_string(n);
    s[S::dstAudioLost] = std::to_string(10 + n);
    return s;
}

CQoSCompareReportRow Row(const CCallSummary& side1, const CCallSummary& side2) {
    CQoSCompareReportRow row;
    row.Fill(CQoSCompareReportRow::FiguresOf(side1), CQoSCompareReportRow::FiguresOf(side2));
    return row;
}

// The texts of an HTML row's cells, between each cell's font lines.
std::vector<std::string> HtmlCells(const std::string& html) {
    std::vector<std::string> cells;
    for (const std::string& cell : Split(html, "<td ")) {
        const size_t begin = cell.find("mso-bidi-font-size: 10.0pt\">\r\n    ");
        if (begin == std::string::npos)
            continue;
        const size_t from = begin + std::string("mso-bidi-font-size: 10.0pt\">\r\n    ").size();
        cells.push_back(cell.substr(from, cell.find("\r\n", from) - from));
    }
    return cells;
}

TEST(QoSCompareReportRowTest, RowsHoldBothSidesInTheOrderOfTheirHeads) {
    const CQoSCompareReportRow row = Row(Summary("c1", "probe-a", 1), Summary("c1", "probe-b", 2));
    const ReportHeaderInfo info{"3.12.1", "QoS Compare Summary Report", testkit::kFixedStamp};

    // Tab-separated: the thirty-eight values in the heading's order, side 1 before side 2.
    const std::string head = CQoSCompareReportRow::Header(kReportFormatTab, info);
    const std::vector<std::string> titles = Split(head.substr(0, head.size() - 1), "\t");
    const std::string tab = row.Line(kReportFormatTab);
    ASSERT_TRUE(tab.ends_with("\n"));
    const std::vector<std::string> values = Split(tab.substr(0, tab.size() - 1), "\t");
    ASSERT_EQ(titles.size(), 38u);
    ASSERT_EQ(values.size(), 38u);
    struct Expected {
        const char* title;
        const char* value;
    };
    const Expected expected[] = {
        {"PeerName 1", "probe-a"},
        {"PeerName 2", "probe-b"},
        {"Src Aud IP Addr 1", "192.0.2.1"},
        {"Src Aud Name 2", "Alice"},
        {"Src Aud Format 1", "G.711 u-Law"},
        {"Src Aud Packets 1", "401"},
        {"Src Aud Packets 2", "402"},
        {"Src Aud Avg Jitter 2", "0.02"},
        {"Src Aud Avg Interval 1", "20.00"},
        {"Src Aud Avg RFactor 1", "91"},
        {"Src Aud Avg MOS 2", "4.42"},
        {"Src Aud Packets Lost 1", "1"},
        {"Dest Aud Addr 2", "192.0.2.2"},
        {"Dest Aud Name 1", "Bob"},
        {"Dest Aud Format 2", "G.711 A-Law"},
        {"Dest Aud Packets 1", "1,001"},
        {"Dest Aud Avg Jitter 1", "1.01"},
        {"Dest Aud Avg Interval 2", "30.00"},
        {"Dest Aud Avg RFactor 2", "82"},
        {"Dest Aud Avg MOS 1", "4.01"},
        {"Dest Aud Packets Lost 2", "12"},
    };
    for (const Expected& e : expected) {
        const auto at = std::find(titles.begin(), titles.end(), e.title);
        ASSERT_NE(at, titles.end()) << e.title;
        EXPECT_EQ(values[static_cast<size_t>(at - titles.begin())], e.value) << e.title;
    }
    for (int i = 0; i < CQoSCompareReportRow::kFieldCount; ++i)
        EXPECT_EQ(row.Field(i), values[static_cast<size_t>(i)]);

    // Fixed-width: six values under the six titles, each starting where its title starts.
    const std::vector<std::string> textHead =
        Split(CQoSCompareReportRow::Header(kReportFormatText, info), "\r\n");
    ASSERT_EQ(textHead.size(), 6u);
    const std::string& columns = textHead[3];
    const std::string text = row.Line(kReportFormatText);
    ASSERT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(text.size(), columns.size() + 2);
    const Expected textCells[] = {
        {"Src Aud IP Addr 1", "192.0.2.1"}, {"Dest Aud Addr 1", "192.0.2.2"},
        {"Src Aud Avg MOS 1", "4.41"},      {"Src Aud Avg MOS 2", "4.42"},
        {"Dest Aud Avg MOS 1", "4.01"},     {"Dest Aud Avg MOS 2", "4.02"}};
    for (const Expected& e : textCells) {
        const size_t at = columns.find(e.title);
        ASSERT_NE(at, std::string::npos) << e.title;
        EXPECT_EQ(text.substr(at, std::string(e.value).size() + 1), std::string(e.value) + " ");
    }

    // HTML: four cells, as many as the heading row has.
    const std::string htmlHead = CQoSCompareReportRow::Header(kReportFormatHtml, info);
    EXPECT_EQ(HtmlCells(htmlHead.substr(htmlHead.rfind("<tr>"))),
              (std::vector<std::string>{"<u>Src Aud Avg MOS 1</u>", "<u>Src Aud Avg MOS 2</u>",
                                        "<u>Dest Aud Avg MOS 1</u>", "<u>Dest Aud Avg MOS 2</u>"}));
    const std::string html = row.Line(kReportFormatHtml);
    EXPECT_TRUE(html.starts_with("<tr>\r\n"));
    EXPECT_TRUE(html.ends_with("</tr>\r\n"));
    EXPECT_EQ(HtmlCells(html), (std::vector<std::string>{"4.41", "4.42", "4.01", "4.02"}));
    EXPECT_EQ(row.Line(7), "");
}

TEST(QoSCompareReportRowTest, WireTextsStayInTheirCellsAndEmptyFiguresKeepTheirPlaces) {
    CCallSummary hostile = Summary("c1", "probe\t<a>", 1);
    hostile[S::sourceName] = "<script>x</script>\r\nEve & co";
    hostile[S::sourceAddress] = "a\tb";
    hostile[S::srcAudioMos] = "<b>4</b>";
    // The other probe saw no audio: its figures are empty texts.
    CCallSummary silent;
    silent[S::callId] = "c1";
    silent[S::reportedBy] = "probe-b";
    const CQoSCompareReportRow row = Row(hostile, silent);

    const std::string tab = row.Line(kReportFormatTab);
    EXPECT_EQ(std::count(tab.begin(), tab.end(), '\t'), 37);
    EXPECT_EQ(std::count(tab.begin(), tab.end(), '\n'), 1);
    const std::vector<std::string> values = Split(tab.substr(0, tab.size() - 1), "\t");
    ASSERT_EQ(values.size(), 38u);
    EXPECT_EQ(values[0], "probe <a>");
    EXPECT_EQ(values[1], "probe-b");
    EXPECT_EQ(values[2], "a b");
    EXPECT_EQ(values[4], "<script>x</script>  Eve & co");
    for (size_t i = 3; i < values.size(); i += 2)
        EXPECT_EQ(values[i], "") << i;

    const std::string text = row.Line(kReportFormatText);
    EXPECT_EQ(text.find_first_of("\t\n"), text.size() - 1);
    EXPECT_TRUE(text.starts_with("a b                   192.0.2.2             <b>4</b>  "));

    const std::string html = row.Line(kReportFormatHtml);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(HtmlCells(html), (std::vector<std::string>{"&lt;b&gt;4&lt;/b&gt;", "", "4.01", ""}));
}

// The rows a comparison queues, read off the "Action Queue" with no Queue Writer serving it.
class QoSCompareTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    void SetUp() override {
        g_ActionQueue.Start();
        g_ActionQueue.Flush();
        testkit::ResetReportManager(g_LocalReports, dir.Path());
    }
    void TearDown() override {
        SetQoSCompare(nullptr);
        g_ActionQueue.Flush();
        testkit::ResetReportManager(g_LocalReports, dir.Path());
        DiskWritesStopped.store(false);
    }
    // The tab-separated lines of the QoS Compare rows queued, in queue order.
    static std::vector<std::vector<std::string>> QueuedRows() {
        std::vector<std::vector<std::string>> rows;
        while (auto item = g_ActionQueue.Get(std::chrono::milliseconds(0))) {
            if (item->GetType() != CActionItem::kWriteReportLine || item->GetSubCode() != 30)
                continue;
            const std::string line = item->GetRowBuilder()(kReportFormatTab);
            rows.push_back(Split(line.substr(0, line.size() - 1), "\t"));
        }
        return rows;
    }
};

TEST_F(QoSCompareTest, AFinishedCallMeetsItsCounterpartOnce) {
    CQoSCompare compare("local", g_LocalReports);
    EXPECT_TRUE(compare.AddPeerSummary(Summary("c1", "probe-b", 2)));
    EXPECT_TRUE(compare.AddPeerSummary(Summary("c2", "probe-b", 3)));

    // The local call names no probe: the comparison's own name stands for it.
    EXPECT_TRUE(compare.CompareFinishedCall(Summary("c1", "", 1)));
    std::vector<std::vector<std::string>> rows = QueuedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "local");
    EXPECT_EQ(rows[0][1], "probe-b");
    EXPECT_EQ(rows[0][8], "401");
    EXPECT_EQ(rows[0][9], "402");

    // The counterpart is taken: the same Call-ID again, or another Call-ID, finds none.
    EXPECT_FALSE(compare.CompareFinishedCall(Summary("c1", "", 1)));
    EXPECT_FALSE(compare.CompareFinishedCall(Summary("c9", "", 1)));
    // An H.323 call with the Call-ID's text is another call.
    CCallSummary h323 = Summary("c2", "", 1);
    h323[S::protocol] = "H.323";
    EXPECT_FALSE(compare.CompareFinishedCall(h323));
    EXPECT_TRUE(QueuedRows().empty());

    const CQoSCompare::Counts counts = compare.GetCounts();
    EXPECT_EQ(counts.rows, 1);
    EXPECT_EQ(counts.withoutCounterpart, 3);
    EXPECT_EQ(counts.held, 1);
}

TEST_F(QoSCompareTest, H323CallsMeetByTheirConferenceId) {
    CQoSCompare compare("local", g_LocalReports);
    CCallSummary peer = Summary("0a1b2c3d-0000-1111-2222-333344445555", "probe-b", 2);
    peer[S::protocol] = "H.323";
    peer[S::confId] = "call-identifier-of-b";
    EXPECT_TRUE(compare.AddPeerSummary(peer));
    CCallSummary local = peer;
    local[S::reportedBy] = "";
    local[S::confId] = "call-identifier-of-a";
    EXPECT_TRUE(compare.CompareFinishedCall(local));
    EXPECT_EQ(QueuedRows().size(), 1u);
}

TEST_F(QoSCompareTest, TheOldestHeldSummaryMakesRoomAndSummariesWithoutCallIdAreRefused) {
    CQoSCompare compare("local", g_LocalReports, 2);
    EXPECT_FALSE(compare.AddPeerSummary(Summary("", "probe-b", 1)));
    EXPECT_TRUE(compare.AddPeerSummary(Summary("c1", "probe-b", 1)));
    EXPECT_TRUE(compare.AddPeerSummary(Summary("c2", "probe-b", 2)));
    // Two summaries of one call: the older is taken first.
    EXPECT_TRUE(compare.AddPeerSummary(Summary("c2", "probe-b", 3)));
    EXPECT_FALSE(compare.CompareFinishedCall(Summary("c1", "", 1)));
    EXPECT_TRUE(compare.CompareFinishedCall(Summary("c2", "", 1)));
    EXPECT_TRUE(compare.CompareFinishedCall(Summary("c2", "", 1)));
    std::vector<std::vector<std::string>> rows = QueuedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][9], "402");
    EXPECT_EQ(rows[1][9], "403");

    const CQoSCompare::Counts counts = compare.GetCounts();
    EXPECT_EQ(counts.withoutKey, 1);
    EXPECT_EQ(counts.letGo, 1);
    EXPECT_EQ(counts.held, 0);
    EXPECT_EQ(counts.rows, 2);
    EXPECT_EQ(counts.withoutCounterpart, 1);

    // Nothing is queued once disk writes stopped.
    compare.AddPeerSummary(Summary("c3", "probe-b", 1));
    DiskWritesStopped.store(true);
    compare.CompareFinishedCall(Summary("c3", "", 1));
    EXPECT_TRUE(QueuedRows().empty());
}

TEST_F(QoSCompareTest, AFinishedCallIsComparedWhenTheReportIsSelected) {
    auto compare = std::make_shared<CQoSCompare>("local", g_LocalReports);
    SetQoSCompare(compare);
    CReportRollupSink sink;
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("c1");
    call->SetSourceIP("192.0.2.1");
    call->SetDestIP("192.0.2.2");
    CCallSummary peer;
    peer[S::protocol] = "SIP";
    peer[S::callId] = "c1";
    peer[S::reportedBy] = "probe-b";

    compare->AddPeerSummary(peer);
    sink.WriteReportRows(*call);
    EXPECT_TRUE(QueuedRows().empty());

    g_LocalReports.SetReportEnabled(ReportKind::QosCompareSummary, true);
    sink.WriteReportRows(*call);
    const std::vector<std::vector<std::string>> rows = QueuedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "local");
    EXPECT_EQ(rows[0][1], "probe-b");
    EXPECT_EQ(rows[0][2], "192.0.2.1");
    EXPECT_EQ(rows[0][20], "192.0.2.2");
}

TEST(CallSummaryReportLineTest, TheReportLineReadsBackIntoItsFields) {
    CCallSummary written = Summary("c1", "", 1);
    written[S::duration] = "00:01:02";
    written[S::errorCode] = "0";
    written[S::dstVideoReportedLoss] = "7";
    std::string line;
    written.FormatTabText(line, 2);

    for (const std::string& form :
         {line, line.substr(0, line.size() - 1) + "\r\n", line.substr(0, line.size() - 1)}) {
        CCallSummary read;
        ASSERT_TRUE(read.FromReportTabText(form));
        std::string again;
        EXPECT_EQ(read.FormatTabText(again, 2), line);
        EXPECT_EQ(read[S::srcAudioMos], "4.41");
        EXPECT_EQ(read[S::errorText], "");
    }
    // A line of another shape leaves the record as it was.
    CCallSummary kept;
    kept[S::callId] = "kept";
    for (const std::string& bad : {std::string(), std::string("a\tb\t\n"),
                                   line.substr(0, line.size() - 2) + "\n", "x" + line + "\t"}) {
        EXPECT_FALSE(kept.FromReportTabText(bad)) << bad;
        EXPECT_EQ(kept[S::callId], "kept");
    }
}

class CallSummaryReportFileTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string Head() {
        std::string head = CallReportRows::Header(kReportFormatTab, ReportHeaderInfo{});
        return head.substr(0, head.size() - 1) + "\r\n";
    }
    static std::string Line(const CCallSummary& summary) {
        std::string line;
        summary.FormatTabText(line, 2);
        return line.substr(0, line.size() - 1) + "\r\n";
    }
};

TEST_F(CallSummaryReportFileTest, RowsAreReadAndLinesOfAnotherShapeSkipped) {
    const std::string path =
        Write("a.txt", Head() + Line(Summary("c1", "", 1)) + "garbage\r\n\r\n" +
                           std::string(2 << 20, 'x') + "\r\n" + Line(Summary("c2", "", 2)));
    std::vector<std::string> ids;
    int64_t skipped = -1;
    std::string error;
    ASSERT_TRUE(ReadCallSummaryReport(
        path, [&](CCallSummary& s) { ids.push_back(s[S::callId] + " " + s[S::srcAudioMos]); },
        skipped, error))
        << error;
    EXPECT_EQ(ids, (std::vector<std::string>{"c1 4.41", "c2 4.42"}));
    EXPECT_EQ(skipped, 2);
}

TEST_F(CallSummaryReportFileTest, FilesThatAreNoSuchReportAreRefused) {
    struct Case {
        std::string path;
        const char* reason;
    };
    std::string head = Head();
    const Case cases[] = {
        {(dir / "missing.txt").string(), "cannot be read: No such file or directory"},
        {dir.Path().string(), "is a folder"},
        {Write("empty.txt", ""), "is not a Call Summary report"},
        {Write("html.txt", "<html>\r\n" + Line(Summary("c1", "", 1))),
         "is not a Call Summary report"},
        {Write("cdr.txt", "Status\tEnd Time\tStart Time\r\n"), "is not a Call Summary report"},
    };
    for (const Case& c : cases) {
        int calls = 0;
        int64_t skipped = 0;
        std::string error;
        EXPECT_FALSE(ReadCallSummaryReport(
            c.path, [&](CCallSummary&) { ++calls; }, skipped, error))
            << c.path;
        EXPECT_TRUE(error.starts_with(c.reason)) << error;
        EXPECT_EQ(calls, 0);
    }
    // A head without rows is a report of no calls.
    int64_t skipped = 0;
    std::string error;
    EXPECT_TRUE(ReadCallSummaryReport(
        Write("head.txt", head), [](CCallSummary&) {}, skipped, error));
}

} // namespace
