// The replay program on SIP calls whose header texts hold what a sender may put there to break a
// parser, a report or the log (tests/data/hostile/, written by its make_fixtures.py; the
// identities are tshark's: `tshark -r F -T fields -e sip.Call-ID -e sip.from.display.info -e
// sip.from.user -e sip.to.display.info -e sip.to.user`). Each call is followed as tshark follows
// it and its Call Summary row carries the identities the messages carry; every line of the
// reports, in the tab-separated and the fixed-width form, is UTF-8 without a control byte, the
// fixed-width rows keep their width in characters, and the log is UTF-8 without a control byte
// and holds no entry that a message began; the QoS Compare of the run with its own Call Summary
// finds every call.
#include "platform/TextEscaping.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/TextParts.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testkit::Lines;
using testkit::Split;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The Call Summary (tab-separated) columns of a call's identities.
constexpr size_t kSourceId = 7;
constexpr size_t kSourceName = 8;
constexpr size_t kDestId = 10;
constexpr size_t kDestName = 11;
constexpr size_t kCallId = 12;
constexpr size_t kCallSummaryColumns = 63;
// The width of a fixed-width Call Summary row, in characters.
constexpr size_t kCallSummaryWidth = 923;

struct ExpectedCall {
    std::string callId;
    std::string state;                                  // the listing's
    std::string sourceId, sourceName, destId, destName; // as the tab-separated row holds them
};

struct HostileCase {
    const char* name;
    const char* capture; // in tests/data/hostile/
    std::vector<ExpectedCall> calls;
    std::vector<std::string> logged; // texts that each of some line of the log holds
    // The SIP messages the replay's figures count as malformed, unparsed and oversized.
    int malformed, parseErrors, oversized;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string kAlice = "sip:1000@example.com";
const std::string kCallee = "sip:2000@example.com";
const std::string kAccents = [] {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "\xc3\xa9";
    return text;
}();

const HostileCase kCases[] = {
    // Before, the NUL byte ended each message in its From line: no message had a Call-ID or a
    // CSeq, and the call was not there at all, without a word in the log.
    {"NulInDisplayName",
     "nul-display-name.pcap",
     {{"nul-1@10.7.0.11", "Completed", kAlice, "\"Al\\x00ice\"", kCallee, ""}},
     {"SIP Analyzer: A SIP message holds a NUL byte in its header lines (byte 119 of 302) and is "
      "malformed (10.7.0.11:5060 -> 10.7.0.1:5060)."},
     6,
     0,
     0},
    // Before, both Call-IDs were read as "w": one call of twelve messages.
    {"CallIdWords",
     "callid-words.pcap",
     {{"w(1)<a>\"q\"'x'@10.7.0.12", "Completed", kAlice, "", kCallee, ""},
      {"w(1)<a>\"q\"'y'@10.7.0.12", "Completed", kAlice, "", kCallee, ""}},
     {},
     0,
     0,
     0},
    // Before, the address in the quoted name was taken for the caller's, and neither party had
    // an identity.
    {"QuotedDisplayNames",
     "quoted-display-names.pcap",
     {{"quoted-1@10.7.0.13", "Completed", kAlice,
       "\"Bob <sip:mallory@evil.example> \\\"The Boss\\\"\"", kCallee,
       "\"<sip:9999@evil.example>\""}},
     {},
     0,
     0,
     0},
    // Before, the colour sequence and the stray byte went into the reports as they were, and
    // the fixed-width cut split the last accented letter it kept.
    {"ControlBytesAndLongNames",
     "hostile-text.pcap",
     {{"text-1@10.7.0.14", "Completed", kAlice,
       "\"\\x1B[31mred\\x1B[0m \xef\xbf\xbd " + kAccents + "\"", kCallee, ""}},
     {},
     0,
     0,
     0},
};

// Whether a text is UTF-8 with no control byte but TAB.
::testing::AssertionResult CleanText(const std::string& where, const std::string& line) {
    if (!IsUtf8Text(line))
        return ::testing::AssertionFailure() << where << ": not UTF-8: " << line;
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return ::testing::AssertionFailure()
                   << where << ": control byte " << static_cast<int>(byte) << ": " << line;
    }
    return ::testing::AssertionSuccess();
}

// The stamp of the entry that hostile-text.pcap carries in one of its messages: an entry of the
// log never starts with it.
constexpr std::string_view kForgedStamp = "01/01/2001 00:00:00:000";

class HostileTextReplayTest : public ::testing::TestWithParam<HostileCase> {
protected:
    testkit::TempDir dir;

    // Runs the replay in `folder` (made, with `reportsCfg` as its Reports.cfg when not empty);
    // its exit status, and the listing it printed in `listing`.
    static int Replay(const fs::path& folder, const std::vector<std::string>& arguments,
                      std::string& listing, const std::string& reportsCfg = {}) {
        fs::create_directories(folder);
        if (!reportsCfg.empty())
            std::ofstream(folder / "Reports.cfg") << reportsCfg;
        testkit::ChildProcess replay;
        const fs::path printed = folder / "listing.txt";
        if (!replay.Start(VANTORA_REPLAY_PROGRAM, arguments, folder, printed, {"TZ=UTC"}))
            return -1;
        const std::optional<int> status = replay.Wait(120s);
        listing = testkit::ReadFile(printed);
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
    // The replay with its reports in `format` and its log, in dir/form<format>.
    int ReplayInForm(const HostileCase& c, int format, std::string& listing) {
        const fs::path folder = dir / ("form" + std::to_string(format));
        return Replay(folder,
                      {"--reports", folder.string(), "--report-format", std::to_string(format),
                       "--log", (folder / "replay.log").string(),
                       testkit::TestData(std::string("hostile/") + c.capture).string()},
                      listing);
    }
    std::string Read(int format, const std::string& name) const {
        return testkit::ReadFile(dir / ("form" + std::to_string(format)) / name);
    }
};

TEST_P(HostileTextReplayTest, CallsAreFollowedAndEveryOutputKeepsItsSyntax) {
    const HostileCase& c = GetParam();
    std::string listing;
    ASSERT_EQ(ReplayInForm(c, 2, listing), 0) << listing;

    // The listing: each call once, in the state tshark's messages give it.
    std::map<std::string, std::string> states;
    for (const std::string& line : Lines(listing)) {
        const std::vector<std::string> columns = Split(line, "\t");
        if (columns[0] == "call" && columns.size() == 8) {
            EXPECT_EQ(columns[1], "SIP");
            EXPECT_EQ(states.count(columns[2]), 0u) << columns[2];
            states[columns[2]] = columns[3];
        }
    }
    ASSERT_EQ(states.size(), c.calls.size()) << listing;
    for (const ExpectedCall& call : c.calls) {
        ASSERT_EQ(states.count(call.callId), 1u) << call.callId << "\n" << listing;
        EXPECT_EQ(states[call.callId], call.state) << call.callId;
    }

    // Tab-separated: one row per call with the identities its messages carry.
    const std::vector<std::string> lines = Lines(Read(2, "Reports/CallSummary.txt"));
    ASSERT_EQ(lines.size(), c.calls.size() + 1);
    std::map<std::string, std::vector<std::string>> rows;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> row = Split(lines[i], "\t");
        ASSERT_EQ(row.size(), kCallSummaryColumns) << lines[i];
        rows[row[kCallId]] = row;
    }
    for (const ExpectedCall& call : c.calls) {
        SCOPED_TRACE(call.callId);
        ASSERT_EQ(rows.count(call.callId), 1u);
        const std::vector<std::string>& row = rows[call.callId];
        EXPECT_EQ(row[kSourceId], call.sourceId);
        EXPECT_EQ(row[kSourceName], call.sourceName);
        EXPECT_EQ(row[kDestId], call.destId);
        EXPECT_EQ(row[kDestName], call.destName);
    }
    for (const fs::directory_entry& report : fs::directory_iterator(dir / "form2" / "Reports"))
        for (const std::string& line : Lines(testkit::ReadFile(report.path())))
            EXPECT_TRUE(CleanText(report.path().filename().string(), line));

    // The figures: what could not be taken whole is counted.
    for (const std::string& figure : {"SIP messages malformed: " + std::to_string(c.malformed),
                                      "SIP parse errors: " + std::to_string(c.parseErrors),
                                      "SIP messages oversized: " + std::to_string(c.oversized)})
        EXPECT_NE(listing.find(figure + "\n"), std::string::npos) << figure << "\n" << listing;

    // The log: what the case says, and no line that a text from the wire started.
    const std::string log = Read(2, "replay.log");
    for (const std::string& text : c.logged)
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    for (const std::string& line : Lines(log)) {
        EXPECT_FALSE(line.starts_with(kForgedStamp)) << line;
        EXPECT_TRUE(CleanText("log", line));
    }

    // Fixed-width: each row as wide as the layout, in characters, and whole characters only.
    ASSERT_EQ(ReplayInForm(c, 1, listing), 0) << listing;
    const std::vector<std::string> text = Lines(Read(1, "Reports/CallSummary.txt"));
    size_t rowsOfWidth = 0;
    for (const std::string& line : text) {
        EXPECT_TRUE(CleanText("CallSummary.txt", line));
        rowsOfWidth += Utf8CharacterCount(line) == kCallSummaryWidth ? 1 : 0;
    }
    EXPECT_EQ(rowsOfWidth, 5 + c.calls.size()); // the heads and the rows

    // The run beside its own Call Summary: each call finds its row again by its Call-ID.
    const fs::path own = dir / "own.txt";
    fs::copy_file(dir / "form2" / "Reports" / "CallSummary.txt", own);
    const fs::path folder = dir / "compare";
    ASSERT_EQ(Replay(folder,
                     {"--reports", folder.string(), "--compare-with", own.string(),
                      testkit::TestData(std::string("hostile/") + c.capture).string()},
                     listing, "[Reports]\nQoS Compare Summary=TRUE\n"),
              0)
        << listing;
    EXPECT_NE(listing.find("Compare calls read: " + std::to_string(c.calls.size()) + "\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("Compare rows: " + std::to_string(c.calls.size()) + "\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("Compare calls without counterpart: 0\n"), std::string::npos) << listing;
    const std::vector<std::string> compared =
        Lines(testkit::ReadFile(folder / "Reports" / "QoSCompareSummary.txt"));
    EXPECT_EQ(compared.size(), c.calls.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileTextReplayTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
