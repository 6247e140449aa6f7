// The rows that peer document elements write, stored in and read back from a real server.
#include "peerxml/CallSummaryElements.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "peerxml/database/MySQLDatabase.h"
#include "tests/kit/LogCapture.h"
#include "tests/peerxml/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ElementRowsTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string why = testdb::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        testdb::ClearTables();
        m_database.SetAccount(testdb::Account());
        ASSERT_TRUE(m_database.Connect("peer"));
    }

    // Writes the document's first call summary in one transaction.
    bool Store(const std::string& body) {
        std::string document;
        BuildPeerXmlDocument("p1", body, document);
        if (!m_reader.ParseDocument(document))
            return false;
        CFabricElement::Position position;
        auto* call =
            dynamic_cast<CCallSummaryElement*>(m_reader.GetRoot()->GetFirstChild(position));
        if (call == nullptr)
            return false;
        auto lock = m_database.Lock();
        return m_database.Begin() && call->WriteToMySQL(m_database, 0) && m_database.Commit();
    }

    CMySQLDatabase m_database;
    CPeerFabric m_reader;
};

std::string Value(const std::string& sql) {
    return testdb::Query(sql).at(0).at(0).value_or("NULL");
}

} // namespace

TEST_F(ElementRowsTest, ACallWithItsStreamsChainsEveryRowToItsParent) {
    ASSERT_TRUE(Store(
        "<callsummary protocol=\"1\" start=\"2026-12-17 08:00:00\" end=\"2026-12-17 08:00:30\" "
        "duration=\"30\" type=\"3\" terminator=\"1\" result=\"Passed\" resultcode=\"7\" "
        "srcip=\"127.0.0.1\" srcport=\"5061\" srcid=\"alice\" dstip=\"127.0.0.2\" "
        "dstport=\"5070\" dstid=\"bob\" callid=\"c-1\" publisher=\"p1\" score=\"4.123\">"
        "<calldetail srcname=\"Alice\" connected=\"30000000\" totalbytes=\"5000000000\" "
        "signalscore=\"3.5\"/>"
        "<mediasummary type=\"0\" addr=\"127.0.0.1\" port=\"6000\" codecid=\"8\" issrc=\"y\" "
        "avgjitter=\"1.25\"><mediadetail packetsin=\"1000\" ssrc=\"4000000000\"/></mediasummary>"
        "<mediasummary type=\"0\" addr=\"127.0.0.2\" port=\"7000\" codecid=\"8\">"
        "<mediadetail packetsin=\"999\"/></mediasummary>"
        "<rtcp addr=\"127.0.0.1\" port=\"6001\"><rpt ssrc=\"1\" sr=\"4\" lastlp=\"1.5\"/></rtcp>"
        "</callsummary>"));
    const auto calls = testdb::Query("SELECT CallSummaryIndex, Protocol, CallType, StartTimestamp, "
                                     "EndTimestamp, Duration, SrcID, OverallScore, CallTerminator "
                                     "FROM call_summary");
    ASSERT_EQ(calls.size(), 1u);
    const std::string callId = *calls[0][0];
    EXPECT_EQ(calls[0][1], "1");
    EXPECT_EQ(calls[0][3], "2026-12-17 08:00:00");
    EXPECT_EQ(calls[0][4], "2026-12-17 08:00:30");
    EXPECT_EQ(calls[0][6], "alice");
    EXPECT_EQ(calls[0][7], "4.123");
    EXPECT_EQ(Value("SELECT CallSummaryIndex FROM call_details"), callId);
    EXPECT_EQ(Value("SELECT TotalBandwidth FROM call_details"), "5000000000");
    const auto media = testdb::Query("SELECT MediaSummaryIndex, CallSummaryIndex, Port, "
                                     "IsSrcChannel FROM media_summary ORDER BY Port");
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0][1], callId);
    EXPECT_EQ(media[1][1], callId);
    EXPECT_EQ(media[0][3], "1");
    const auto details = testdb::Query(
        "SELECT MediaSummaryIndex, Packets, SSRC FROM media_details ORDER BY Packets DESC");
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0][0], media[0][0]);
    EXPECT_EQ(details[0][2], "4000000000");
    EXPECT_EQ(details[1][0], media[1][0]);
    const std::string rtcpId = Value("SELECT RTCPIndex FROM rtcp_summary");
    EXPECT_EQ(Value("SELECT CallSummaryIndex FROM rtcp_summary"), callId);
    EXPECT_EQ(Value("SELECT RTCPIndex FROM rtcp_report"), rtcpId);
    EXPECT_EQ(Value("SELECT PacketLossPercentLast FROM rtcp_report"), "1.5");
}

TEST_F(ElementRowsTest, TextsAreStoredAsTheyCameCutToTheirColumn) {
    CCallSummaryElement call;
    call.callid = std::string("quote ' double \" back \\ nul \0 end", 34);
    call.terminator = 1;
    call.duration = 5;
    auto detail = std::make_unique<CCallDetailElement>();
    detail->srcname = std::string(40, 'n');
    detail->dstname = "caf\xe9"; // Latin-1, as documents declare
    call.AddChild(std::move(detail));
    {
        auto lock = m_database.Lock();
        ASSERT_TRUE(call.WriteToMySQL(m_database, 0));
    }
    EXPECT_EQ(Value("SELECT CallID FROM call_summary"), call.callid);
    EXPECT_EQ(Value("SELECT EndTimestamp FROM call_summary"), "NULL");
    EXPECT_EQ(Value("SELECT SrcName FROM call_details"), std::string(32, 'n'));
    EXPECT_EQ(Value("SELECT DstName FROM call_details"), "caf\xc3\xa9");
}

// A report summary belongs under its RTCP flow: directly under a call it has no row to point at.
TEST_F(ElementRowsTest, RowsGoOnlyUnderTheParentTheyBelongTo) {
    ASSERT_TRUE(Store("<callsummary terminator=\"1\" duration=\"3\"><rpt ssrc=\"9\"/>"
                      "<mediadetail packetsin=\"1\"/></callsummary>"));
    EXPECT_EQ(testdb::Count("call_summary"), 1);
    EXPECT_EQ(testdb::Count("rtcp_report"), 0);
    EXPECT_EQ(testdb::Count("media_details"), 0);
}

TEST_F(ElementRowsTest, AFailedStatementLeavesNoRowOfItsCall) {
    testkit::ScopedLogCapture log;
    CCallSummaryElement call;
    auto lock = m_database.Lock();
    ASSERT_TRUE(m_database.Begin());
    int64_t id = 0;
    ASSERT_EQ(m_database.Execute(*call.SqlText(0, RowTable::None), &id),
              CMySQLDatabase::Outcome::Done);
    EXPECT_GT(id, 0);
    CSqlStatement bad;
    bad.Reset("insert into call_details (CallSummaryIndex) values (?)");
    bad.AddInt(id);
    EXPECT_EQ(m_database.Execute(bad), CMySQLDatabase::Outcome::Refused);
    m_database.Rollback();
    EXPECT_EQ(testdb::Count("call_summary"), 0);
    EXPECT_EQ(log.Count("MySQL error ("), 1);
}

TEST_F(ElementRowsTest, ConnectionSelectsItsDatabaseOrSaysWhy) {
    testkit::ScopedLogCapture log;
    CMySQLDatabase database;
    EXPECT_EQ(database.GetName(), "peer");
    EXPECT_FALSE(database.Close());
    EXPECT_FALSE(database.Connect("")) << "no account set";
    EXPECT_EQ(log.Count("The database is not configured"), 1);

    CDatabaseAccount account = testdb::Account();
    database.SetAccount(account);
    EXPECT_FALSE(database.Connect("nosuchdb"));
    EXPECT_EQ(log.Count("Can't select the nosuchdb database!"), 1);
    EXPECT_FALSE(database.IsConnected());

    account.password = "wrong-password";
    database.SetAccount(account);
    EXPECT_FALSE(database.Connect("peer"));
    EXPECT_EQ(log.Count("Can't connect to the mysql server on port 3306 !"), 1);
    EXPECT_EQ(log.Occurrences("wrong-password"), 0);
}
