// The replay program comparing its calls with another probe's: probe A replays a shared capture
// and writes its Call Summary; probe B replays a cut of the same capture (frames taken out with
// editcap, so its figures differ) with --compare-with A's report. B's QoS Compare Summary holds
// one row per call both measured, side 1 with B's figures, side 2 with A's, each as that
// probe's Call Summary row gives them and A's packets as tshark counts them; in every form, the
// HTML page read as a whole table by Python's HTML parser.
#include "tests/kit/ChildProcess.h"
#include "tests/kit/HtmlTable.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/TextParts.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using testkit::Lines;
using testkit::Split;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The rows of a tab-separated report, its head line left out.
std::vector<std::vector<std::string>> TabRows(const fs::path& file) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = Lines(testkit::ReadFile(file));
    for (size_t i = 1; i < lines.size(); ++i)
        rows.push_back(Split(lines[i], "\t"));
    return rows;
}

// The Call Summary column of each of the eighteen figures after the probe's name, in the QoS
// Compare order: source address and name, the source audio's format, packets, jitter,
// interval, R factor, MOS and lost packets, then the same of the destination.
constexpr size_t kCallSummaryColumns[] = {6, 8,  14, 15, 16, 19, 22, 23, 24,
                                          9, 11, 27, 28, 29, 32, 35, 36, 37};
constexpr size_t kCallIdColumn = 12;

// One side of a QoS Compare row: its figures after the probe's name.
std::vector<std::string> Side(const std::vector<std::string>& row, size_t side) {
    std::vector<std::string> figures;
    for (size_t figure = 1; figure < 19; ++figure)
        figures.push_back(row[2 * figure + side]);
    return figures;
}

std::vector<std::string> CallSummaryFigures(const std::vector<std::string>& row) {
    std::vector<std::string> figures;
    for (size_t column : kCallSummaryColumns)
        figures.push_back(row[column]);
    return figures;
}

std::string WithoutSeparators(std::string text) {
    std::erase(text, ',');
    return text;
}

class ReplayCompareTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    // Runs `program` in `folder` (made, with `reportsCfg` as its Reports.cfg when not empty);
    // its exit status and what it printed.
    static int Run(const std::string& program, const fs::path& folder,
                   const std::vector<std::string>& arguments, std::string& output,
                   const std::string& reportsCfg = {}) {
        fs::create_directories(folder);
        if (!reportsCfg.empty())
            std::ofstream(folder / "Reports.cfg") << reportsCfg;
        testkit::ChildProcess child;
        const fs::path printed = folder / "output.txt";
        if (!child.Start(program, arguments, folder, printed, {"TZ=UTC"}))
            return -1;
        const std::optional<int> status = child.Wait(120s);
        output = testkit::ReadFile(printed);
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
    static int Replay(const fs::path& folder, const std::vector<std::string>& arguments,
                      std::string& output, const std::string& reportsCfg = {}) {
        return Run(VANTORA_REPLAY_PROGRAM, folder, arguments, output, reportsCfg);
    }
    // Probe A: the Call Summary of the whole capture, in tab-separated form, as "probe-a.txt".
    fs::path ProbeA(const std::string& capture) {
        std::string output;
        const fs::path folder = dir / "a";
        EXPECT_EQ(Replay(folder,
                         {"--reports", folder.string(), "--report-format", "2",
                          testkit::SharedTestData(capture).string()},
                         output),
                  0)
            << output;
        const fs::path file = dir / "probe-a.txt";
        fs::copy_file(folder / "Reports" / "CallSummary.txt", file,
                      fs::copy_options::overwrite_existing);
        return file;
    }
};

TEST_F(ReplayCompareTest, EachCallBothProbesMeasuredLeavesOneRowWithBothSidesFigures) {
    const std::string editcap = testkit::FindInstalledProgram("editcap");
    if (editcap.empty() || testkit::FindInstalledProgram("python3").empty())
        GTEST_SKIP() << "editcap or python3 is not installed";
    struct Call {
        // tshark's rtp,streams: the packets of the call's source and destination audio streams
        const char* sourcePackets;
        const char* destPackets;
        bool cut; // whether frames of the call are among those probe B does not see
    };
    struct Case {
        const char* capture;
        const char* cut;                   // the frames probe B does not see
        std::map<std::string, Call> calls; // by Call-ID
    };
    const Case cases[] = {
        // One call ends, RTP PCMU from the callee, 425 packets; the other has no BYE and is
        // still up at the end, RTP PCMA from the callee, 414 packets, none of them cut.
        {"wiki__sip-rtp-g711.pcap",
         "100-149",
         {{"1-1966@10.0.2.20", {"0", "425", true}}, {"1-1968@10.0.2.20", {"0", "414", false}}}},
        // SIP over TCP: 24 packets from the caller, 42 from the callee.
        {"heplify__sip_ipv4_tcp.pcap",
         "41-52",
         {{"158936656982201062716@10.33.6.100", {"24", "42", true}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        fs::remove_all(dir / "a");
        const fs::path probeA = ProbeA(c.capture);
        const fs::path cut = dir / "cut.pcap";
        std::string output;
        ASSERT_EQ(Run(editcap, dir / "editcap",
                      {testkit::SharedTestData(c.capture).string(), cut.string(), c.cut}, output),
                  0)
            << output;

        // Probe B in each form, with the QoS Compare Summary selected.
        for (int format = 0; format < 3; ++format) {
            const fs::path folder = dir / ("b" + std::to_string(format));
            fs::remove_all(folder);
            ASSERT_EQ(
                Replay(folder,
                       {"--reports", folder.string(), "--report-format", std::to_string(format),
                        "--compare-with", probeA.string(), cut.string()},
                       output, "[Reports]\nQoS Compare Summary=TRUE\n"),
                0)
                << output;
        }
        const fs::path reportsB = dir / "b2" / "Reports";
        std::map<std::string, std::vector<std::string>> callsA;
        for (const std::vector<std::string>& row : TabRows(probeA))
            callsA[row[kCallIdColumn]] = CallSummaryFigures(row);
        std::vector<std::vector<std::string>> callsB;
        for (const std::vector<std::string>& row : TabRows(reportsB / "CallSummary.txt"))
            if (callsA.count(row[kCallIdColumn]) != 0)
                callsB.push_back(row);
        ASSERT_EQ(callsB.size(), c.calls.size());

        // Tab-separated: the head, then one row per call of both, each side as its probe's
        // Call Summary row has it.
        const std::vector<std::string> lines =
            Lines(testkit::ReadFile(reportsB / "QoSCompareSummary.txt"));
        ASSERT_EQ(lines.size(), callsB.size() + 1);
        EXPECT_TRUE(lines[0].starts_with("PeerName 1\tPeerName 2\tSrc Aud IP Addr 1\t"));
        const auto rows = TabRows(reportsB / "QoSCompareSummary.txt");
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::vector<std::string>& row = rows[r];
            ASSERT_EQ(row.size(), 38u);
            EXPECT_EQ(row[0], "cut.pcap");
            EXPECT_EQ(row[1], "probe-a.txt");
            const std::vector<std::string>& b = callsB[r];
            EXPECT_EQ(Side(row, 0), CallSummaryFigures(b));
            EXPECT_EQ(Side(row, 1), callsA.at(b[kCallIdColumn]));
            const auto expected = c.calls.find(b[kCallIdColumn]);
            ASSERT_NE(expected, c.calls.end()) << b[kCallIdColumn];
            // A saw the whole capture: tshark's packets; B missed some of them when the cut
            // took frames of the call.
            EXPECT_EQ(WithoutSeparators(row[9]), expected->second.sourcePackets);
            EXPECT_EQ(WithoutSeparators(row[27]), expected->second.destPackets);
            EXPECT_EQ(Side(row, 0) != Side(row, 1), expected->second.cut);
        }
        const std::string listing = testkit::ReadFile(dir / "b2" / "output.txt");
        EXPECT_NE(listing.find("Compare rows: " + std::to_string(rows.size()) + "\n"),
                  std::string::npos)
            << listing;
        EXPECT_NE(listing.find("Compare lines skipped: 0\n"), std::string::npos);

        // HTML: a whole table, the heading row and the four MOS figures of each row.
        std::vector<std::vector<std::string>> table;
        std::string problem;
        ASSERT_TRUE(testkit::ReadHtmlTable(dir / "b0" / "Reports" / "QoSCompareSummary.htm", table,
                                           &problem))
            << problem;
        ASSERT_EQ(table.size(), rows.size() + 1);
        EXPECT_EQ(table[0], (std::vector<std::string>{"Src Aud Avg MOS 1", "Src Aud Avg MOS 2",
                                                      "Dest Aud Avg MOS 1", "Dest Aud Avg MOS 2"}));
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(table[r + 1], (std::vector<std::string>{rows[r][16], rows[r][17], rows[r][34],
                                                              rows[r][35]}));

        // Fixed-width: the title, the column and rule lines, the rows, the trailer.
        const std::string text =
            testkit::ReadFile(dir / "b1" / "Reports" / "QoSCompareSummary.txt");
        const std::vector<std::string> textLines = Lines(text);
        ASSERT_EQ(textLines.size(), 5 + rows.size() + 2) << text;
        EXPECT_EQ(textLines[0], "Vantora QoS Compare Summary Report");
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::string& line = textLines[5 + r];
            EXPECT_EQ(line.size(), textLines[3].size());
            EXPECT_TRUE(line.starts_with(rows[r][2] + " ")) << line;
            EXPECT_NE(line.find(" " + rows[r][16] + " "), std::string::npos) << line;
        }
        EXPECT_TRUE(textLines.back().starts_with("Concluded: "));
    }
}

TEST_F(ReplayCompareTest, AFileThatIsNoCallSummaryReportIsRefusedAndLinesThatAreNoRowsAreSkipped) {
    const std::string capture = testkit::SharedTestData("wiki__sip-rtp-g711.pcap").string();
    const fs::path cdr = dir / "cdr.txt";
    std::ofstream(cdr) << "Status\tEnd Time\tStart Time\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* said;
    };
    const fs::path folder = dir / "run";
    const Case cases[] = {
        {{"--reports", folder.string(), "--compare-with", (dir / "missing.txt").string(), capture},
         1,
         "missing.txt: cannot be read: No such file or directory"},
        {{"--reports", folder.string(), "--compare-with", cdr.string(), capture},
         1,
         "cdr.txt: is not a Call Summary report in tab-separated form"},
        {{"--compare-with", cdr.string(), capture}, 2, "usage: replay"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(Replay(folder, c.arguments, output, "[Reports]\nQoS Compare Summary=TRUE\n"),
                  c.status)
            << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(folder / "Reports" / "QoSCompareSummary.txt"));
    }

    // A line that is no Call Summary row is skipped and counted; the rows around it count.
    const fs::path probeA = ProbeA("wiki__sip-rtp-g711.pcap");
    const fs::path damaged = dir / "damaged.txt";
    fs::copy_file(probeA, damaged);
    std::ofstream(damaged, std::ios::app) << "00:00:01\tnot a row\r\n";
    std::string output;
    EXPECT_EQ(Replay(dir / "damaged",
                     {"--reports", (dir / "damaged").string(), "--compare-with", damaged.string(),
                      capture},
                     output, "[Reports]\nQoS Compare Summary=TRUE\n"),
              0);
    EXPECT_NE(output.find("damaged.txt: 1 lines that are no Call Summary row skipped"),
              std::string::npos)
        << output;
    // Both calls of the capture have their rows: the one that ended and the one still up.
    EXPECT_NE(output.find("Compare lines skipped: 1\nCompare calls without Call-ID: 0\n"
                          "Compare rows: 2\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(testkit::ReadLines(dir / "damaged" / "Reports" / "QoSCompareSummary.txt").size(), 3u);

    // A report not selected: the run says so and writes no QoS Compare Summary.
    EXPECT_EQ(Replay(dir / "unselected",
                     {"--reports", (dir / "unselected").string(), "--compare-with", probeA.string(),
                      capture},
                     output),
              0);
    EXPECT_NE(output.find("does not select the QoS Compare Summary"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir / "unselected" / "Reports" / "QoSCompareSummary.txt"));
}

} // namespace
