// The vantora program's command line, run as a user runs it: the answers that need no start-up,
// a capture named on the command line and imported in quiet mode, and a live start whose
// adapter is not there. stdout and stderr are kept apart: results go to the one, everything
// else to the other.
#include "peerxml/PeerFabric.h"
#include "peerxml/PeerXmlElements.h"
#include "tests/kit/AlertReports.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/ProgramUnderTest.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kRunTimeout = 180s;

struct ProgramRun {
    int exitCode = -1; // -1: killed by a signal or still running at the time-out
    std::string out;
    std::string err;
};

class ProgramCommandLineTest : public ::testing::Test {
protected:
    testkit::TempDir dir;

    ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const fs::path& folder) {
        testkit::ChildProcess child;
        ProgramRun run;
        if (!child.Start(program, arguments, folder, dir / "run.out", {}, dir / "run.err"))
            return run;
        const std::optional<int> status = child.Wait(kRunTimeout);
        if (status && WIFEXITED(*status))
            run.exitCode = WEXITSTATUS(*status);
        run.out = testkit::ReadFile(dir / "run.out");
        run.err = testkit::ReadFile(dir / "run.err");
        fs::remove(dir / "run.out");
        fs::remove(dir / "run.err");
        return run;
    }
    // The program in a working folder of its own, `work` under the test's folder.
    ProgramRun RunVantora(const std::vector<std::string>& arguments, const fs::path& work) {
        fs::create_directories(work);
        return RunProgram(testkit::ProgramUnderTest(), arguments, work);
    }
    void WriteFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

// The lists of a replay's output: everything from the first "#" section head on (the figures
// before it measure the run).
std::string ListsOf(const std::string& replayOutput) {
    if (replayOutput.rfind("#", 0) == 0)
        return replayOutput;
    const size_t at = replayOutput.find("\n#");
    return at == std::string::npos ? std::string() : replayOutput.substr(at + 1);
}

TEST_F(ProgramCommandLineTest, AnswersWithoutStartingAnything) {
    WriteFile(dir / "given" / "a.pcap",
              testkit::ReadFile(testkit::SharedTestData("wiki__aaa.pcap")));
    WriteFile(dir / "given" / "b.pcap",
              testkit::ReadFile(testkit::SharedTestData("wiki__aaa.pcap")));
    WriteFile(dir / "given" / "site.cfg", "[Configuration]\nLogLevel=2\n");
    const std::string given = (dir / "given").string();
    const std::string usage =
        "Usage: vantora [-q | -beacon@HOST:PORT N] [OPTIONS-FILE] [CAPTURE-FILE]\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string out; // what stdout begins with ("" for nothing at all)
        std::string err; // what stderr begins with ("" for nothing at all)
    } cases[] = {
        {"--help", {"--help"}, 0, usage, ""},
        {"-h", {"-h"}, 0, usage, ""},
        {"-h among others", {"-q", "-h", given + "/a.pcap"}, 0, usage, ""},
        {"--version", {"--version"}, 0, "vantora 3.12.1\n", ""},
        {"an unknown option",
         {"-q", "-x"},
         10,
         "",
         "vantora: unknown option '-x'\nTry 'vantora --help' for more information.\n"},
        {"a long option of another program",
         {"--quiet"},
         10,
         "",
         "vantora: unknown option '--quiet'"},
        {"two captures",
         {"-q", given + "/a.pcap", given + "/b.pcap"},
         10,
         "",
         "vantora: '" + given + "/b.pcap': one options file and one capture file at most"},
        {"two options files", {given + "/site.cfg", given + "/site.cfg"}, 10, "", "vantora: '"},
        {"a missing capture",
         {"-q", given + "/none.pcap"},
         11,
         "",
         "vantora: cannot read '" + given + "/none.pcap': No such file or directory\n"},
        {"a missing options file",
         {given + "/none.cfg"},
         11,
         "",
         "vantora: cannot read '" + given + "/none.cfg': No such file or directory\n"},
        {"a folder for a file",
         {"-q", given},
         11,
         "",
         "vantora: cannot read '" + given + "': not a regular file\n"},
    };
    for (const auto& c : cases) {
        const fs::path work = dir / "work";
        const ProgramRun run = RunVantora(c.arguments, work);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.err;
        if (c.out.empty())
            EXPECT_EQ(run.out, "") << c.name;
        else
            EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << c.name << "\n" << run.out;
        if (c.err.empty())
            EXPECT_EQ(run.err, "") << c.name;
        else
            EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.name << "\n" << run.err;
        // Nothing was made: no log, no lock file, no archive, no folders, no options file.
        EXPECT_TRUE(fs::is_empty(work)) << c.name;
        fs::remove_all(work);
    }
    // The usage names every option the program takes.
    const ProgramRun help = RunVantora({"--help"}, dir / "work");
    for (const char* option : {"-q", "-beacon@HOST:PORT N", "OPTIONS-FILE", "CAPTURE-FILE",
                               "-h, --help", "--version", "10 a usage error"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// `vantora -q CAPTURE` imports the file through the document's import, prints the replay
// program's lists of the same file (the same code prints both) and exits; the reports that
// Reports.cfg selects are written.
TEST_F(ProgramCommandLineTest, QuietImportPrintsTheReplaysListsAndWritesTheReports) {
#ifndef VANTORA_REPLAY_PROGRAM
    GTEST_SKIP() << "the replay program is not part of this build";
#else
    // Each with a call that tshark finds in it (its Call-ID, or the H.225.0 call's protocol),
    // and the Call Summary row of each call that ended in the file (the G.711 call has no BYE).
    const struct {
        const char* capture;
        const char* callText;
        const char* reportRow;
    } cases[] = {
        {"wiki__SIP_CALL_RTP_G711.pcap", "\t12013223@200.57.7.195\t", ""},
        {"heplify__sip_ipv4_tcp.pcap", "\t158936656982201062716@10.33.6.100\t",
         "\tPassed\t0\tSIP\t10.33.6.100\tsip:101@10.33.6.100\t\t10.33.6.101\t"},
        {"ndpi__h323.pcap", "call\tH.323\t", "\tPassed\t0\tH.323\t17.2.0.122\t\t\t17.2.0.124\t"},
    };
    const std::string reports = "[Reports]\nCall Summary=TRUE\n[Formats]\nCall Summary=2\n";
    for (const auto& c : cases) {
        const std::string capture = testkit::SharedTestData(c.capture).string();
        const fs::path work = dir / c.capture;
        const fs::path replayWork = work / "replay";
        WriteFile(work / "Reports.cfg", reports);
        WriteFile(replayWork / "Reports.cfg", reports);
        const ProgramRun quiet = RunVantora({"-q", capture}, work);
        const ProgramRun replay =
            RunProgram(VANTORA_REPLAY_PROGRAM, {"--reports", replayWork.string(), capture}, work);
        ASSERT_EQ(replay.exitCode, 0) << c.capture << "\n" << replay.err;
        EXPECT_EQ(quiet.exitCode, 0) << c.capture << "\n" << quiet.err;
        const std::string lists = ListsOf(replay.out);
        ASSERT_EQ(lists.rfind("# calls: ", 0), 0u) << c.capture << "\n" << replay.out;
        EXPECT_EQ(quiet.out, lists) << c.capture << "\n" << quiet.err;
        EXPECT_NE(quiet.out.find(c.callText), std::string::npos) << c.capture << "\n" << quiet.out;
        // The Call Summary that Reports.cfg selects, the replay's own to the byte.
        const std::string report = testkit::ReadFile(work / "Reports" / "CallSummary.txt");
        EXPECT_EQ(report.rfind("Call Duration\tCall Started\t", 0), 0u) << c.capture << report;
        EXPECT_EQ(report, testkit::ReadFile(replayWork / "Reports" / "CallSummary.txt"))
            << c.capture;
        if (*c.reportRow != '\0')
            EXPECT_NE(report.find(c.reportRow), std::string::npos) << c.capture << "\n" << report;
    }
#endif
}

// The Session Summary's H.323 columns count RAS beside H.225.0 and H.245. tshark:
// wiki__allen_test.pcap holds no TPKT and 9 RAS messages on UDP 1719 (RRQ 4, DRQ 3, ARQ 1 and
// a nonStandardMessage, which does not make a flow RAS): 8 are H.323 packets.
TEST_F(ProgramCommandLineTest, TheSessionSummaryCountsRasMessages) {
#ifndef VANTORA_REPLAY_PROGRAM
    GTEST_SKIP() << "the replay program is not part of this build";
#else
    const fs::path work = dir / "work";
    fs::create_directories(work);
    const ProgramRun replay = RunProgram(
        VANTORA_REPLAY_PROGRAM,
        {"--reports", work.string(), testkit::SharedTestData("wiki__allen_test.pcap").string()},
        work);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const std::vector<std::string> lines =
        testkit::ReadLines(work / "Reports" / "SessionSummary.txt");
    ASSERT_GE(lines.size(), 2u);
    auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        size_t begin = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', begin)) {
            out.push_back(line.substr(begin, tab - begin));
            begin = tab + 1;
        }
        out.push_back(line.substr(begin));
        return out;
    };
    const std::vector<std::string> head = cells(lines[0]);
    const std::vector<std::string> row = cells(lines[1]);
    const auto column = std::find(head.begin(), head.end(), "Total H.323 Packets");
    ASSERT_NE(column, head.end()) << lines[0];
    ASSERT_GT(row.size(), static_cast<size_t>(column - head.begin()));
    EXPECT_EQ(row[column - head.begin()], "8") << lines[1];
#endif
}

// Without a window, the alerts and alarms that a capture's streams raise leave their rows in
// the Alert and Alarm Summary (ProgramViewTest finds the same with the window). Any jitter is an
// alert here; tshark: both RTP streams of the G.711 call have jitter above 0.
TEST_F(ProgramCommandLineTest, QuietImportWritesTheAlertAndAlarmRowsOfItsStreams) {
    const fs::path work = dir / "work";
    fs::create_directories(work);
    testkit::WriteAlertReportSettings(work);
    const ProgramRun run =
        RunVantora({"-q", testkit::SharedTestData("wiki__SIP_CALL_RTP_G711.pcap").string()}, work);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string alerts;
    std::string alarms;
    EXPECT_GE(testkit::AlertReportRows(work / "Reports" / "AlertSummary.txt",
                                       "Audio Jitter High Alert", &alerts),
              1)
        << alerts;
    EXPECT_GE(testkit::AlertReportRows(work / "Reports" / "AlarmSummary.txt",
                                       "Audio Jitter High Alarm", &alarms),
              1)
        << alarms;
}

// The local peer of a quiet import: its identity is the peer file's section of instance 1
// and outlives the run, and at the end the log (at level Info) holds its status document and its
// site summary of the session, both read back with the peer document reader. tshark:
// wiki__sip-rtp-g711.pcap holds 2 INVITE dialogs, both answered; one ends with its BYE, the
// other is still up when the capture ends, so the session counts 1 finished call, completed, and
// the status document 1 call the peer runs. With
// "Trace Peer Messages" on the run keeps "PeerTrace.txt" (no message was sent, so it is empty);
// off, there is none.
TEST_F(ProgramCommandLineTest, QuietImportKeepsTheLocalPeerAndCountsItsCalls) {
    const std::string capture = testkit::SharedTestData("wiki__sip-rtp-g711.pcap").string();
    // The document logged on the line that starts with `head`, as the reader reads it.
    auto documentAfter = [](const std::string& log, const std::string& head) {
        const size_t at = log.find(head);
        if (at == std::string::npos)
            return std::string();
        const size_t start = at + head.size();
        return log.substr(start, log.find('\n', start) - start);
    };
    auto firstChild = [](const CPeerFabric& reader) -> CFabricElement* {
        CFabricElement::Position position = 0;
        return reader.GetRoot() != nullptr ? reader.GetRoot()->GetFirstChild(position) : nullptr;
    };

    const struct {
        const char* name;
        bool withPeerFile;
        bool trace;
    } cases[] = {{"with its peer file", true, true}, {"making its peer file", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = dir / (c.withPeerFile ? "given" : "made");
        const std::string peerFile =
            "[Instance 1]\nPeer Name=Probe \"Seven\"\nPeer ID=probe-7\nPeer Address=127.0.0.7\n"
            "Peer Port=5998\nPeer Type=0\nPeer Lifespan=1\nPeer Privacy=0\nPeer Mode=8\n"
            "Reporting Station=Station 7\n";
        if (c.withPeerFile)
            WriteFile(work / "Vantora.prs", peerFile);
        WriteFile(work / "Vantora.cfg",
                  std::string("[Configuration]\nLogLevel=3\nTrace Peer Messages=") +
                      (c.trace ? "TRUE" : "FALSE") + "\n");
        const ProgramRun run = RunVantora({"-q", capture}, work);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string log = testkit::ReadFile(work / "Vantora.log");

        CPeerFabric status;
        const std::string statusText =
            documentAfter(log, "Peer fabric: status of the local peer: ");
        ASSERT_TRUE(status.ParseDocument(statusText)) << log;
        const auto* element = dynamic_cast<const CStatusElement*>(firstChild(status));
        ASSERT_NE(element, nullptr) << statusText;
        EXPECT_EQ(element->type, 0);
        EXPECT_EQ(element->calls, 1) << statusText;
        if (c.withPeerFile) {
            EXPECT_EQ(status.GetRoot()->GetPeerId(), "probe-7");
            EXPECT_EQ(element->name, "Probe \"Seven\"");
            EXPECT_EQ(element->addr, "127.0.0.7");
            EXPECT_EQ(element->port, 5998);
            EXPECT_EQ(element->lifespan, 1);
            EXPECT_EQ(element->privacy, 0);
            EXPECT_EQ(element->mode, 8);
            // The file was read, not rewritten.
            EXPECT_EQ(testkit::ReadFile(work / "Vantora.prs"), peerFile);
        } else {
            EXPECT_EQ(status.GetRoot()->GetPeerId().rfind("vantora-", 0), 0u) << statusText;
            EXPECT_NE(testkit::ReadFile(work / "Vantora.prs")
                          .find("Peer ID=" + status.GetRoot()->GetPeerId()),
                      std::string::npos);
        }

        CPeerFabric summary;
        const std::string summaryText =
            documentAfter(log, "Peer fabric: site summary of the session: ");
        ASSERT_TRUE(summary.ParseDocument(summaryText)) << log;
        EXPECT_EQ(summary.GetRoot()->GetPeerId(), status.GetRoot()->GetPeerId());
        const auto* site = dynamic_cast<const CSiteSummaryElement*>(firstChild(summary));
        ASSERT_NE(site, nullptr) << summaryText;
        EXPECT_EQ(site->rca, 1) << summaryText;
        EXPECT_EQ(site->rcc, 1) << summaryText;
        EXPECT_EQ(site->cac, 0) << summaryText;
        EXPECT_EQ(fs::exists(work / "PeerTrace.txt"), c.trace);

        // The next run of the same instance is the same peer.
        const std::string firstId = status.GetRoot()->GetPeerId();
        const ProgramRun again = RunVantora({"-q", capture}, work);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        CPeerFabric next;
        ASSERT_TRUE(next.ParseDocument(documentAfter(testkit::ReadFile(work / "Vantora.log"),
                                                     "Peer fabric: status of the local peer: ")));
        EXPECT_EQ(next.GetRoot()->GetPeerId(), firstId);
    }
}

// A capture the loaders refuse ends the program with libpcap's own reason, and no lists.
TEST_F(ProgramCommandLineTest, CaptureThatCannotBeImportedIsAClearError) {
    // A libpcap magic and then less than the rest of a file header.
    const std::string truncated("\xd4\xc3\xb2\xa1\x02\x00", 6);
    WriteFile(dir / "given" / "cut.pcap", truncated);
    const ProgramRun run = RunVantora({"-q", (dir / "given" / "cut.pcap").string()}, dir / "work");
    EXPECT_EQ(run.exitCode, 12) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("vantora: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Unable To Open File With libpcap."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("truncated"), std::string::npos) << run.err;
}

// A live start whose selected adapter does not exist says which and why, ends a quiet run with
// the no-adapter code, and leaves the user's options file as the user wrote it.
TEST_F(ProgramCommandLineTest, MissingAdapterEndsAQuietRunAndKeepsTheOptionsFile) {
    const struct {
        const char* name;
        std::string options;
    } cases[] = {
        {"as the program writes it",
         "[Configuration]\nExited Cleanly=TRUE\nNetwork Adapter=nosuchdev0\nAutoStart=TRUE\n"},
        {"as a user writes it",
         "; probe at the edge\r\n[Configuration]\r\n  Network Adapter = nosuchdev0 \r\n"
         "AutoStart=true\r\nExited Cleanly = True\r\nLogLevel=2\r\nSite=north\r\n"},
    };
    for (const auto& c : cases) {
        const fs::path work = dir / "work";
        WriteFile(work / "Vantora.cfg", c.options);
        const ProgramRun run = RunVantora({"-q"}, work);
        if (run.err.find("No Network Adapters detected") != std::string::npos)
            GTEST_SKIP() << "libpcap lists no adapter here";
        EXPECT_EQ(run.exitCode, 4) << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find("vantora: the Network Adapter \"nosuchdev0\" does not exist on "
                               "this system\n"),
                  std::string::npos)
            << c.name << "\n"
            << run.err;
        const std::string log = testkit::ReadFile(work / "Vantora.log");
        EXPECT_NE(log.find("The Network Adapter \"nosuchdev0\" does not exist on this system"),
                  std::string::npos)
            << c.name << "\n"
            << log;
        EXPECT_EQ(testkit::ReadFile(work / "Vantora.cfg"), c.options) << c.name;
        fs::remove_all(work);
    }
}

// An adapter that exists but that the program has no right to open: the start names it and
// libpcap's reason, a quiet run ends with the no-adapter code, and the options file stays. As
// root the test takes the capture capabilities away from the program with setpriv.
TEST_F(ProgramCommandLineTest, AdapterWithoutTheRightToCaptureEndsAQuietRunAndSaysWhy) {
    std::vector<std::string> command = {testkit::ProgramUnderTest(), "-q"};
    if (geteuid() == 0) {
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "setpriv (util-linux) is needed to run without capture rights as root";
        command.insert(command.begin(),
                       {"/usr/bin/setpriv", "--bounding-set", "-net_raw,-net_admin", "--inh-caps",
                        "-net_raw,-net_admin", "--"});
    }
    const std::string options =
        "[Configuration]\nExited Cleanly=TRUE\nNetwork Adapter=lo\nAutoStart=TRUE\n";
    const fs::path work = dir / "work";
    WriteFile(work / "Vantora.cfg", options);
    const std::vector<std::string> arguments(command.begin() + 1, command.end());
    const ProgramRun run = RunProgram(command.front(), arguments, work);
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("vantora: the Network Adapter \"lo\" cannot be opened: "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Operation not permitted"), std::string::npos) << run.err;
    EXPECT_EQ(testkit::ReadFile(work / "Vantora.cfg"), options);
}

} // namespace
