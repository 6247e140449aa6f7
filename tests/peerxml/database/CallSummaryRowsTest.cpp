// A call summary record stored in the second schema of a real server.
#include "peerxml/CallSummaryRows.h"

#include "core/Configuration.h"
#include "peerxml/database/MySQLDatabase.h"
#include "reports/CallSummary.h"
#include "tests/peerxml/database/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

using F = CCallSummary::Field;

class CallSummaryRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = testdb::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        testdb::Query("DELETE FROM peer_calls.call_summary");
        m_database.SetAccount(testdb::Account());
        ASSERT_TRUE(m_database.Connect("peer_calls"));
        Configuration.SetDatabaseEnabled(true);
    }
    void TearDown() override { Configuration.SetDatabaseEnabled(false); }

    CMySQLDatabase m_database{"peer_calls"};
};

} // namespace

TEST_F(CallSummaryRowsTest, StoresTheCallAndEachStreamWithPackets) {
    CCallSummary summary;
    summary[F::protocol] = "SIP";
    summary[F::callId] = "it's \"quoted\"";
    summary[F::errorCode] = "0";
    summary[F::terminator] = "SOURCE";
    summary[F::sourcePort] = "5061";
    summary[F::srcAudioPackets] = "1500";
    summary[F::srcAudioJitter] = "1,234.50";
    summary[F::srcAudioRFactor] = "90";
    summary[F::dstAudioPackets] = "1,499";
    {
        auto lock = m_database.Lock();
        ASSERT_TRUE(WriteCallSummaryToMySQL(summary, &m_database));
    }
    const auto calls = testdb::Query("SELECT id, error, call_id, terminator_is_src, source_port "
                                     "FROM peer_calls.call_summary");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][1], "0");
    EXPECT_EQ(calls[0][2], summary[F::callId]);
    EXPECT_EQ(calls[0][3], "1");
    EXPECT_EQ(calls[0][4], "5061");
    const auto channels = testdb::Query(
        "SELECT call_summary_id, is_source_side, total_packets, avg_jitter, avg_rfactor FROM "
        "peer_calls.channel_summary ORDER BY is_source_side DESC");
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0][0], calls[0][0]);
    EXPECT_EQ(channels[0][3], "1234.5");
    EXPECT_EQ(channels[0][4], "90");
    EXPECT_EQ(channels[1][2], "1499");
}

TEST_F(CallSummaryRowsTest, NothingWithTheDatabaseOff) {
    Configuration.SetDatabaseEnabled(false);
    CCallSummary summary;
    auto lock = m_database.Lock();
    EXPECT_FALSE(WriteCallSummaryToMySQL(summary, &m_database));
    EXPECT_FALSE(WriteCallSummaryToMySQL(summary, nullptr));
    EXPECT_EQ(testdb::Count("peer_calls.call_summary"), 0);
}
