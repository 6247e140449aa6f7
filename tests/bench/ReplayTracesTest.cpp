// The replay program with call traces asked for in its reports settings: each ended call leaves
// its trace file of the kind asked for in "Trace Files", framed by its start and end lines, one
// block per packet row the packet filters let through; party names from the wire never lead a
// file out of that folder.
#include "tests/capture/LinkFrames.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kStars(79, '*');

// The run's times in the packet detail blocks, masked: the golden file holds no clock.
std::string MaskTimes(const std::string& text) {
    static const std::regex kTimes("(Packet Number           : |Timestamp               : )"
                                   "[^\r\n]*");
    return std::regex_replace(text, kTimes, "$1<masked>");
}

class ReplayTracesTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    fs::path folder = dir / "run";

    void SetUp() override { fs::create_directories(folder); }

    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
    }
    // Runs the replay with its reports (tab-separated) in the run folder; true on a whole run.
    ::testing::AssertionResult Replay(const fs::path& capture,
                                      const std::vector<std::string>& env = {}) {
        testkit::ChildProcess replay;
        const fs::path output = folder / "listing.txt";
        std::vector<std::string> environment = {"TZ=UTC"};
        environment.insert(environment.end(), env.begin(), env.end());
        if (!replay.Start(VANTORA_REPLAY_PROGRAM, {"--reports", folder.string(), capture.string()},
                          folder, output, environment))
            return ::testing::AssertionFailure() << "replay did not start";
        const std::optional<int> status = replay.Wait(120s);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return ::testing::AssertionFailure() << testkit::ReadFile(output);
        return ::testing::AssertionSuccess();
    }
    // The trace files of one extension in the trace folder, by name.
    std::vector<fs::path> Traces(const std::string& extension) const {
        std::vector<fs::path> found;
        for (const fs::path& file : testkit::FilesIn(folder / "Trace Files"))
            if (file.extension() == extension)
                found.push_back(file);
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(ReplayTracesTest, SipOnlyCallTraceOfAReplayedCallMatchesItsGoldenFile) {
    // SIP rows only, without hex dumps: the call's RTP rows stay out.
    WriteFile("Vantora.cfg", "[Configuration]\nPacket Filters=1024\n");
    WriteFile("Reports.cfg", "[Reports]\nCall Trace=TRUE\nCall Trace Hex Dump=FALSE\n");
    ASSERT_TRUE(Replay(testkit::SharedTestData("wiki__sip-rtp-g729a.pcap")));

    const std::vector<fs::path> traces = Traces(".trc");
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_TRUE(Traces(".err").empty());
    EXPECT_TRUE(Traces(".wch").empty());
    // The caller's name, the first packet's local time (month, day, year, hour, minute, second,
    // millisecond) and the counter suffix.
    EXPECT_TRUE(std::regex_match(traces[0].filename().string(),
                                 std::regex("sipp12022016104121070 [0-9]{4,5}\\.trc")))
        << traces[0];

    const std::string trace = testkit::ReadFile(traces[0]);
    const std::string head = kStars + "\r\n     \r\n" +
                             "            Vantora Version 3.12.1 - Start SIP Call Trace\r\n" +
                             "     \r\n" + kStars + "\r\n";
    const std::string tail = "            Vantora Version 3.12.1 - End SIP Call Trace\r\n" +
                             std::string("     \r\n") + kStars + "\r\n";
    EXPECT_EQ(trace.substr(0, head.size()), head);
    ASSERT_GE(trace.size(), tail.size());
    EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail);
    // The six SIP messages tshark counts, each once; no RTP row.
    EXPECT_EQ(testkit::CountOf(trace, "** eom **\r\n"), 6);
    EXPECT_EQ(testkit::CountOf(trace, "SIP/2.0 200 OK"), 2);
    EXPECT_EQ(trace.find("Payload Type"), std::string::npos);
    EXPECT_EQ(MaskTimes(trace),
              testkit::ReadFile(testkit::TestData("reports/sip-rtp-g729a-sip-only.trc")));
}

// The rows' bytes live in a spool file in $TMPDIR; a trace reads them back the same as from
// memory, where they stay when no spool can be made, and the spool leaves nothing behind.
TEST_F(ReplayTracesTest, TracesReadTheRowsTheSameFromTheSpoolAsFromMemory) {
    // Every row, RTP and RTCP among them, with its hex dump.
    WriteFile("Reports.cfg", "[Reports]\nCall Trace=TRUE\nCall Trace Hex Dump=TRUE\n");
    const fs::path spool = dir / "spool";
    fs::create_directories(spool);
    std::vector<std::string> traces;
    for (const fs::path& tmp : {spool, dir / "no such folder"}) {
        SCOPED_TRACE(tmp.string());
        fs::remove_all(folder / "Trace Files");
        ASSERT_TRUE(Replay(testkit::SharedTestData("wiki__sip-rtp-g729a.pcap"),
                           {"TMPDIR=" + tmp.string()}));
        const std::vector<fs::path> files = Traces(".trc");
        ASSERT_EQ(files.size(), 1u);
        traces.push_back(MaskTimes(testkit::ReadFile(files[0])));
    }
    EXPECT_TRUE(fs::is_empty(spool));
    // A hex dump for each of the six SIP rows and the hundred RTP rows the call keeps.
    EXPECT_EQ(testkit::CountOf(traces[0], "** eom **\r\n"), 6);
    EXPECT_EQ(testkit::CountOf(traces[0], "Payload Type"), 100);
    EXPECT_EQ(testkit::CountOf(traces[0], "     \r\nLength = "), 106);
    EXPECT_EQ(traces[0], traces[1]);
}

TEST_F(ReplayTracesTest, FailedCallsOfARealCaptureLeaveErrorTracesWithHexDumps) {
    WriteFile("Reports.cfg", "[Reports]\nError Trace=TRUE\n");
    ASSERT_TRUE(Replay(testkit::SharedTestData("wiki__aaa.pcap")));
    // A registration that ended in an error has its error trace too (it has no report row).
    int failedRegistrations = 0;
    for (const std::string& line : testkit::ReadLines(folder / "listing.txt"))
        failedRegistrations +=
            line.starts_with("registration\tSIP\t") && line.find("\tError\t") != std::string::npos
                ? 1
                : 0;

    // One error trace per Error Summary row, naming the same calls.
    std::multiset<std::string> failed;
    const std::vector<std::string> rows =
        testkit::ReadLines(folder / "Reports" / "ErrorSummary.txt");
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> cells;
        std::string cell;
        for (char c : rows[i] + "\t") {
            if (c == '\t') {
                cells.push_back(cell);
                cell.clear();
            } else if (c != '\r') {
                cell.push_back(c);
            }
        }
        ASSERT_GT(cells.size(), 12u);
        failed.insert(cells[12]);
    }
    ASSERT_FALSE(failed.empty());
    const std::vector<fs::path> traces = Traces(".err");
    EXPECT_EQ(traces.size(), failed.size() + failedRegistrations);
    EXPECT_TRUE(Traces(".trc").empty()) << "no call trace was asked for";

    std::multiset<std::string> traced;
    const std::regex kCallId("Call ID                 : ([^\r\n]*)");
    for (const fs::path& file : traces) {
        SCOPED_TRACE(file.filename().string());
        const std::string trace = testkit::ReadFile(file);
        EXPECT_EQ(testkit::CountOf(trace, "- Start SIP Error Trace\r\n"), 1);
        EXPECT_EQ(testkit::CountOf(trace, "- End SIP Error Trace\r\n"), 1);
        // The hex dumps are on by default: every block carries one after its text.
        const int blocks = testkit::CountOf(trace, "** eom **\r\n");
        EXPECT_GT(blocks, 0);
        EXPECT_GE(testkit::CountOf(trace, "     \r\nLength = "), blocks);
        std::smatch id;
        ASSERT_TRUE(std::regex_search(trace, id, kCallId));
        traced.insert(id[1]);
    }
    for (const std::string& id : failed)
        EXPECT_EQ(traced.count(id), 1u) << id;
}

TEST_F(ReplayTracesTest, EndedH323CallHasItsTraceFramedAsH323WithDecodedMessages) {
    WriteFile("Reports.cfg", "[Reports]\nCall Trace=TRUE\n");
    ASSERT_TRUE(Replay(testkit::SharedTestData("ndpi__h323.pcap")));
    // One of the capture's calls ends (Release Complete); the others are still going when the
    // file ends and leave no trace.
    const std::vector<fs::path> traces = Traces(".trc");
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].filename().string().rfind("17.2.0.122", 0), 0u) << traces[0];
    const std::string trace = testkit::ReadFile(traces[0]);
    EXPECT_EQ(
        testkit::CountOf(trace, "            Vantora Version 3.12.1 - Start H.323 Call Trace\r\n"),
        1);
    EXPECT_EQ(
        testkit::CountOf(trace, "            Vantora Version 3.12.1 - End H.323 Call Trace\r\n"),
        1);
    // Its H.225.0 row: the packet detail block, the decoded Release Complete, then the hex dump
    // of the message, between the row separators.
    const std::string block = "Source IP Address       : 17.2.0.122\r\nSource Port             : "
                              "1720\r\nSource E.164 Alias      : \r\n";
    EXPECT_EQ(testkit::CountOf(trace, block), 1) << trace;
    EXPECT_EQ(testkit::CountOf(trace, "h323-message-body releaseComplete : {"), 1) << trace;
    EXPECT_EQ(testkit::CountOf(trace, "}\r\n     \r\nLength = 42\r\n08 02 80 01 5A 7E"), 1)
        << trace;
}

// A SIP call from the given party (none: the caller's URI names its host only) with the given
// Call-ID: INVITE, 200, ACK, BYE, 200.
std::vector<testkit::TimedFrame> SipCall(const std::string& fromUser, const std::string& callId,
                                         int64_t start) {
    const std::string party = fromUser.empty() ? "10.1.1.1" : fromUser + "@10.1.1.1";
    const std::string from = "<sip:" + party + ">;tag=a1";
    const std::string common = "Via: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bK" +
                               std::to_string(start) + "\r\nFrom: " + from +
                               "\r\nTo: <sip:bob@10.1.1.2>;tag=b2\r\nCall-ID: " + callId + "\r\n";
    auto request = [&](const std::string& method, int cseq) {
        return method + " sip:bob@10.1.1.2 SIP/2.0\r\n" + common + "CSeq: " + std::to_string(cseq) +
               " " + method + "\r\nMax-Forwards: 70\r\nContact: <sip:" + party +
               ">\r\nContent-Length: 0\r\n\r\n";
    };
    auto response = [&](const std::string& method, int cseq) {
        return "SIP/2.0 200 OK\r\n" + common + "CSeq: " + std::to_string(cseq) + " " + method +
               "\r\nContact: <sip:bob@10.1.1.2>\r\nContent-Length: 0\r\n\r\n";
    };
    const std::pair<std::string, bool> messages[] = {{request("INVITE", 1), true},
                                                     {response("INVITE", 1), false},
                                                     {request("ACK", 1), true},
                                                     {request("BYE", 2), true},
                                                     {response("BYE", 2), false}};
    std::vector<testkit::TimedFrame> frames;
    int64_t at = start;
    for (const auto& [text, fromCaller] : messages) {
        const testkit::Bytes udp = testkit::UdpDatagram(5060, 5060, testkit::ToBytes(text));
        const testkit::Bytes ip =
            fromCaller ? testkit::Ipv4Datagram(17, {10, 1, 1, 1}, {10, 1, 1, 2}, udp)
                       : testkit::Ipv4Datagram(17, {10, 1, 1, 2}, {10, 1, 1, 1}, udp);
        frames.push_back({testkit::EthernetFrame(ip), at});
        at += 100000;
    }
    return frames;
}

TEST_F(ReplayTracesTest, PartyNamesFromTheWireStayInTheTraceFolder) {
    std::vector<testkit::TimedFrame> frames;
    const std::pair<const char*, const char*> parties[] = {{"../../escape", "call-1@10.1.1.1"},
                                                           {"", "../../../outside"},
                                                           {"a/b\\c:d", "call-3@10.1.1.1"}};
    int64_t start = 1'600'000'000'000'000;
    for (const auto& [user, callId] : parties) {
        for (testkit::TimedFrame& frame : SipCall(user, callId, start))
            frames.push_back(std::move(frame));
        start += 10'000'000;
    }
    const fs::path capture = dir / "parties.pcap";
    ASSERT_TRUE(testkit::WriteLinkTypeFile(capture, 1, frames));
    WriteFile("Reports.cfg", "[Reports]\nCall Trace=TRUE\n");
    ASSERT_TRUE(Replay(capture));

    // Each call has its trace, right in the trace folder, and no trace lies anywhere else.
    const std::vector<fs::path> traces = Traces(".trc");
    EXPECT_EQ(traces.size(), std::size(parties));
    for (const fs::path& file : traces) {
        EXPECT_EQ(file.parent_path(), folder / "Trace Files");
        EXPECT_EQ(file.filename().string().find_first_of("\\:"), std::string::npos) << file;
        EXPECT_NE(file.filename().string().substr(0, 2), "..") << file;
    }
    int everywhere = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        everywhere += entry.path().extension() == ".trc" ? 1 : 0;
    EXPECT_EQ(everywhere, static_cast<int>(traces.size()));
}

} // namespace
