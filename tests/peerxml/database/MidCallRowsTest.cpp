// Calls whose start the capture does not hold (tests/data/peerxml/, cut from shared captures
// with editcap) replayed through the whole analyzer: the database rows and the peer document of
// each finished call carry the start and end its Call Summary row shows, and the private server
// stores them.
#include "calls/QualityRollup.h"
#include "calls/VoIPCall.h"
#include "core/TextHelpers.h"
#include "peerxml/CallRows.h"
#include "peerxml/CallSummaryElements.h"
#include "peerxml/database/MySQLDatabase.h"
#include "reports/CallSummary.h"
#include "shell/GlobalObjects.h"
#include "shell/Installation.h"
#include "tests/kit/TestPaths.h"
#include "tests/peerxml/database/TestDatabase.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the roll-up of one finished call gave: its Call Summary texts and its database rows.
struct FinishedCall {
    std::string reportStart;
    std::string reportEnd;
    std::unique_ptr<CCallSummaryElement> rows;
};

// A sink of its own beside the program's: keeps what the report and database steps make of each
// call at the moment the analyzer writes them (a replay stores nothing itself).
class RecordingRollupSink : public CCallRollupSink {
public:
    void WriteReportRows(CVoIPCall& call) override {
        CCallSummary summary;
        summary.Build(&call);
        FinishedCall finished{summary[CCallSummary::startTime], summary[CCallSummary::endTime],
                              BuildCallRows(call)};
        {
            std::lock_guard lock(m_lock);
            m_calls.push_back(std::move(finished));
        }
    }

    std::vector<FinishedCall> Take() {
        std::lock_guard lock(m_lock);
        return std::move(m_calls);
    }

private:
    std::mutex m_lock;
    std::vector<FinishedCall> m_calls;
};

// "YYYY-MM-DD HH:MM:SS" of whole seconds in local time, as the reports and rows write it.
std::string LocalText(int64_t seconds) {
    return FormatLocalTime(seconds, "%Y-%m-%d %H:%M:%S");
}

struct MidCallCase {
    const char* file;
    int64_t start; // tshark: the capture second of the call's first message
    int64_t end;   // of the message that ended it
};

void PrintTo(const MidCallCase& c, std::ostream* out) {
    *out << c.file;
}

class MidCallRowsTest : public HeadlessRunFixture<::testing::TestWithParam<MidCallCase>> {
protected:
    void SetUp() override {
        BuildGlobalObjects();
        ResetForReplay();
        ASSERT_EQ(InstallAnalysis(), 0);
        AddCallRollupSink(m_recorder);
    }
    void TearDown() override { RemoveCallRollupSink(m_recorder); }

    std::shared_ptr<RecordingRollupSink> m_recorder = std::make_shared<RecordingRollupSink>();
};

TEST_P(MidCallRowsTest, RowsAndDocumentsCarryTheTimesTheReportsShow) {
    const MidCallCase& c = GetParam();
    doc.OnNewDocument();
    doc.ImportCaptureFile(testkit::TestData(std::string("peerxml/") + c.file).string(), nullptr);
    doc.StopAnalyzer(true);
    std::vector<FinishedCall> calls = m_recorder->Take();
    ASSERT_EQ(calls.size(), 1u);
    FinishedCall& call = calls[0];
    const std::string start = LocalText(c.start);
    const std::string end = LocalText(c.end);
    EXPECT_EQ(call.reportStart, start);
    EXPECT_EQ(call.reportEnd, end);
    ASSERT_TRUE(call.rows);
    EXPECT_EQ(call.rows->start, start);
    EXPECT_EQ(call.rows->end, end);
    const std::string document = call.rows->ToXml();
    EXPECT_NE(document.find("start=\"" + start + "\""), std::string::npos) << document;
    EXPECT_NE(document.find("end=\"" + end + "\""), std::string::npos) << document;

    const std::string why = testdb::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    testdb::ClearTables();
    CMySQLDatabase database;
    database.SetAccount(testdb::Account());
    ASSERT_TRUE(database.Connect("peer"));
    {
        auto lock = database.Lock();
        ASSERT_TRUE(database.Begin() && call.rows->WriteToMySQL(database, 0) && database.Commit());
    }
    const auto stored = testdb::Query("SELECT StartTimestamp, EndTimestamp FROM call_summary");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0].value_or("NULL"), start);
    EXPECT_EQ(stored[0][1].value_or("NULL"), end);
}

// tshark -r F -T fields -e frame.time_epoch -e _ws.col.Info
const MidCallCase kCases[] = {
    // ndpi__h323.pcap frame 66 alone: the Release Complete (1198747081.402254) of a call whose
    // set-up went before the capture.
    {"h323-release-only.pcap", 1198747081, 1198747081},
    // wiki__sip-rtp-g711.pcap frames 420-433: the first call's last RTP, then its BYE
    // (1480171988.170086) and 200 (1480171988.170676).
    {"sip-bye-after-rtp.pcap", 1480171988, 1480171988},
};

INSTANTIATE_TEST_SUITE_P(CutCaptures, MidCallRowsTest, ::testing::ValuesIn(kCases));

} // namespace
