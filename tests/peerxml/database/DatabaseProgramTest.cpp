// The program with its database on: calls that sipp places on the loopback adapter while
// `vantora -q` captures them end up as rows of the private test server, and so do calls with
// hostile texts that the test sends there itself; a replayed capture stores nothing.
#include "core/Configuration.h"
#include "peerxml/DBQueueItem.h"
#include "peerxml/DBThread.h"
#include "peerxml/DatabaseRollupSink.h"
#include "peerxml/database/MySQLDatabase.h"
#include "platform/TextEscaping.h"
#include "shell/GlobalObjects.h"
#include "tests/kit/CaptureReader.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/SippCalls.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/TextParts.h"
#include "tests/peerxml/database/TestDatabase.h"
#include "tests/shell/HeadlessRunTest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

class DatabaseProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = testdb::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        testdb::ClearTables();
    }
    std::string Log() const { return testkit::ReadFile(dir / "Vantora.log"); }
    testkit::TempDir dir;
};

} // namespace

TEST_F(DatabaseProgramTest, QuietRunStoresOneCallSummaryPerSippCall) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const CDatabaseAccount account = testdb::Account();
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    {
        std::ofstream file(dir / "Vantora.cfg");
        file << "[Configuration]\nAutoStart=TRUE\nNetwork Adapter=lo\n"
             << "Packet Filter=" << sipPorts.CaptureFilter() << "\n"
             << "LogLevel=3\nMaximum Calls=100\nDatabase Enabled=TRUE\n"
             << "Database Server=" << account.server << "\nDatabase User=" << account.user
             << "\nDatabase Password=" << account.password << "\n";
    }
    // The probe stands behind address translation: its callers are known outside by another
    // address, which the rows carry; the callee's side stays as the wire has it.
    std::ofstream(dir / "Translations.xml")
        << "<translations>\r\n  <map from=\"127.0.0.1\" to=\"198.51.100.7\" type=\"2\" />\r\n"
        << "</translations>\r\n";
    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {"-q"}, dir.Path(), dir / "program.out"));
    std::string said;
    ASSERT_TRUE(
        testkit::WaitForText(dir / "program.out", "vantora: started as instance", 20s, &said))
        << said << Log();

    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    EXPECT_TRUE(sipp.Run(3, &sippOutput)) << sippOutput;
    std::this_thread::sleep_for(1s);
    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

    const std::string log = Log();
    EXPECT_NE(log.find("DBThread: Starting."), std::string::npos) << log;
    EXPECT_NE(log.find("DBThread: 3 calls stored, 0 calls not stored"), std::string::npos) << log;
    EXPECT_EQ(log.find(account.password), std::string::npos) << "the password was logged";
    const auto calls = testdb::Query(
        "SELECT CallSummaryIndex, Protocol, SrcPort, DstPort, Duration, EndTimestamp, "
        "CallType, SrcAddress, DstAddress FROM call_summary ORDER BY CallSummaryIndex");
    ASSERT_EQ(calls.size(), 3u) << log;
    for (const auto& call : calls) {
        EXPECT_EQ(call[1], "1");
        EXPECT_EQ(call[2], std::to_string(sipPorts.CallerSip()));
        EXPECT_TRUE(call[5].has_value());
        // Both audio streams carried packets.
        EXPECT_EQ(call[6], "3");
        EXPECT_EQ(call[7], "198.51.100.7");
        EXPECT_EQ(call[8], "127.0.0.1");
    }
    EXPECT_EQ(testdb::Count("call_details"), 3);
    EXPECT_EQ(testdb::Count("media_summary"), 6);
    EXPECT_EQ(testdb::Count("media_details"), 6);
    EXPECT_EQ(testdb::Query("SELECT COUNT(DISTINCT CallID) FROM call_summary")[0][0], "3");
    const auto orphans = testdb::Query(
        "SELECT COUNT(*) FROM media_summary m LEFT JOIN call_summary c "
        "ON m.CallSummaryIndex = c.CallSummaryIndex WHERE c.CallSummaryIndex IS NULL");
    EXPECT_EQ(orphans[0][0], "0");
    // The password went into the options file protected, never in clear.
    EXPECT_EQ(testkit::ReadFile(dir / "Vantora.cfg").find(account.password), std::string::npos);
}

// A call still up when the program stops is stored too, once, as the stop finds it: connected,
// with its time so far; the Call Summary lists it as "Connected" with no end.
TEST_F(DatabaseProgramTest, ACallStillUpAtTheStopIsStoredOnce) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const CDatabaseAccount account = testdb::Account();
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    {
        std::ofstream file(dir / "Vantora.cfg");
        file << "[Configuration]\nAutoStart=TRUE\nNetwork Adapter=lo\n"
             << "Packet Filter=" << sipPorts.CaptureFilter() << "\n"
             << "LogLevel=3\nMaximum Calls=100\nDatabase Enabled=TRUE\n"
             << "Database Server=" << account.server << "\nDatabase User=" << account.user
             << "\nDatabase Password=" << account.password << "\n";
        std::ofstream(dir / "Reports.cfg")
            << "[Reports]\nCall Summary=TRUE\n[Formats]\nCall Summary=2\n";
    }
    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {"-q"}, dir.Path(), dir / "program.out"));
    std::string said;
    ASSERT_TRUE(
        testkit::WaitForText(dir / "program.out", "vantora: started as instance", 20s, &said))
        << said << Log();

    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    ASSERT_TRUE(sipp.StartCallLeftUp(testkit::TestData("sipp/uac-call-left-up.xml"), &sippOutput))
        << sippOutput;
    // The answer and its ACK reach the analyzer within moments; the call then stays up.
    std::this_thread::sleep_for(2s);
    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

    const std::string log = Log();
    EXPECT_NE(log.find("DBThread: 1 calls stored, 0 calls not stored"), std::string::npos) << log;
    const auto calls = testdb::Query("SELECT Protocol, SrcPort, Duration, ResultText, CallID "
                                     "FROM call_summary");
    ASSERT_EQ(calls.size(), 1u) << log;
    EXPECT_EQ(calls[0][0], "1");
    EXPECT_EQ(calls[0][1], std::to_string(sipPorts.CallerSip()));
    EXPECT_EQ(calls[0][3], "Connected");
    ASSERT_TRUE(calls[0][2].has_value());
    EXPECT_GE(std::stoi(*calls[0][2]), 1);
    ASSERT_TRUE(calls[0][4].has_value());

    // Tab-separated: the head line and the call's one row.
    const std::vector<std::string> lines =
        testkit::Lines(testkit::ReadFile(dir / "Reports" / "CallSummary.txt"));
    ASSERT_EQ(lines.size(), 2u) << testkit::ReadFile(dir / "Reports" / "CallSummary.txt");
    const std::vector<std::string> row = testkit::Split(lines[1], "\t");
    ASSERT_GT(row.size(), 12u);
    EXPECT_EQ(row[3], "Connected");
    EXPECT_EQ(row[2], "");
    EXPECT_EQ(row[12], *calls[0][4]);
    EXPECT_NE(row[0], "00:00:00");
}

// Calls whose texts are hostile (tests/data/hostile/), sent over the loopback adapter while
// `vantora -q` captures it: each call is one row, under the whole of its Call-ID, and every text
// is stored as UTF-8 cut to its column without splitting a character.
TEST_F(DatabaseProgramTest, HostileTextsAreStoredWholeAndAsUtf8) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    const CDatabaseAccount account = testdb::Account();
    const testkit::SippPorts ports;
    ASSERT_TRUE(ports.Reserved());
    {
        std::ofstream file(dir / "Vantora.cfg");
        file << "[Configuration]\nAutoStart=TRUE\nNetwork Adapter=lo\n"
             << "Packet Filter=" << ports.CaptureFilter() << "\n"
             << "LogLevel=3\nMaximum Calls=100\nDatabase Enabled=TRUE\n"
             << "Database Server=" << account.server << "\nDatabase User=" << account.user
             << "\nDatabase Password=" << account.password << "\n";
    }
    testkit::ChildProcess program;
    ASSERT_TRUE(program.Start(VANTORA_PROGRAM, {"-q"}, dir.Path(), dir / "program.out"));
    std::string said;
    ASSERT_TRUE(
        testkit::WaitForText(dir / "program.out", "vantora: started as instance", 20s, &said))
        << said << Log();

    // Each capture's messages in their order, the server's side (10.7.0.1) from the callee's
    // SIP port and the caller's from the caller's.
    const char* const captures[] = {"callid-words.pcap", "hostile-text.pcap",
                                    "nul-display-name.pcap"};
    const int callee = socket(AF_INET, SOCK_DGRAM, 0);
    const int caller = socket(AF_INET, SOCK_DGRAM, 0);
    auto bound = [](int fd, int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    };
    ASSERT_TRUE(bound(callee, ports.Sip()));
    ASSERT_TRUE(bound(caller, ports.CallerSip()));
    for (const char* capture : captures) {
        for (const testkit::UdpDatagram& datagram :
             testkit::ReadUdpDatagrams(testkit::TestData(std::string("hostile/") + capture))) {
            const bool fromServer = datagram.source == testkit::Ipv4(10, 7, 0, 1);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port =
                htons(static_cast<uint16_t>(fromServer ? ports.CallerSip() : ports.Sip()));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(sendto(fromServer ? callee : caller, datagram.payload.data(),
                             datagram.payload.size(), 0, reinterpret_cast<sockaddr*>(&to),
                             sizeof to),
                      static_cast<ssize_t>(datagram.payload.size()));
        }
    }
    close(callee);
    close(caller);
    std::this_thread::sleep_for(1s);
    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(60s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

    const std::string log = Log();
    EXPECT_NE(log.find("DBThread: 4 calls stored, 0 calls not stored"), std::string::npos) << log;
    const auto calls = testdb::Query("SELECT c.CallID, d.SrcName FROM call_summary c JOIN "
                                     "call_details d ON d.CallSummaryIndex = c.CallSummaryIndex "
                                     "ORDER BY c.CallID");
    ASSERT_EQ(calls.size(), 4u) << log;
    std::map<std::string, std::string> names;
    for (const auto& call : calls) {
        ASSERT_TRUE(call[0].has_value() && call[1].has_value());
        EXPECT_TRUE(IsUtf8Text(*call[1])) << *call[1];
        EXPECT_LE(Utf8CharacterCount(*call[1]), 32u) << *call[1];
        names[*call[0]] = *call[1];
    }
    EXPECT_EQ(names.count("w(1)<a>\"q\"'x'@10.7.0.12"), 1u);
    EXPECT_EQ(names.count("w(1)<a>\"q\"'y'@10.7.0.12"), 1u);
    EXPECT_EQ(names.count("nul-1@10.7.0.11"), 1u);
    // The display name with a colour sequence, a byte of no UTF-8 character and forty accented
    // letters: not UTF-8 as a whole, so read as Latin-1, and cut to the column's 32 characters.
    ASSERT_EQ(names.count("text-1@10.7.0.14"), 1u);
    EXPECT_TRUE(
        names["text-1@10.7.0.14"].starts_with("\"\x1b[31mred\x1b[0m \xc3\xbf \xc3\x83\xc2\xa9"))
        << names["text-1@10.7.0.14"];
}

class DatabaseReplayTest : public HeadlessRunTest {};

// A replayed capture is history already stored (or someone else's): its calls are not stored.
TEST_F(DatabaseReplayTest, AReplayStoresNothing) {
    const std::string why = testdb::Unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    testdb::ClearTables();
    BuildGlobalObjects();
    ResetForReplay();
    Configuration.SetDatabaseEnabled(true);
    {
        auto lock = g_Database.Lock();
        g_Database.SetAccount(testdb::Account());
        ASSERT_TRUE(g_Database.Connect("peer"));
    }
    doc.OnNewDocument();
    ASSERT_TRUE(doc.IsDatabaseThreadRunning());
    const int64_t written = g_DatabaseCallsWritten.load();
    doc.ImportCaptureFile(testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap").string(),
                          nullptr);
    doc.StopAnalyzer(true);
    doc.CanCloseFrame(true);
    EXPECT_FALSE(doc.IsDatabaseThreadRunning());
    EXPECT_EQ(testdb::Count("call_summary"), 0);
    EXPECT_EQ(g_DatabaseCallsWritten.load(), written);
    Configuration.SetDatabaseEnabled(false);
    g_Database.Close();
}
