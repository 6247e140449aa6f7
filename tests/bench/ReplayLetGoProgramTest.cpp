// The replay program on the project's fixtures of traffic it lets go (tests/data/accuracy/replay
// and h323, written by make_fixtures.py there): dialogs the call limit refused stay refused, with
// no late call made of their later messages, frames inside a tunnel the analyzer does not
// follow are counted and named at the end of the run, and a flood of half-open TCP connections
// is dropped by count and by age, counted, with a call after it still followed. The figures are
// tshark's (`tshark -r F -q -z sip,stat`, `tshark -r F -q -z io,phs`).
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct LetGoCase {
    const char* name;
    const char* file; // under tests/data/accuracy
    std::vector<std::string> arguments;
    std::vector<std::string> calls; // the "call" lines, in listing order
    const char* refusedCalls;       // the figure line of the calls the limit refused
    std::vector<std::string> said;  // lines the run writes about what it did not follow
    // An options file for the run (it then writes its reports beside it), and figure lines it
    // must print.
    const char* options = nullptr;
    std::vector<std::string> figures = {};
};

void PrintTo(const LetGoCase& c, std::ostream* out) {
    *out << c.name;
}

const LetGoCase kCases[] = {
    // call-a (INVITE 1700000000.000000, BYE 200 OK 1700000002.020000) and call-b (INVITE
    // 1700000000.500000 while call-a is up, answered after call-a ended): with one call at a
    // time, call-b is refused once and stays refused, its later 180, 200, ACK and BYE included.
    {"overlapping_calls_one_at_a_time",
     "replay/overlapping-calls.pcap",
     {"--max-calls", "1"},
     {"call\tSIP\tcall-a\tCompleted\t2023-11-14 22:13:20.000000\t2023-11-14 "
      "22:13:22.020000\texample.com\t10.4.0.1"},
     "Calls refused by the limit: 1\n",
     {}},
    // The same capture without a limit: both calls.
    {"overlapping_calls",
     "replay/overlapping-calls.pcap",
     {},
     {"call\tSIP\tcall-a\tCompleted\t2023-11-14 22:13:20.000000\t2023-11-14 "
      "22:13:22.020000\texample.com\t10.4.0.1",
      "call\tSIP\tcall-b\tCompleted\t2023-11-14 22:13:20.500000\t2023-11-14 "
      "22:13:25.020000\texample.com\t10.4.0.1"},
     "Calls refused by the limit: 0\n",
     {}},
    // The ABILIS call of ndpi__h323.pcap (Setup 1140001613.020000, Release Complete
    // 1140001613.280000) and the call of wiki__rtp_example, whose Setup (1140001613.200000)
    // comes while the first is up and whose Call Proceeding, Alerting and Connect come after it
    // ended: refused once, and no call that starts at its Call Proceeding.
    {"h323_overlapping_calls_one_at_a_time",
     "h323/overlapping-calls.pcap",
     {"--max-calls", "1"},
     {"call\tH.323\t-\tReleased\t2006-02-15 11:06:53.020000\t2006-02-15 "
      "11:06:53.280000\t192.168.0.208\t-"},
     "Calls refused by the limit: 1\n",
     {}},
    {"h323_overlapping_calls",
     "h323/overlapping-calls.pcap",
     {},
     {"call\tH.323\t-\tReleased\t2006-02-15 11:06:53.020000\t2006-02-15 "
      "11:06:53.280000\t192.168.0.208\t-",
      "call\tH.323\tF8FDF93ECD9ED6119AB2000476222017\tConnected\t2006-02-15 "
      "11:06:53.200000\t-\t10.1.3.143\t10.1.6.18"},
     "Calls refused by the limit: 0\n",
     {}},
    // io,phs: eth:ethertype:ip:gre:ip:udp 3 frames.
    {"gre",
     "replay/tunnel-gre.pcap",
     {},
     {},
     "Calls refused by the limit: 0\n",
     {"3 frames were tunnelled (GRE) and not followed"}},
    // io,phs: eth:ethertype:ip:gre:erspan:eth:ethertype:ip:udp 2 frames.
    {"erspan",
     "replay/tunnel-erspan.pcap",
     {},
     {},
     "Calls refused by the limit: 0\n",
     {"2 frames were tunnelled (ERSPAN) and not followed"}},
    // io,phs: eth:ethertype:ip:udp:vxlan:eth:ethertype:ip:udp 4 frames.
    {"vxlan",
     "replay/tunnel-vxlan.pcap",
     {},
     {},
     "Calls refused by the limit: 0\n",
     {"4 frames were tunnelled (VXLAN) and not followed"}},
    // 300 connections to 10.7.0.1:5060 that send a SYN and half an INVITE, one every 10 ms,
    // and 40 s after the first a whole call over TCP (tshark: 301 SYNs, 301 TCP conversations;
    // sip,stat: INVITE 1, 100 1, 180 1, 200 OK 2, ACK 1, BYE 1 - the halves are no messages).
    // With room for 100 half-open connections the first 200 make room for later ones; the call's
    // first frame comes more than 32 s after the last 100, which are dropped by age; the call
    // is followed.
    {"half_open_flood_at_the_limit",
     "replay/half-open-flood.pcap",
     {},
     {"call\tSIP\tafter-flood\tCompleted\t2023-11-14 22:14:00.010000\t2023-11-14 "
      "22:14:02.010000\texample.com\t10.7.0.1"},
     "Calls refused by the limit: 0\n",
     {},
     "[Configuration]\nMaximum Half-Open Connections=100\n",
     {"Half-open TCP connections dropped at the limit: 200",
      "Half-open TCP connections dropped by age: 100"}},
    // The default limit holds the whole flood: all of it is dropped by age.
    {"half_open_flood",
     "replay/half-open-flood.pcap",
     {},
     {"call\tSIP\tafter-flood\tCompleted\t2023-11-14 22:14:00.010000\t2023-11-14 "
      "22:14:02.010000\texample.com\t10.7.0.1"},
     "Calls refused by the limit: 0\n",
     {},
     nullptr,
     {"Half-open TCP connections dropped at the limit: 0",
      "Half-open TCP connections dropped by age: 300"}},
};

class ReplayLetGoProgramTest : public ::testing::TestWithParam<LetGoCase> {
protected:
    testkit::TempDir dir;

    static std::vector<std::string> Lines(const std::string& listing) {
        std::vector<std::string> lines;
        size_t begin = 0;
        while (begin < listing.size()) {
            size_t end = listing.find('\n', begin);
            if (end == std::string::npos)
                end = listing.size();
            lines.push_back(listing.substr(begin, end - begin));
            begin = end + 1;
        }
        return lines;
    }
    static std::vector<std::string> Starting(const std::vector<std::string>& lines,
                                             const std::string& start) {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.rfind(start, 0) == 0)
                found.push_back(line);
        return found;
    }

    std::string Replay(const std::string& capture, std::vector<std::string> arguments) {
        testkit::ChildProcess replay;
        const std::filesystem::path output = dir / "listing.txt";
        arguments.push_back(capture);
        if (!replay.Start(VANTORA_REPLAY_PROGRAM, arguments, dir.Path(), output, {"TZ=UTC"}))
            return "(not started)";
        const std::optional<int> status = replay.Wait(120s);
        if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return "(failed)";
        return testkit::ReadFile(output);
    }
};

TEST_P(ReplayLetGoProgramTest, FollowsWhatTsharkShowsAndSaysWhatItLetGo) {
    const LetGoCase& expected = GetParam();
    const std::string capture =
        testkit::TestData(std::string("accuracy/") + expected.file).string();
    std::vector<std::string> arguments = expected.arguments;
    if (expected.options != nullptr) {
        const std::filesystem::path folder = dir / "run";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Vantora.cfg") << expected.options;
        arguments.insert(arguments.end(), {"--reports", folder.string()});
    }
    const std::string listing = Replay(capture, arguments);
    const std::vector<std::string> lines = Lines(listing);
    EXPECT_EQ(Starting(lines, "call\t"), expected.calls) << listing;
    for (const std::string& figure : expected.figures)
        EXPECT_NE(std::find(lines.begin(), lines.end(), figure), lines.end()) << figure << "\n"
                                                                              << listing;
    EXPECT_NE(listing.find(expected.refusedCalls), std::string::npos) << listing;
    std::vector<std::string> said;
    for (const std::string& line : expected.said)
        said.push_back("replay: " + capture + ": " + line);
    EXPECT_EQ(Starting(lines, "replay: "), said) << listing;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReplayLetGoProgramTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LetGoCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
