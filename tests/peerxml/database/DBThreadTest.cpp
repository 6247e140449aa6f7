// The database thread against a real server: queued documents and calls, refused documents,
// the server away and back, and the stop.
#include "peerxml/DBThread.h"

#include "peerxml/CallSummaryElements.h"
#include "peerxml/DBQueueItem.h"
#include "peerxml/PeerFabric.h"
#include "peerxml/database/MySQLDatabase.h"
#include "platform/Thread.h"
#include "tests/kit/LogCapture.h"
#include "tests/peerxml/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

class DBThreadTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string why = testdb::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        testdb::ClearTables();
        SetDatabaseRetryDelay(100ms);
        m_database.SetAccount(testdb::Account());
    }
    void TearDown() override {
        if (m_thread.IsRunning())
            StopDatabaseThread(m_thread, 30s);
        SetDatabaseRetryDelay(5000ms);
    }

    void Queue(const std::string& body) {
        std::string document;
        BuildPeerXmlDocument("p1", body, document);
        ASSERT_TRUE(QueueDatabaseItem(std::make_unique<CDBQueueItem>(&m_database, document)));
    }

    // Waits (bounded) until the table holds `rows` rows.
    bool WaitForRows(const char* table, int64_t rows) {
        for (int i = 0; i < 300; ++i) {
            if (testdb::Count(table) == rows)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    CMySQLDatabase m_database;
    Thread m_thread;
};

} // namespace

TEST_F(DBThreadTest, StoresTheEndedCallsOfADocumentAndGoesOnAfterARefusedOne) {
    testkit::ScopedLogCapture log;
    {
        auto lock = m_database.Lock();
        ASSERT_TRUE(m_database.Connect("peer"));
    }
    ASSERT_TRUE(StartDatabaseThread(m_thread));
    Queue("<callsummary callid=\"one\" terminator=\"1\" duration=\"30\">"
          "<calldetail srcname=\"a\"/></callsummary>"
          "<callsummary callid=\"running\" terminator=\"-1\" duration=\"30\"/>"
          "<callsummary callid=\"zero\" terminator=\"1\" duration=\"0\"/>");
    ASSERT_TRUE(QueueDatabaseItem(
        std::make_unique<CDBQueueItem>(&m_database, "<peerxml><callsummary password=\"pw\">")));
    Queue("<callsummary callid=\"two\" terminator=\"0\" duration=\"1\"/>");
    ASSERT_TRUE(WaitForRows("call_summary", 2));
    const auto ids = testdb::Query("SELECT CallID FROM call_summary ORDER BY CallID");
    EXPECT_EQ(ids[0][0], "one");
    EXPECT_EQ(ids[1][0], "two");
    EXPECT_EQ(testdb::Count("call_details"), 1);
    EXPECT_EQ(log.Count("ParseDocument: The document is not well-formed."), 1);
    EXPECT_EQ(log.Occurrences("\"pw\""), 0);
    EXPECT_TRUE(StopDatabaseThread(m_thread, 30s));
}

// The server away when calls end: they wait in the queue and are stored once it answers.
TEST_F(DBThreadTest, KeepsCallsWhileTheServerIsAwayAndStoresThemWhenItIsBack) {
    testkit::ScopedLogCapture log;
    CDatabaseAccount away = testdb::Account();
    away.server += ".nowhere";
    m_database.SetAccount(away);
    ASSERT_TRUE(StartDatabaseThread(m_thread));
    const int64_t written = g_DatabaseCallsWritten.load();
    for (const char* id : {"a", "b", "c"}) {
        auto call = std::make_unique<CCallSummaryElement>();
        call->callid = id;
        ASSERT_TRUE(
            QueueDatabaseItem(std::make_unique<CDBQueueItem>(&m_database, std::move(call))));
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(testdb::Count("call_summary"), 0);
    {
        auto lock = m_database.Lock();
        m_database.SetAccount(testdb::Account());
    }
    ASSERT_TRUE(WaitForRows("call_summary", 3));
    // The count goes up just after the commit that shows the rows.
    for (int i = 0; i < 100 && g_DatabaseCallsWritten.load() - written < 3; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(g_DatabaseCallsWritten.load() - written, 3);
    EXPECT_GE(log.Count("DBThread: the database server cannot be reached"), 1);
    EXPECT_EQ(log.Count("DBThread: the database server is back"), 1);
}

// A connection the server closed is noticed at the next call and opened again.
TEST_F(DBThreadTest, ReconnectsAfterTheServerDroppedTheConnection) {
    testkit::ScopedLogCapture log;
    {
        auto lock = m_database.Lock();
        ASSERT_TRUE(m_database.Connect("peer"));
    }
    ASSERT_TRUE(StartDatabaseThread(m_thread));
    Queue("<callsummary callid=\"before\" terminator=\"1\" duration=\"1\"/>");
    ASSERT_TRUE(WaitForRows("call_summary", 1)) << log.Text();
    const auto ids = testdb::Query("SELECT ID FROM information_schema.PROCESSLIST WHERE "
                                   "USER = 'vantora' AND DB = 'peer' AND INFO IS NULL");
    for (const auto& row : ids) {
        // The list may name a connection of an earlier test that has closed since.
        try {
            testdb::Query("KILL CONNECTION " + row[0].value());
        } catch (const std::exception&) {
        }
    }
    Queue("<callsummary callid=\"after\" terminator=\"1\" duration=\"1\"/>");
    ASSERT_TRUE(WaitForRows("call_summary", 2)) << log.Text();
}

TEST_F(DBThreadTest, StopsPromptlyWithAnEmptyQueueAndCountsWhatItCouldNotStore) {
    CDatabaseAccount away = testdb::Account();
    away.server += ".nowhere";
    m_database.SetAccount(away);
    ASSERT_TRUE(StartDatabaseThread(m_thread));
    const int64_t lost = g_DatabaseCallsLost.load();
    ASSERT_TRUE(QueueDatabaseItem(
        std::make_unique<CDBQueueItem>(&m_database, std::make_unique<CCallSummaryElement>())));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(StopDatabaseThread(m_thread, 30s));
    EXPECT_EQ(g_DatabaseCallsLost.load() - lost, 1);
    EXPECT_FALSE(QueueDatabaseItem(
        std::make_unique<CDBQueueItem>(&m_database, std::make_unique<CCallSummaryElement>())));
}
