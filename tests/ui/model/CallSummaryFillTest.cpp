// The call summary segments of a call set's fill on real call objects: the signalling rows and
// their protocol captions, the protocol counts, the call metrics captions, and the no-call
// path that blanks the values and keeps the captions.
#include "ui/model/CallSummaryFill.h"
#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "core/TextHelpers.h"
#include "h323/H323Call.h"
#include "platform/StrFormat.h"
#include "ui/model/CallDetailPanel.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

TEST(CallSummaryFillTest, DurationsShowTotalHours) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},      {3599, "00:59:59"}, {86399, "23:59:59"},
        {90000, "25:00:00"}, {360000, "100:00:00"}, {-5, "00:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatCallDuration(seconds), text) << seconds;
}

std::string Cell(const CCallDetailPanel& panel, DetailListRole role, int row, int column) {
    const CDetailList* list = panel.FindList(role);
    return list ? list->GetText(row, column) : "(no list)";
}

TEST(CallSummaryFillTest, IdentityCaptionsFollowTheProtocolAndStayOnTheNoCallPath) {
    CCallDetailPanel panel(CallDetailSet::ActiveCalls, false);
    auto sip = std::make_shared<CSipCall>();
    sip->SetSourceURI("sip:alice@example.test");
    sip->SetDestURI("sip:bob@example.test");
    sip->SetSourceIP("127.0.0.1");
    panel.OnSelect(sip);
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 0, 1), "127.0.0.1");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 1, 0), "Src ID");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 2, 0), "Src Name");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 5, 0), "Dest ID");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 5, 1), "sip:bob@example.test");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 14, 0), "Proxy");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 16, 1), "No");
    EXPECT_EQ(Cell(panel, DetailListRole::CallMetrics, 1, 0), "Post-Dial Delay");

    auto h323 = std::make_shared<CH323Call>();
    h323->sourceE164 = "5551000";
    panel.OnSelect(h323);
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 1, 0), "Src E.164");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 1, 1), "5551000");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 6, 0), "Dest H.323 ID");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 14, 0), "Gatekeeper");
    // H.323 admits where SIP rings.
    EXPECT_EQ(Cell(panel, DetailListRole::CallMetrics, 1, 0), "");
    EXPECT_EQ(Cell(panel, DetailListRole::CallMetrics, 2, 0), "");
    EXPECT_EQ(Cell(panel, DetailListRole::CallMetrics, 3, 0), "Time To Admit");

    // No call: the values go, the captions of the last protocol stay.
    panel.Fill(nullptr);
    EXPECT_EQ(panel.GetLastShownCall(), nullptr);
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 1, 1), "");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 1, 0), "Src E.164");
    EXPECT_EQ(Cell(panel, DetailListRole::ProtocolCounts, 0, 1), "");

    auto skinny = std::make_shared<CSkinnyCall>();
    skinny->sourceId = "1001";
    panel.OnSelect(skinny);
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 1, 0), "Src ID");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 1, 1), "1001");
    EXPECT_EQ(Cell(panel, DetailListRole::CallMetrics, 3, 0), "Time To Answer");
    EXPECT_EQ(panel.GetLastShownCall(), skinny.get());
}

TEST(CallSummaryFillTest, ProtocolCountsShowWhatTheCallKeeps) {
    CCallDetailPanel panel(CallDetailSet::RecentCalls, true);
    auto h323 = std::make_shared<CH323Call>();
    h323->rasPackets = 3;
    h323->rasBytes = 300;
    h323->h225Packets = 10;
    h323->h225Bytes = 1234567;
    h323->h245Packets = 6;
    h323->h245Bytes = 600;
    panel.OnSelect(h323);
    struct Row {
        int row;
        const char* packets;
        const char* bytes;
    };
    const Row h323Rows[] = {{2, "0", "0"},          {6, "19", "1,235,467"}, {7, "3", "300"},
                            {9, "10", "1,234,567"}, {10, "6", "600"},       {12, "0", "0"},
                            {17, "0", "0"}};
    for (const Row& row : h323Rows) {
        EXPECT_EQ(Cell(panel, DetailListRole::ProtocolCounts, row.row, 1), row.packets) << row.row;
        EXPECT_EQ(Cell(panel, DetailListRole::ProtocolCounts, row.row, 2), row.bytes) << row.row;
    }

    auto sip = std::make_shared<CSipCall>();
    sip->udpMessages = 999;
    sip->udpBytes = 1000;
    panel.OnSelect(sip);
    EXPECT_EQ(Cell(panel, DetailListRole::ProtocolCounts, 12, 1), "999");
    EXPECT_EQ(Cell(panel, DetailListRole::ProtocolCounts, 12, 2), "1,000");
    for (const int row : {6, 7, 8, 9, 10})
        EXPECT_EQ(Cell(panel, DetailListRole::ProtocolCounts, row, 1), "0") << row;
    // The recent sets keep the layout's metric captions for every call.
    EXPECT_EQ(Cell(panel, DetailListRole::CallMetrics, 1, 0), "Post-Dial Delay");
}

TEST(CallSummaryFillTest, ARunningCallsDurationCountsToNowInTotalHours) {
    CCallDetailPanel panel(CallDetailSet::ActiveCalls, false);
    auto sip = std::make_shared<CSipCall>();
    // Started 25 hours ago and still up: the duration runs from the start to now, and the
    // stop time stays empty.
    const int64_t start = std::time(nullptr) - 90000;
    CClock_Time started;
    started.SetTime(start * 1000000);
    sip->SetStartTime(started);
    panel.OnSelect(sip);
    const std::string duration = Cell(panel, DetailListRole::Signaling, 10, 1);
    EXPECT_EQ(duration.rfind("25:00:0", 0), 0u) << duration;
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 8, 1), FormatLocalTime(start, "%H:%M:%S"));
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 9, 1), "");
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 12, 1), "");
}

TEST(CallSummaryFillTest, ScoresShowTheirGradeAndValue) {
    CCallDetailPanel panel(CallDetailSet::RecentCalls, true);
    auto sip = std::make_shared<CSipCall>();
    sip->SetScores(87.5, 91.25, 0);
    panel.OnSelect(sip);
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 16, 1),
              StrFormat("%-2.2s        %7s", ScoreToGrade(87.5), "87.500"));
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 17, 1),
              StrFormat("%-2.2s    %7s", ScoreToGrade(91.25), "91.250"));
    // A score of 0 leaves the row as it was.
    EXPECT_EQ(Cell(panel, DetailListRole::Signaling, 18, 1), "");
}

} // namespace
