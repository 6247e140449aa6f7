// The vantora program itself, run as a user runs it: in a working folder of its own, without a
// window ("-q"), on the loopback adapter while sipp places real calls, ended by a signal.
// VANTORA_PROGRAM_UNDER_TEST names another build of the program to run instead of this tree's
// (the release build's check runs these tests on its program).
#include "tests/kit/ChildProcess.h"
#include "tests/kit/FreePortRange.h"
#include "tests/kit/HtmlTable.h"
#include "tests/kit/LoopbackCapture.h"
#include "tests/kit/ProgramUnderTest.h"
#include "tests/kit/SippCalls.h"
#include "tests/kit/Snmptrapd.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/ZipEntries.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartTimeout = 20s;
constexpr auto kExitTimeout = 60s;

// Whether each text occurs in `log`, each after the one before it; the first one missing or out
// of order is named.
::testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t found = log.find(text, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "\"" << text << "\" missing"
                   << (log.find(text) != std::string::npos ? " after the line before it" : "");
        at = found + text.size();
    }
    return ::testing::AssertionSuccess();
}

class ProgramTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    // Writes the options file: [Configuration] with the given keys.
    void WriteOptions(const std::map<std::string, std::string>& options) {
        std::ofstream file(dir / "Vantora.cfg");
        file << "[Configuration]\n";
        for (const auto& [key, value] : options)
            file << key << "=" << value << "\n";
    }
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    }

    // Starts the program and waits until its start-up has ended (it says so on stderr).
    ::testing::AssertionResult Start(testkit::ChildProcess& program,
                                     const std::vector<std::string>& arguments = {"-q"},
                                     const std::string& output = "program.out") {
        if (!program.Start(testkit::ProgramUnderTest(), arguments, dir.Path(), dir / output))
            return ::testing::AssertionFailure() << "vantora did not start";
        std::string said;
        if (!testkit::WaitForText(dir / output, "vantora: started as instance", kStartTimeout,
                                  &said))
            return ::testing::AssertionFailure() << said << "\n" << Log();
        return ::testing::AssertionSuccess();
    }
    std::string Log() const { return testkit::ReadFile(dir / "Vantora.log"); }
    // Ends the program with SIGTERM; true when it then exited with status 0.
    ::testing::AssertionResult Terminate(testkit::ChildProcess& program) {
        program.Signal(SIGTERM);
        const std::optional<int> status = program.Wait(kExitTimeout);
        if (!status)
            return ::testing::AssertionFailure() << "still running after SIGTERM";
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
            return ::testing::AssertionFailure() << "wait status " << *status;
        return ::testing::AssertionSuccess();
    }
    std::vector<fs::path> FilesMatching(const fs::path& folder, const std::string& part) const {
        std::vector<fs::path> found;
        for (const fs::path& file : testkit::FilesIn(folder))
            if (file.filename().string().find(part) != std::string::npos)
                found.push_back(file);
        return found;
    }
};

// The start-up and shut-down lines, in their order.
const std::vector<std::string> kStartupLines = {
    "7. Log file opened...",      "Open Log - OK",
    "8. Checking exit status...", "V A N T O R A       V e r s i o n       3.12.1",
    "Starting Application...",    "MAXIMUM_CALLS = ",
    "11. Loading files...",       "Ini File - OK",
    "Socket Init - OK",           "Adapters Check - OK",
    "IP Address Check - OK",      "VQMon Check - OK",
    "Document Check - OK",        "Start Queue Check - OK",
    "ASN.1 Initialized - OK",
};
const std::vector<std::string> kShutdownLines = {
    "CanCloseFrame: can_close is true",
    "CanCloseFrame: returning true",
    "In Vantora destructor...",
    "Application Terminated.",
};

TEST_F(ProgramTest, QuietRunFollowsSippCallsWritesItsReportsAndClosesOnSigterm) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    WriteOptions({{"AutoStart", "TRUE"},
                  {"Network Adapter", "lo"},
                  {"Packet Filter", sipPorts.CaptureFilter()},
                  {"LogLevel", "2"},
                  {"Maximum Calls", "100"},
                  {"Persistent Watches", "TRUE"},
                  {"Pattern Match Watches", "TRUE"},
                  {"Capture Watches", "TRUE"},
                  {"Record Watches", "TRUE"},
                  {"Capture Media", "TRUE"}});
    WriteFile("Watches.lst", "service\n");
    // The reports in each form: HTML, text and tab-separated (which has no trailer).
    WriteFile("Reports.cfg", "[Reports]\nCall Summary=TRUE\nSession Summary=TRUE\n"
                             "Alert Summary=TRUE\nWatch Summary=TRUE\nCDR=TRUE\n"
                             "RTCP XR Summary=TRUE\n[Formats]\nCall Summary=0\n"
                             "Alert Summary=1\nSession Summary=2\nWatch Summary=0\nCDR=1\n"
                             "RTCP XR Summary=2\n");

    testkit::ChildProcess program;
    ASSERT_TRUE(Start(program));
    ASSERT_NE(Log().find("StartAnalyzer: Complete"), std::string::npos) << Log();

    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    EXPECT_TRUE(sipp.Run(3, &sippOutput)) << sippOutput;
    // The last BYE and its answer reach the analyzer within moments.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Terminate(program)) << Log();

    const std::string log = Log();
    std::vector<std::string> lines = kStartupLines;
    lines.insert(lines.end() - 1, "Watches Loaded - OK");
    lines.insert(lines.end(),
                 {"StartAnalyzer: Complete", "Stopping Session...", "All Reports Closed"});
    lines.insert(lines.end(), kShutdownLines.begin(), kShutdownLines.end());
    EXPECT_TRUE(InOrder(log, lines)) << log;
    EXPECT_EQ(log.find("Abnormal Program Termination Warning"), std::string::npos);
    // The caller's key presses come under an SSRC of their own: the stream waits for speech
    // before it asks for a voice-quality stream, which the events could not have.
    EXPECT_EQ(log.find("AudioQOS: Unknown VQMon stream type"), std::string::npos) << log;

    // Each report was opened with its head and closed with its trailer.
    // An HTML report's file ends in ".htm", a text or tab-separated one's in ".txt".
    const std::string calls = testkit::ReadFile(dir / "Reports" / "CallSummary.htm");
    EXPECT_TRUE(InOrder(calls, {"<html>", "Call Summary Report", "Concluded: ", "</html>"}))
        << calls;
    const std::string alerts = testkit::ReadFile(dir / "Reports" / "AlertSummary.txt");
    EXPECT_TRUE(InOrder(alerts, {"Alert Summary Report", "Concluded: "})) << alerts;
    EXPECT_EQ(testkit::CountOf(alerts, "Concluded: "), 1) << alerts;
    // The session report's tab-separated head and its last row, written at the stop.
    const std::string session = testkit::ReadFile(dir / "Reports" / "SessionSummary.txt");
    EXPECT_TRUE(InOrder(session, {"Total Seconds Connected\t", "\n", "\t"})) << session;
    // Each call left its row: a SIP call that passed, with the caller's audio counted, in the
    // Call Summary and (the callee "service" is watched) the Watch Summary, whose pages read as
    // whole tables; and a fixed-width CDR row of 240 characters.
    for (const char* name : {"CallSummary.htm", "WatchSummary.htm"}) {
        std::vector<std::vector<std::string>> table;
        std::string problem;
        ASSERT_TRUE(testkit::ReadHtmlTable(dir / "Reports" / name, table, &problem)) << problem;
        ASSERT_EQ(table.size(), 4u) << name; // the heading row and three calls
        std::set<std::string> ids;
        for (size_t r = 1; r < table.size(); ++r) {
            ASSERT_EQ(table[r].size(), 62u);
            EXPECT_EQ(table[r][3], "Passed") << name;
            EXPECT_EQ(table[r][5], "SIP") << name;
            EXPECT_EQ(table[r][6], "127.0.0.1") << name;
            EXPECT_TRUE(table[r][12].ends_with("@127.0.0.1")) << table[r][12];
            EXPECT_EQ(table[r][14], "G.711 Alaw") << name;
            EXPECT_GT(std::stoll(table[r][15]), 100) << name;
            ids.insert(table[r][12]);
        }
        EXPECT_EQ(ids.size(), 3u) << name;
    }
    const std::string cdr = testkit::ReadFile(dir / "Reports" / "CDR.txt");
    EXPECT_TRUE(
        InOrder(cdr, {"Vantora Call Data Record Report\r\n", "Call/Conf ID", "Concluded: "}))
        << cdr;
    EXPECT_EQ(testkit::CountOf(cdr, "SIP         "), 3) << cdr;
    EXPECT_TRUE(InOrder(testkit::ReadFile(dir / "Reports" / "RTCPXRSummary.txt"),
                        {"Identification\tMedia\t"}));
    // The watched calls (the callee is "service") left their capture and record files and the
    // media capture files of their streams.
    EXPECT_GE(testkit::FilesIn(dir / "Capture Files").size(), 3u);
    EXPECT_GE(testkit::FilesIn(dir / "Record Files").size(), 3u);
    EXPECT_FALSE(testkit::FilesIn(dir / "Audio Capture Files").empty());
    // The clean end is recorded for the next start.
    EXPECT_NE(testkit::ReadFile(dir / "Vantora.cfg").find("Exited Cleanly=TRUE"),
              std::string::npos);
}

// The fenced blocks of docs/service.md that open with `start`, in their order.
std::vector<std::string> ServiceDocBlocks(const std::string& start) {
    const std::string doc = testkit::ReadFile(testkit::SourceDir() / "docs" / "service.md");
    std::vector<std::string> blocks;
    const std::string open = "```ini\n" + start;
    for (size_t at = doc.find(open); at != std::string::npos; at = doc.find(open, at + 1)) {
        const size_t begin = at + 7;
        const size_t end = doc.find("```", begin);
        if (end == std::string::npos)
            break;
        blocks.push_back(doc.substr(begin, end - begin));
    }
    return blocks;
}

// The service of docs/service.md: its unit passes systemd's own check with this program in it,
// and its command line with its options (on the loopback adapter instead of eth0) starts the
// analyzer and closes with exit status 0 on SIGTERM, as `systemctl stop` expects.
TEST_F(ProgramTest, TheDocumentedServiceStartsTheAnalyzerAndStopsCleanlyOnSigterm) {
    const std::vector<std::string> units = ServiceDocBlocks("[Unit]");
    ASSERT_EQ(units.size(), 1u);
    const std::vector<std::string> options = ServiceDocBlocks("[Configuration]");
    ASSERT_EQ(options.size(), 1u);
    const std::string& unit = units[0];
    const size_t exec = unit.find("\nExecStart=");
    ASSERT_NE(exec, std::string::npos);
    const size_t lineEnd = unit.find('\n', exec + 1);
    std::istringstream command(unit.substr(exec + 11, lineEnd - exec - 11));
    std::string program;
    command >> program;
    std::vector<std::string> arguments;
    for (std::string argument; command >> argument;)
        arguments.push_back(argument);
    EXPECT_EQ(fs::path(program).filename(), "vantora");
    EXPECT_EQ(arguments, std::vector<std::string>{"-q"});
    for (const char* line : {"\nAmbientCapabilities=CAP_NET_RAW CAP_NET_ADMIN\n",
                             "\nKillSignal=SIGTERM\n", "\nRestart=on-failure\n"})
        EXPECT_NE(unit.find(line), std::string::npos) << line;

    const std::string analyze = testkit::FindInstalledProgram("systemd-analyze");
    if (!analyze.empty()) {
        std::string local = unit;
        local.replace(exec + 11, program.size(), testkit::ProgramUnderTest());
        WriteFile("vantora.service", local);
        testkit::ChildProcess verify;
        ASSERT_TRUE(verify.Start(analyze, {"verify", (dir / "vantora.service").string()},
                                 dir.Path(), dir / "verify.out"));
        const std::optional<int> status = verify.Wait(kExitTimeout);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << testkit::ReadFile(dir / "verify.out");
    }

    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    std::string configuration = options[0];
    const size_t adapter = configuration.find("Network Adapter=eth0");
    ASSERT_NE(adapter, std::string::npos);
    configuration.replace(adapter, 20, "Network Adapter=lo");
    // Nothing of another test's traffic (a port no other test uses), and the debug lines of the
    // start.
    const testkit::FreePortRange quiet(1);
    ASSERT_TRUE(quiet.Reserved());
    WriteFile("Vantora.cfg", configuration + "Packet Filter=udp port " +
                                 std::to_string(quiet.First()) + "\nLogLevel=2\n");
    testkit::ChildProcess probe;
    ASSERT_TRUE(Start(probe, arguments));
    EXPECT_NE(Log().find("StartAnalyzer: Complete"), std::string::npos) << Log();
    ASSERT_TRUE(Terminate(probe)) << Log();
    EXPECT_TRUE(InOrder(
        Log(), {"StartAnalyzer: Complete", "Stopping Session...", "Application Terminated."}))
        << Log();
}

// The tab-separated rows of a report (its head line left out), each split at its TABs.
std::vector<std::vector<std::string>> TabRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::istringstream cellsOf(line);
        for (std::string cell; std::getline(cellsOf, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// A quiet run whose options file names no limits follows every call of a busy link: five sipp
// calls, one a second, each up for about nine seconds, so all five are up together. A default
// of one call once followed the first and refused the other four.
TEST_F(ProgramTest, QuietRunWithTheDefaultLimitsFollowsFiveCallsUpAtOnce) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    WriteOptions({{"AutoStart", "TRUE"},
                  {"Network Adapter", "lo"},
                  {"Packet Filter", sipPorts.CaptureFilter()},
                  {"LogLevel", "2"}});
    WriteFile("Reports.cfg", "[Reports]\nCall Summary=TRUE\n[Formats]\nCall Summary=2\n");

    testkit::ChildProcess program;
    ASSERT_TRUE(Start(program));
    ASSERT_NE(Log().find("StartAnalyzer: Complete"), std::string::npos) << Log();
    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    EXPECT_TRUE(sipp.Run(5, &sippOutput)) << sippOutput;
    // The last BYE and its answer reach the analyzer within moments.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Terminate(program)) << Log();

    const std::string log = Log();
    EXPECT_NE(log.find("MAXIMUM_CALLS = 10000, MAXIMUM_REGISTRATIONS = 10000, "
                       "MAXIMUM_ROGUES = 20000"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Maximum Calls ("), std::string::npos) << log;
    EXPECT_EQ(log.find("Rogue stream limit ("), std::string::npos) << log;

    // One tab-separated row per call, each a SIP call that passed; the latest start comes before
    // the earliest stop, so the five were followed at the same time.
    const auto rows = TabRows(testkit::ReadFile(dir / "Reports" / "CallSummary.txt"));
    ASSERT_EQ(rows.size(), 5u) << testkit::ReadFile(dir / "Reports" / "CallSummary.txt");
    std::set<std::string> ids;
    std::string latestStart;
    std::string earliestStop = "9999";
    for (const std::vector<std::string>& row : rows) {
        ASSERT_GT(row.size(), 12u);
        EXPECT_EQ(row[3], "Passed");
        EXPECT_EQ(row[5], "SIP");
        ids.insert(row[12]);
        // "%Y-%m-%d %H:%M:%S" sorts as text.
        latestStart = std::max(latestStart, row[1]);
        earliestStop = std::min(earliestStop, row[2]);
    }
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_LT(latestStart, earliestStop);
}

std::string WithoutSeparators(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

// The Session and Endpoint Summary of a live run on the loopback adapter, as a station runs it
// (quiet) and as an operator does (attended, here without a display): a session row every second
// and a last one at the stop, counted from the run's start; the endpoint that made room for a
// new one left its row, and only the attended close adds a row for every endpoint still listed,
// all before the trailer.
TEST_F(ProgramTest, LiveRunsWriteSessionRowsAndTheEndpointRowsOfTheirMode) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    WriteOptions({{"AutoStart", "TRUE"},
                  {"Network Adapter", "lo"},
                  {"Packet Filter", sipPorts.CaptureFilter()},
                  {"LogLevel", "2"},
                  {"Max Endpoints", "2"}});
    WriteFile("Reports.cfg", "[Reports]\nSession Summary=TRUE\nEndpoint Summary=TRUE\n"
                             "[Formats]\nSession Summary=2\nEndpoint Summary=1\n"
                             "[Options]\nInterval=1\nOverwrite Prompt=FALSE\n");
    struct Mode {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        // The endpoints whose rows the file holds, in their order.
        std::vector<std::string> rows;
    };
    const Mode modes[] = {
        {"quiet", {"-q"}, {}, {"alice"}},
        {"attended",
         {},
         {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
         {"alice", "bob", "sipp"}},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        testkit::ChildProcess program;
        const fs::path output = dir / (std::string(mode.name) + ".out");
        ASSERT_TRUE(program.Start(testkit::ProgramUnderTest(), mode.arguments, dir.Path(), output,
                                  mode.env));
        std::string said;
        ASSERT_TRUE(
            testkit::WaitForText(output, "vantora: started as instance", kStartTimeout, &said))
            << said << Log();
        // The Endpoint Summary opened at the start, before any run needed it.
        ASSERT_TRUE(testkit::WaitForText(dir / "Reports" / "EndpointSummary.txt",
                                         "Vantora Endpoint Summary Report", kStartTimeout));

        // "alice" and the caller "sipp" fill the list; the call to "bob" finds "alice" idle
        // and the oldest, and she makes room.
        testkit::SippCalls sipp(dir / (std::string("sipp-") + mode.name), sipPorts);
        for (const char* callee : {"alice", "bob"}) {
            std::string sippOutput;
            EXPECT_TRUE(sipp.Run(1, &sippOutput, callee)) << sippOutput;
            // The BYE and its answer reach the analyzer within moments.
            std::this_thread::sleep_for(1s);
        }
        ASSERT_TRUE(Terminate(program)) << Log();

        // Endpoint Summary: the rows, then the trailer; "alice" as she stood when she left.
        const std::string endpoints = testkit::ReadFile(dir / "Reports" / "EndpointSummary.txt");
        std::vector<std::string> ids;
        std::istringstream lines(endpoints);
        int line = 0;
        for (std::string text; std::getline(lines, text); ++line) {
            if (line < 5 || text.size() < 183)
                continue;
            ids.push_back(text.substr(0, text.find(' ')));
            const std::string id = ids.back();
            EXPECT_EQ(text.substr(31, 16), "127.0.0.1       ") << text;
            // Placed, received, successful, failed.
            const std::string counts = text.substr(31 + 16 + 13 + 31 + 12 + 18, 44);
            const std::string expected = id == "sipp" ? "2          0          2          0"
                                                      : "0          1          1          0";
            EXPECT_EQ(counts.substr(0, expected.size()), expected) << text;
        }
        EXPECT_EQ(ids, mode.rows) << endpoints;
        EXPECT_TRUE(InOrder(endpoints, {"Vantora Endpoint Summary Report\r\n",
                                        "Started: ", "------------------------------ ", "alice ",
                                        "\r\nConcluded: "}))
            << endpoints;
        EXPECT_EQ(testkit::CountOf(endpoints, "Concluded: "), 1) << endpoints;
        EXPECT_TRUE(endpoints.ends_with("\r\n")) << endpoints;

        // Session Summary: a row a second and the last one, never an empty one; the seconds
        // grow from the run's start, and each rate is its total over them.
        const auto rows = TabRows(testkit::ReadFile(dir / "Reports" / "SessionSummary.txt"));
        ASSERT_GE(rows.size(), 3u);
        int64_t seconds = 0;
        for (const std::vector<std::string>& row : rows) {
            ASSERT_EQ(row.size(), 27u);
            ASSERT_FALSE(row[0].empty());
            const int64_t now = std::stoll(WithoutSeparators(row[0]));
            EXPECT_GE(now, seconds);
            seconds = now;
            for (int total = 1; total < 27; total += 2) {
                const double value = std::stod(WithoutSeparators(row[total]));
                char rate[64];
                std::snprintf(rate, sizeof rate, "%.2f", value / static_cast<double>(now));
                EXPECT_EQ(WithoutSeparators(row[total + 1]), rate) << "column " << total + 2;
            }
        }
        const std::vector<std::string>& last = rows.back();
        EXPECT_GE(seconds, 2);
        EXPECT_EQ(last[25], "2");                                 // SIP calls
        EXPECT_GE(std::stoll(WithoutSeparators(last[7])), 2 * 6); // INVITE to BYE's answer
        EXPECT_GT(std::stoll(WithoutSeparators(last[9])), 100);   // RTP
        fs::rename(dir / "Reports", dir / (std::string("Reports-") + mode.name));
    }
}

TEST_F(ProgramTest, SecondStartArchivesThePreviousSessionAndStartsAFreshLog) {
    WriteOptions({{"LogLevel", "2"}});
    testkit::ChildProcess first;
    ASSERT_TRUE(Start(first));
    ASSERT_TRUE(Terminate(first)) << Log();
    EXPECT_TRUE(FilesMatching(dir.Path(), ".data.zip").empty()) << "the first start has no log";

    testkit::ChildProcess second;
    ASSERT_TRUE(Start(second, {"-q"}, "second.out"));
    ASSERT_TRUE(Terminate(second)) << Log();

    const std::vector<fs::path> archives = FilesMatching(dir.Path(), ".data.zip");
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(archives[0].filename().string().rfind("instance.", 0), 0u) << archives[0];
    EXPECT_GT(fs::file_size(archives[0]), 0u);
    // The first session's lines went into the archive; the log holds the second's only.
    EXPECT_EQ(testkit::CountOf(Log(), "Starting Application..."), 1) << Log();
}

TEST_F(ProgramTest, CrashIsReportedAndTheNextStartWarnsOfIt) {
    WriteOptions({{"LogLevel", "2"}});
    testkit::ChildProcess crashing;
    ASSERT_TRUE(Start(crashing));
    crashing.Signal(SIGSEGV);
    const std::optional<int> status = crashing.Wait(kExitTimeout);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) << *status;
    EXPECT_TRUE(InOrder(Log(), {"Probe Critical Error Handler: An exception has occured.",
                                "Exception Code:", "ThreadID: "}))
        << Log();
    EXPECT_EQ(Log().find("Application Terminated."), std::string::npos);

    testkit::ChildProcess next;
    ASSERT_TRUE(Start(next, {"-q"}, "next.out"));
    ASSERT_TRUE(Terminate(next)) << Log();
    // The crash report stays in the log the warning points at.
    EXPECT_TRUE(InOrder(Log(), {"Probe Critical Error Handler", "8. Checking exit status...",
                                "Abnormal Program Termination Warning", "TERMINATED ABNORMALLY.",
                                "Application Terminated."}))
        << Log();
}

TEST_F(ProgramTest, SessionTimeEndsACommandLineRunByItself) {
    WriteOptions({{"LogLevel", "2"}, {"Session Time", "1500"}});
    testkit::ChildProcess program;
    ASSERT_TRUE(Start(program));
    const std::optional<int> status = program.Wait(kExitTimeout);
    ASSERT_TRUE(status) << Log();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(InOrder(Log(), {"Running Vantora From Command Line", "Session Timer Event",
                                "CanCloseFrame: returning true", "Application Terminated."}))
        << Log();
}

TEST_F(ProgramTest, SecondInstanceInTheSameFolderTakesItsOwnSectionAndFiles) {
    WriteOptions({{"LogLevel", "2"}});
    testkit::ChildProcess first;
    ASSERT_TRUE(Start(first));
    testkit::ChildProcess second;
    ASSERT_TRUE(Start(second, {"-q"}, "second.out"));
    EXPECT_NE(testkit::ReadFile(dir / "Vantora1.log").find("Vantora Detected"), std::string::npos);
    EXPECT_TRUE(Terminate(second));
    EXPECT_TRUE(Terminate(first));
    EXPECT_NE(testkit::ReadFile(dir / "Vantora.cfg").find("[Configuration 1]"), std::string::npos);
}

TEST_F(ProgramTest, AlertsOfALiveRunReachSnmptrapdWithoutAWindow) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const std::string snmptrapd = testkit::Snmptrapd::FindProgram();
    if (snmptrapd.empty())
        GTEST_SKIP() << "snmptrapd is not installed";
    testkit::Snmptrapd receiver(snmptrapd, dir);
    ASSERT_TRUE(receiver.Started());

    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    WriteOptions({{"AutoStart", "TRUE"},
                  {"Network Adapter", "lo"},
                  {"Packet Filter", sipPorts.CaptureFilter()},
                  {"LogLevel", "2"},
                  {"Maximum Calls", "100"},
                  {"SNMP Send Alert Traps", "TRUE"},
                  {"SNMP Send Alarm Traps", "TRUE"},
                  {"SNMP Send Address", "127.0.0.1"},
                  {"SNMP Send Port", std::to_string(receiver.Port())}});
    // Any jitter at all is an alert and an alarm: each stream of a call crosses both for longer
    // than the persistence time.
    WriteFile("AlertsAlarms.cfg", "[Alerts And Alarms]\nAudio Jitter=TRUE\n"
                                  "[Alert Thresholds]\nAudio Jitter=0\n"
                                  "[Alarm Thresholds]\nAudio Jitter=0.001\n");

    testkit::ChildProcess program;
    ASSERT_TRUE(Start(program));
    ASSERT_NE(Log().find("StartAnalyzer: Complete"), std::string::npos) << Log();
    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    EXPECT_TRUE(sipp.Run(1, &sippOutput)) << sippOutput;

    std::string traps;
    EXPECT_TRUE(receiver.WaitFor("Audio Jitter High Alert", &traps)) << traps << Log();
    EXPECT_TRUE(receiver.WaitFor("Audio Jitter High Alarm", &traps)) << traps;
    EXPECT_NE(traps.find("sip:service@127.0.0.1:" + std::to_string(sipPorts.Sip())),
              std::string::npos)
        << traps;
    ASSERT_TRUE(Terminate(program)) << Log();
}

TEST_F(ProgramTest, QuietLiveRunWritesAlertAndAlarmRowsAndTheWatchedCallsTraces) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    WriteOptions({{"AutoStart", "TRUE"},
                  {"Network Adapter", "lo"},
                  {"Packet Filter", sipPorts.CaptureFilter()},
                  {"LogLevel", "2"},
                  {"Maximum Calls", "100"},
                  {"Persistent Watches", "TRUE"},
                  {"Pattern Match Watches", "TRUE"}});
    WriteFile("Watches.lst", "service\n");
    // Any jitter at all is an alert and an alarm.
    WriteFile("AlertsAlarms.cfg", "[Alerts And Alarms]\nAudio Jitter=TRUE\n"
                                  "[Alert Thresholds]\nAudio Jitter=0\n"
                                  "[Alarm Thresholds]\nAudio Jitter=0.001\n");
    WriteFile("Reports.cfg", "[Reports]\nAlert Summary=TRUE\nAlarm Summary=TRUE\n"
                             "Watch Trace=TRUE\n[Formats]\nAlert Summary=2\nAlarm Summary=0\n");

    testkit::ChildProcess program;
    ASSERT_TRUE(Start(program));
    ASSERT_NE(Log().find("StartAnalyzer: Complete"), std::string::npos) << Log();
    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    EXPECT_TRUE(sipp.Run(2, &sippOutput)) << sippOutput;
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Terminate(program)) << Log();

    // The tab-separated Alert Summary: its head, then one row of eight columns per alert, each
    // naming a jitter alert of one of the two calls between the sipp processes.
    const std::vector<std::string> alerts =
        testkit::ReadLines(dir / "Reports" / "AlertSummary.txt");
    ASSERT_GE(alerts.size(), 2u) << testkit::ReadFile(dir / "Reports" / "AlertSummary.txt");
    EXPECT_EQ(alerts[0].rfind("Timestamp\tAlert\t", 0), 0u) << alerts[0];
    std::set<std::string> callIds;
    for (size_t i = 1; i < alerts.size(); ++i) {
        std::vector<std::string> cells;
        size_t begin = 0;
        for (size_t tab = alerts[i].find('\t'); tab != std::string::npos;
             tab = alerts[i].find('\t', begin)) {
            cells.push_back(alerts[i].substr(begin, tab - begin));
            begin = tab + 1;
        }
        cells.push_back(alerts[i].substr(begin));
        ASSERT_EQ(cells.size(), 8u) << alerts[i];
        EXPECT_NE(cells[1].find("Audio Jitter High Alert"), std::string::npos) << alerts[i];
        EXPECT_EQ(cells[5].rfind("127.0.0.1:", 0), 0u) << alerts[i];
        EXPECT_EQ(cells[6].rfind("127.0.0.1:", 0), 0u) << alerts[i];
        callIds.insert(cells[7]);
    }
    EXPECT_EQ(callIds.size(), 2u);
    // The HTML Alarm Summary reads as a whole table with rows of the same eight cells.
    std::vector<std::vector<std::string>> alarms;
    std::string problem;
    ASSERT_TRUE(testkit::ReadHtmlTable(dir / "Reports" / "AlarmSummary.htm", alarms, &problem))
        << problem;
    ASSERT_GE(alarms.size(), 2u);
    for (size_t r = 1; r < alarms.size(); ++r) {
        ASSERT_EQ(alarms[r].size(), 8u);
        EXPECT_NE(alarms[r][1].find("Audio Jitter High Alarm"), std::string::npos);
        EXPECT_EQ(callIds.count(alarms[r][7]), 1u) << alarms[r][7];
    }

    // Both calls were watched (the callee is "service"): each left its watch trace, with the
    // SIP messages and the RTP packets the default packet filters select.
    const std::vector<fs::path> traces = FilesMatching(dir / "Trace Files", ".wch");
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_TRUE(FilesMatching(dir / "Trace Files", ".trc").empty());
    std::set<std::string> traced;
    for (const fs::path& file : traces) {
        const std::string trace = testkit::ReadFile(file);
        EXPECT_TRUE(
            InOrder(trace, {"Vantora Version 3.12.1 - Start SIP Watch Trace\r\n",
                            "INVITE sip:service@", "** eom **", "value RTP ::=", "BYE sip:service@",
                            "Length = ", "Vantora Version 3.12.1 - End SIP Watch Trace\r\n"}))
            << file;
        for (const std::string& id : callIds)
            traced.insert(trace.find("Call ID                 : " + id) != std::string::npos
                              ? id
                              : std::string());
    }
    traced.erase(std::string());
    EXPECT_EQ(traced, callIds);
}

// The permission bits of a file.
mode_t ModeOf(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : mode_t{07777};
}

// A probe killed with SIGKILL closes nothing: the rows of its calls must be on disk as each call
// ends, and the next start, which writes its own Call Summary over the same name, keeps the one
// left in its instance file, byte for byte. What the runs write is their owner's (and for the
// calls' media the owner's alone), whatever file-creation mask they were started under.
TEST_F(ProgramTest, SigkillLeavesWholeReportsAndTheNextStartArchivesThem) {
    if (!testkit::CanCaptureLoopback())
        GTEST_SKIP() << "capture on the loopback adapter is not permitted here";
    if (!testkit::SippCalls::Available())
        GTEST_SKIP() << "sipp is not installed (Debian package sip-tester)";
    const testkit::SippPorts sipPorts;
    ASSERT_TRUE(sipPorts.Reserved());
    WriteOptions({{"AutoStart", "TRUE"},
                  {"Network Adapter", "lo"},
                  {"Packet Filter", sipPorts.CaptureFilter()},
                  {"LogLevel", "2"},
                  {"Maximum Calls", "100"},
                  {"Persistent Watches", "TRUE"},
                  {"Pattern Match Watches", "TRUE"},
                  {"Capture Watches", "TRUE"},
                  {"Capture Media", "TRUE"}});
    WriteFile("Watches.lst", "service\n");
    WriteFile("Reports.cfg", "[Reports]\nCall Summary=TRUE\nWatch Trace=TRUE\n"
                             "[Formats]\nCall Summary=2\n");

    const mode_t testMask = ::umask(0);
    testkit::ChildProcess killed;
    const ::testing::AssertionResult started = Start(killed);
    ::umask(testMask);
    ASSERT_TRUE(started);
    testkit::SippCalls sipp(dir / "sipp", sipPorts);
    std::string sippOutput;
    EXPECT_TRUE(sipp.Run(2, &sippOutput)) << sippOutput;
    // The head line and a row for each call, written as each call ended.
    const fs::path calls = dir / "Reports" / "CallSummary.txt";
    for (int i = 0; i < 600 && testkit::ReadLines(calls).size() < 3; ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(testkit::ReadLines(calls).size(), 3u) << testkit::ReadFile(calls) << Log();
    ASSERT_TRUE(killed.Signal(SIGKILL));
    const std::optional<int> status = killed.Wait(kExitTimeout);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << *status;
    const std::string left = testkit::ReadFile(calls);

    struct Folder {
        fs::path path;
        mode_t mode;
    };
    const Folder folders[] = {{dir / "Reports", 0640},
                              {dir / "Trace Files", 0640},
                              {dir / "Capture Files", 0600},
                              {dir / "Audio Capture Files", 0600}};
    for (const Folder& folder : folders) {
        const std::vector<fs::path> files = testkit::FilesIn(folder.path);
        EXPECT_FALSE(files.empty()) << folder.path;
        for (const fs::path& file : files)
            EXPECT_EQ(ModeOf(file), folder.mode) << file;
    }
    EXPECT_EQ(ModeOf(dir / "Vantora.log"), 0640u);

    testkit::ChildProcess next;
    ASSERT_TRUE(Start(next, {"-q"}, "next.out"));
    ASSERT_TRUE(Terminate(next)) << Log();
    EXPECT_TRUE(InOrder(Log(), {"Instance file ", "Abnormal Program Termination Warning",
                                "Application Terminated."}))
        << Log();
    const std::vector<fs::path> archives = FilesMatching(dir.Path(), ".data.zip");
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(ModeOf(archives[0]), 0600u);
    std::map<std::string, std::string> archived;
    for (testkit::ZipEntry& entry : testkit::ReadZipEntries(archives[0]))
        archived[entry.name] = std::move(entry.content);
    EXPECT_EQ(archived["CallSummary.txt"], left);
    EXPECT_NE(archived["Vantora.log"].find("StartAnalyzer: Complete"), std::string::npos);
    // The new session's Call Summary holds its own head only: it saw no call.
    EXPECT_EQ(testkit::ReadLines(calls).size(), 1u) << testkit::ReadFile(calls);
}

} // namespace
