// The replay program with and without the parse of SIP datagrams ahead of the IP thread
// (--no-look-ahead): the listing and the log are the same, on SIP over UDP and over TCP, on a
// datagram sent in fragments, on one behind VLAN tags and on messages whose parse logs.
#include "tests/capture/LinkFrames.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testkit::Bytes;
namespace fs = std::filesystem;

struct Party {
    std::initializer_list<uint8_t> address;
    std::string uri;
};
const Party kAlice{{192, 0, 2, 10}, "sip:alice@192.0.2.10"};
const Party kBob{{192, 0, 2, 20}, "sip:bob@192.0.2.20"};

std::string Message(const std::string& startLine, const std::string& method, int cseq,
                    const std::string& callId, const std::string& from = "<" + kAlice.uri + ">") {
    const std::string sdp = method == "INVITE" && startLine.starts_with("INVITE")
                                ? "v=0\r\no=- 1 1 IN IP4 192.0.2.10\r\ns=-\r\nc=IN IP4 "
                                  "192.0.2.10\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\n"
                                : "";
    std::string text = startLine + "\r\n";
    text += "Via: SIP/2.0/UDP 192.0.2.10:5060;branch=z9hG4bK" + std::to_string(cseq) + method +
            callId + "\r\n";
    text += "From: " + from + ";tag=a1\r\n";
    text += "To: <" + kBob.uri + ">\r\n";
    text += "Call-ID: " + callId + "\r\n";
    text += "CSeq: " + std::to_string(cseq) + " " + method + "\r\n";
    if (!sdp.empty())
        text += "Content-Type: application/sdp\r\n";
    text += "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
    return text;
}
std::string Request(const std::string& method, int cseq, const std::string& callId,
                    const std::string& from = "<" + kAlice.uri + ">") {
    return Message(method + " " + kBob.uri + " SIP/2.0", method, cseq, callId, from);
}
std::string Response(const std::string& status, const std::string& method, int cseq,
                     const std::string& callId) {
    return Message("SIP/2.0 " + status, method, cseq, callId);
}

Bytes Udp(const Party& from, const Party& to, const std::string& text, uint16_t flags = 0) {
    return testkit::EthernetFrame(testkit::Ipv4Datagram(
        17, from.address, to.address, testkit::UdpDatagram(5060, 5060, testkit::ToBytes(text)), -1,
        0, flags));
}

// The datagram of `text` in two IPv4 fragments; the first carries the UDP header and a multiple
// of 8 bytes.
std::vector<Bytes> Fragments(const Party& from, const Party& to, const std::string& text) {
    const Bytes whole = testkit::UdpDatagram(5060, 5060, testkit::ToBytes(text));
    const size_t cut = 64;
    const Bytes first(whole.begin(), whole.begin() + cut);
    const Bytes second(whole.begin() + cut, whole.end());
    return {testkit::EthernetFrame(
                testkit::Ipv4Datagram(17, from.address, to.address, first, -1, 0, 0x2000)),
            testkit::EthernetFrame(
                testkit::Ipv4Datagram(17, from.address, to.address, second, -1, 0, cut / 8))};
}

Bytes Tcp(const Party& from, const Party& to, uint32_t sequence, uint8_t flags,
          const std::string& text = std::string()) {
    return testkit::EthernetFrame(testkit::Ipv4Datagram(
        6, from.address, to.address,
        testkit::TcpSegment(5060, 5060, sequence, flags, testkit::ToBytes(text))));
}

// One capture with every case: a call over UDP, one whose From line the parser logs about, one
// sent in fragments, one behind VLAN tags, and a registration over TCP.
std::vector<testkit::TimedFrame> MixedCapture() {
    constexpr uint8_t kSyn = 0x02, kAck = 0x10, kPush = 0x18;
    std::vector<Bytes> frames = {
        Udp(kAlice, kBob, Request("INVITE", 1, "udp-1@192.0.2.10")),
        Udp(kBob, kAlice, Response("180 Ringing", "INVITE", 1, "udp-1@192.0.2.10")),
        Udp(kBob, kAlice, Response("200 OK", "INVITE", 1, "udp-1@192.0.2.10")),
        Udp(kAlice, kBob, Request("ACK", 1, "udp-1@192.0.2.10")),
        Udp(kAlice, kBob, Request("INVITE", 1, "broken-1@192.0.2.10", "<" + kAlice.uri)),
        testkit::DoubleTaggedFrame(Udp(kAlice, kBob, Request("INVITE", 1, "vlan-1@192.0.2.10"))),
        Tcp(kAlice, kBob, 100, kSyn),
        Tcp(kBob, kAlice, 500, kSyn | kAck),
        Tcp(kAlice, kBob, 101, kPush, Request("REGISTER", 1, "tcp-1@192.0.2.10")),
        Tcp(kBob, kAlice, 501, kPush, Response("200 OK", "REGISTER", 1, "tcp-1@192.0.2.10")),
    };
    for (Bytes& fragment : Fragments(kAlice, kBob, Request("INVITE", 1, "frag-1@192.0.2.10")))
        frames.push_back(std::move(fragment));
    frames.push_back(Udp(kAlice, kBob, Request("BYE", 2, "udp-1@192.0.2.10")));
    frames.push_back(Udp(kBob, kAlice, Response("200 OK", "BYE", 2, "udp-1@192.0.2.10")));
    std::vector<testkit::TimedFrame> timed;
    int64_t time = 1700000000000000;
    for (Bytes& frame : frames) {
        timed.push_back({std::move(frame), time});
        time += 100000;
    }
    return timed;
}

// The lines that measure the run (time, memory, queue depth, rates) masked.
std::string MaskListing(const std::string& text) {
    static const std::regex kMeasured(
        "(Seconds|Frames per second|Peak memory|Queue peak)([^:]*): .*");
    std::string masked;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        masked += std::regex_replace(line, kMeasured, "$1$2: X") + "\n";
    return masked;
}

// The log's lines without their time stamps and rates, sorted: the loader's lines may fall
// anywhere among the IP thread's.
std::vector<std::string> LogLines(const std::string& text) {
    static const std::regex kStamp("^[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9:]{12}");
    static const std::regex kRate("t = [0-9]+ = [0-9.]+ pps");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::regex_replace(std::regex_replace(line, kStamp, ""), kRate, "t"));
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct ReplayRun {
    std::string listing;
    std::vector<std::string> log;
};

class LookAheadReplayTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    ReplayRun Replay(const fs::path& capture, bool lookAhead) {
        const std::string name = lookAhead ? "ahead" : "plain";
        const fs::path output = dir / (name + ".txt");
        const fs::path log = dir / (name + ".log");
        std::vector<std::string> arguments = {"--log", log.string(), capture.string()};
        if (!lookAhead)
            arguments.insert(arguments.begin(), "--no-look-ahead");
        testkit::ChildProcess replay;
        if (!replay.Start(VANTORA_REPLAY_PROGRAM, arguments, dir.Path(), output, {"TZ=UTC"}))
            return {"(not started)", {}};
        const std::optional<int> status = replay.Wait(120s);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return {"(failed) " + testkit::ReadFile(output), {}};
        return {MaskListing(testkit::ReadFile(output)), LogLines(testkit::ReadFile(log))};
    }

    void ExpectSameRuns(const fs::path& capture) {
        const ReplayRun ahead = Replay(capture, true);
        const ReplayRun plain = Replay(capture, false);
        EXPECT_EQ(ahead.listing, plain.listing);
        EXPECT_EQ(ahead.log, plain.log);
        EXPECT_FALSE(ahead.log.empty());
    }
};

TEST_F(LookAheadReplayTest, AMixedCaptureGivesTheSameListingAndLog) {
    const fs::path capture = dir / "mixed.pcap";
    ASSERT_TRUE(testkit::WriteLinkTypeFile(capture, DLT_EN10MB, MixedCapture()));
    const ReplayRun ahead = Replay(capture, true);
    const ReplayRun plain = Replay(capture, false);
    EXPECT_EQ(ahead.listing, plain.listing);
    EXPECT_EQ(ahead.log, plain.log);
    // The calls the analyzer follows: the fragments reach no analyzer.
    for (const char* callId : {"udp-1@192.0.2.10", "broken-1@192.0.2.10", "vlan-1@192.0.2.10"})
        EXPECT_NE(ahead.listing.find(std::string("\t") + callId + "\t"), std::string::npos)
            << callId << "\n"
            << ahead.listing;
    EXPECT_EQ(ahead.listing.find("frag-1@192.0.2.10"), std::string::npos);
    // The parser's line about the broken From line is written once either way.
    EXPECT_EQ(std::count_if(ahead.log.begin(), ahead.log.end(),
                            [](const std::string& line) {
                                return line.find("Parser: Error parsing FROM line") !=
                                       std::string::npos;
                            }),
              1);
}

TEST_F(LookAheadReplayTest, SharedCapturesOverUdpAndTcpGiveTheSameListingAndLog) {
    for (const char* name :
         {"heplify__sip_ipv4_tcp.pcap", "heplify__sip_ipv4_tcp_retrans.pcap", "wiki__aaa.pcap"}) {
        SCOPED_TRACE(name);
        ExpectSameRuns(testkit::SharedTestData(name));
    }
}

// A NUL byte in a header line: the look-ahead reads the message as far as the IP thread does,
// so that both count and log it alike.
TEST_F(LookAheadReplayTest, AMessageWithANulByteInAHeaderLineGivesTheSameListingAndLog) {
    ExpectSameRuns(testkit::TestData("hostile/nul-display-name.pcap"));
}

} // namespace
