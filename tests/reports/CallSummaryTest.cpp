#include "reports/CallSummary.h"
#include "calls/SipCall.h"
#include "core/Configuration.h"
#include "calls/SkinnyCall.h"
#include "h323/H323Call.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Capture times in microseconds.
CClock_Time At(int64_t seconds) {
    CClock_Time time;
    time.SetTime(seconds * 1000000);
    return time;
}

class CallSummaryTest : public testing::Test {
protected:
    void SetUp() override {
        // Times print in local time: the tests fix it to UTC.
        const char* zone = std::getenv("TZ");
        m_zone = zone != nullptr ? zone : "";
        m_hadZone = zone != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        // The calls take their times from the capture, as in a replay.
        Configuration.SetReplayMode(true);
    }
    void TearDown() override {
        Configuration.SetReplayMode(false);
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // A call answered at `start` + 2 and hung up `seconds` later.
    static void Times(CVoIPCall& call, int64_t start, int64_t seconds) {
        call.SetStartTimeSeconds(start);
        call.SetAnswerTime(At(start + 2));
        call.SetDisconnectTime(At(start + 2 + seconds), TERMINATOR_SOURCE);
        call.SetEndTimeSeconds(start + 3 + seconds);
    }

private:
    std::string m_zone;
    bool m_hadZone = false;
};

// The extended line that a receiver reads, made from a record in its column order.
std::vector<CCallSummary::Field> ExtendedOrder() {
    std::vector<CCallSummary::Field> order;
    auto range = [&order](int first, int last) {
        for (int f = first; f <= last; ++f)
            order.push_back(static_cast<CCallSummary::Field>(f));
    };
    range(1, 6);
    range(0, 0);
    range(7, 25);
    range(55, 56);
    range(35, 45);
    range(59, 60);
    range(26, 34);
    range(57, 58);
    range(46, 54);
    range(61, 62);
    range(66, 68);
    range(71, 122);
    range(124, 131);
    return order;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> columns;
    size_t begin = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', begin)) {
        columns.push_back(line.substr(begin, tab - begin));
        begin = tab + 1;
    }
    columns.push_back(line.substr(begin));
    return columns;
}

} // namespace

TEST_F(CallSummaryTest, AnEmptyRecordGivesSixtyTwoTabsAndALineFeed) {
    CCallSummary summary;
    std::string line = "kept";
    EXPECT_EQ(summary.FormatTabText(line, 1), std::string(62, '\t') + "\n");
    line = "kept";
    EXPECT_EQ(summary.FormatTabText(line, 2), std::string(62, '\t') + "\n");
    for (int layout : {0, 3, -1}) {
        line = "kept";
        EXPECT_EQ(summary.FormatTabText(line, layout), "kept") << layout;
    }
}

TEST_F(CallSummaryTest, TheTabLineHoldsItsFieldsInColumnOrder) {
    CCallSummary summary;
    for (int f = 0; f < CCallSummary::kFieldCount; ++f)
        summary[static_cast<CCallSummary::Field>(f)] = "f" + std::to_string(f);
    std::string line;
    summary.FormatTabText(line, 1);
    ASSERT_EQ(line.back(), '\n');
    std::vector<std::string> columns = SplitTabs(line.substr(0, line.size() - 1));
    ASSERT_EQ(columns.size(), 63u); // 62 columns, each followed by its TAB
    EXPECT_EQ(columns.back(), "");
    const std::vector<std::string> expected = {
        "f1",  "f2",  "f3",  "f4",  "f5",  "f0",  "f7",  "f8",  "f9",  "f10", "f11", "f12", "f13",
        "f14", "f15", "f16", "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24", "f25", "f55",
        "f56", "f35", "f36", "f37", "f38", "f39", "f40", "f41", "f42", "f43", "f44", "f45", "f59",
        "f60", "f26", "f27", "f28", "f29", "f30", "f31", "f32", "f33", "f34", "f57", "f58", "f46",
        "f47", "f48", "f49", "f50", "f51", "f52", "f53", "f54", "f61", "f62"};
    columns.pop_back();
    EXPECT_EQ(columns, expected);
}

TEST_F(CallSummaryTest, TextsFromTheWireCannotSplitTheTabLine) {
    CCallSummary summary;
    summary[CCallSummary::sourceName] = "Eve\tInjected\r\nLine";
    summary[CCallSummary::callId] = "id\n";
    std::string line;
    summary.FormatTabText(line, 2);
    EXPECT_EQ(SplitTabs(line).size(), 63u);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_NE(line.find("Eve Injected  Line\t"), std::string::npos);
}

TEST_F(CallSummaryTest, AnExtendedLineReadsBackIntoEveryFieldItNames) {
    // Each row: how many of the extended columns the line holds.
    for (size_t given : {size_t{126}, size_t{40}, size_t{1}, size_t{0}}) {
        CCallSummary written;
        for (int f = 0; f < CCallSummary::kFieldCount; ++f)
            written[static_cast<CCallSummary::Field>(f)] = "v" + std::to_string(f);
        const std::vector<CCallSummary::Field> order = ExtendedOrder();
        ASSERT_EQ(order.size(), 126u);
        std::string line;
        for (size_t i = 0; i < given; ++i)
            line += (i == 0 ? "" : "\t") + written[order[i]];

        CCallSummary read;
        read[CCallSummary::reportedBy] = "peer";
        read[CCallSummary::terminator] = "Source";
        read[CCallSummary::caller] = "1001";
        read.FromTabText(line);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(read[order[i]], i < given ? written[order[i]] : "")
                << "column " << i << " of " << given;
        // Fields outside the extended line keep their values.
        EXPECT_EQ(read[CCallSummary::reportedBy], "peer");
        EXPECT_EQ(read[CCallSummary::terminator], "Source");
        EXPECT_EQ(read[CCallSummary::caller], "1001");

        if (given == 126) {
            std::string a;
            std::string b;
            EXPECT_EQ(read.FormatTabText(a, 2), written.FormatTabText(b, 2));
        }
    }
}

TEST_F(CallSummaryTest, NextTabTokenTakesOneColumnAtATime) {
    std::string source = "a\t\tb";
    std::string token = "x";
    EXPECT_EQ(CCallSummary::NextTabToken(source, token), "a");
    EXPECT_EQ(source, "\tb");
    EXPECT_EQ(CCallSummary::NextTabToken(source, token), "");
    EXPECT_EQ(CCallSummary::NextTabToken(source, token), "b");
    EXPECT_EQ(source, "");
    EXPECT_EQ(CCallSummary::NextTabToken(source, token), "");
}

TEST_F(CallSummaryTest, AFinishedSipCallIsSummedUp) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("abc@192.0.2.1");
    call->SetSourceURI("sip:alice@example.com");
    call->SetDestURI("sip:bob@example.com");
    call->SetSourceName("Alice");
    call->SetDestName("Bob");
    call->SetSourceIP("192.0.2.1");
    call->SetDestIP("192.0.2.2");
    // 25 hours, 3 minutes and 4 seconds of talk.
    Times(*call, 1355612462, 90184);

    CCallSummary summary;
    summary.Build(call.get());
    EXPECT_EQ(summary[CCallSummary::protocol], "SIP");
    EXPECT_EQ(summary[CCallSummary::duration], "25:03:04");
    EXPECT_EQ(summary[CCallSummary::startTime], "2012-12-15 23:01:02");
    EXPECT_EQ(summary[CCallSummary::result], "Passed");
    EXPECT_EQ(summary[CCallSummary::errorCode], "0");
    EXPECT_EQ(summary[CCallSummary::terminator], "Source");
    EXPECT_EQ(summary[CCallSummary::sourceId], "sip:alice@example.com");
    EXPECT_EQ(summary[CCallSummary::sourceName], "Alice");
    EXPECT_EQ(summary[CCallSummary::destId], "sip:bob@example.com");
    EXPECT_EQ(summary[CCallSummary::destName], "Bob");
    EXPECT_EQ(summary[CCallSummary::callId], "abc@192.0.2.1");
    EXPECT_EQ(summary[CCallSummary::confId], "");
    EXPECT_EQ(summary[CCallSummary::sourceAddress], "192.0.2.1");
    EXPECT_EQ(summary[CCallSummary::destAddress], "192.0.2.2");
    EXPECT_EQ(summary[CCallSummary::score], "0.000");
}

TEST_F(CallSummaryTest, TheOutcomeFollowsTheEndAndTheErrorFlag) {
    struct Case {
        bool ended;
        bool error;
        const char* result;
    };
    for (const Case& c : {Case{false, false, "Connected"}, Case{true, false, "Passed"},
                          Case{true, true, "Failed"}}) {
        auto call = std::make_shared<CSipCall>();
        call->SetStartTimeSeconds(1355612462);
        if (c.ended) {
            call->SetDisconnectTime(At(1355612469), TERMINATOR_DESTINATION);
            call->SetEndTimeSeconds(1355612470);
        }
        if (c.error) {
            call->SetErrorFlag();
            call->SetErrorCode(486);
            call->AddError("Busy Here");
        }
        CCallSummary summary;
        summary.Build(call.get());
        EXPECT_EQ(summary[CCallSummary::result], c.result);
        EXPECT_EQ(summary[CCallSummary::endTime], c.ended ? "2012-12-15 23:01:10" : "");
        EXPECT_EQ(summary[CCallSummary::errorCode], !c.ended ? "" : c.error ? "486" : "0");
        // The side that ended the call is named only once it has ended.
        EXPECT_EQ(summary[CCallSummary::terminator], c.ended ? "Destination" : "");
        EXPECT_EQ(summary[CCallSummary::errorText], c.error ? "Busy Here" : "");
    }
}

TEST_F(CallSummaryTest, H323AndSkinnyCallsNameTheirParties) {
    auto h323 = std::make_shared<CH323Call>();
    h323->sourceE164 = "4001";
    h323->destE164 = "4002";
    h323->sourceH323Id = "alpha";
    h323->destH323Id = "beta";
    h323->callingPartyNumber = "4001";
    h323->calledPartyNumber = "4002";
    h323->answeringCause = {1, 16};
    CCallSummary summary;
    summary.Build(h323.get());
    EXPECT_EQ(summary[CCallSummary::protocol], "H.323");
    EXPECT_EQ(summary[CCallSummary::sourceId], "4001");
    EXPECT_EQ(summary[CCallSummary::sourceName], "alpha");
    EXPECT_EQ(summary[CCallSummary::destName], "beta");
    EXPECT_EQ(summary[CCallSummary::caller], "4001");
    EXPECT_EQ(summary[CCallSummary::sourceCause], "");
    EXPECT_EQ(summary[CCallSummary::destCause], "16");

    auto skinny = std::make_shared<CSkinnyCall>();
    skinny->SetSourceID("2001");
    skinny->SetDestID("2002");
    skinny->SetSourceName("Desk");
    skinny->SetCallReference(17);
    summary.Build(skinny.get());
    EXPECT_EQ(summary[CCallSummary::protocol], "Skinny");
    EXPECT_EQ(summary[CCallSummary::sourceId], "2001");
    EXPECT_EQ(summary[CCallSummary::destId], "2002");
    EXPECT_EQ(summary[CCallSummary::sourceName], "Desk");
    EXPECT_EQ(summary[CCallSummary::callId], "17");
    EXPECT_EQ(summary[CCallSummary::caller], "");
}

TEST_F(CallSummaryTest, ANullCallLeavesTheRecordClearedButItsDialPlanText) {
    CCallSummary summary;
    summary[CCallSummary::callId] = "old";
    summary[CCallSummary::dialPlanText] = "plan";
    summary.directionIn = true;
    summary.Build(nullptr);
    EXPECT_EQ(summary[CCallSummary::callId], "");
    EXPECT_EQ(summary[CCallSummary::dialPlanText], "plan");
    EXPECT_FALSE(summary.directionIn);
}

TEST_F(CallSummaryTest, DialPlansRejectCallsWhoseNumbersFitTheirBounds) {
    auto h323 = std::make_shared<CH323Call>();
    h323->sourceE164 = "4001";
    h323->destE164 = "12345678";
    auto skinny = std::make_shared<CSkinnyCall>();
    skinny->SetSourceID("2001");
    skinny->SetDestID("2002");
    struct Case {
        const char* what;
        CVoIPCall* call;
        CDialPlan plan;
        bool passes;
    };
    const Case cases[] = {
        {"source only, inside", h323.get(), {"p", true, 3, 5, 0, 0, -1}, false},
        {"source only, outside", h323.get(), {"p", true, 5, 9, 0, 0, -1}, true},
        {"disabled", h323.get(), {"p", false, 3, 5, 0, 0, -1}, true},
        {"both sides inside", h323.get(), {"p", true, 1, 9, 8, 8, -1}, false},
        {"both sides, one outside", h323.get(), {"p", true, 1, 9, 1, 2, -1}, true},
        {"destination only", h323.get(), {"p", true, 0, 5, 8, 9, 0}, false},
        {"no bounds at all", h323.get(), {"p", true, 0, 0, 0, 0, -1}, true},
        {"other protocol", h323.get(), {"p", true, 3, 5, 0, 0, 1}, true},
        {"Skinny by its number", skinny.get(), {"p", true, 4, 4, 0, 0, 5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCallSummary::CheckDialPlans(c.call, {c.plan}), c.passes) << c.what;
    EXPECT_TRUE(CCallSummary::CheckDialPlans(h323.get(), {}));

    CCallSummary summary;
    summary[CCallSummary::dialPlanText] = "stale";
    EXPECT_EQ(summary.CheckDialPlansText(h323.get(), {cases[0].plan}), "");
}

TEST_F(CallSummaryTest, DurationsShowEveryHour) {
    EXPECT_EQ(FormatCallDuration(0), "00:00:00");
    EXPECT_EQ(FormatCallDuration(3661), "01:01:01");
    EXPECT_EQ(FormatCallDuration(86399), "23:59:59");
    EXPECT_EQ(FormatCallDuration(86400), "24:00:00");
    EXPECT_EQ(FormatCallDuration(90184), "25:03:04");
    EXPECT_EQ(FormatCallDuration(-5), "00:00:00");
}
