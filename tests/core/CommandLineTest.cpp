#include "core/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, TextForms) {
    const struct {
        const char* text;
        bool quiet;
        bool beacon;
        const char* optionsFile;
    } cases[] = {
        {"", false, false, ""},
        {"   ", false, false, ""},
        {"-q", true, false, ""},
        {"  -q  ", true, false, ""},
        {"-beacon@daemon:5060 3", false, true, ""},
        {"/etc/vantora/site.cfg", false, false, "/etc/vantora/site.cfg"},
        // Options are whole words: a path holding "-q" or "-beacon" is still a path.
        {"/data/my-queue.cfg", false, false, "/data/my-queue.cfg"},
        {"/data/x-beacon.cfg", false, false, "/data/x-beacon.cfg"},
        {" /data/with blank.cfg ", false, false, "/data/with blank.cfg"},
        {"-quiet", false, false, "-quiet"},
    };
    for (const auto& c : cases) {
        CCommandLine line = CCommandLine::FromText(c.text);
        EXPECT_EQ(line.quiet, c.quiet) << c.text;
        EXPECT_EQ(line.beacon, c.beacon) << c.text;
        EXPECT_EQ(line.optionsFile, c.optionsFile) << c.text;
    }
}

TEST(CommandLineTest, DaemonAddress) {
    const struct {
        const char* text;
        const char* host;
        int port;
        const char* instanceText;
        int instance;
    } cases[] = {
        {"-beacon@daemon.example:5060 3", "daemon.example", 5060, "3", 3},
        {"-beacon@daemon.example", "daemon.example", 0, "", 0},
        {"-beacon@host:abc 3", "host", 0, "abc 3", 0},
        {"-beacon@host:99999 1", "host", 0, "1", 1},
        {"-beacon@127.0.0.1:998", "127.0.0.1", 998, "", 0},
        {"-beacon", "", 0, "", 0},
        {"-q -beacon@h:1 2", "h", 1, "2", 2},
    };
    for (const auto& c : cases) {
        CCommandLine line = CCommandLine::FromText(c.text);
        EXPECT_TRUE(line.beacon) << c.text;
        EXPECT_TRUE(line.IsQuiet()) << c.text;
        EXPECT_EQ(line.daemonHost, c.host) << c.text;
        EXPECT_EQ(line.daemonPort, c.port) << c.text;
        EXPECT_EQ(line.daemonInstanceText, c.instanceText) << c.text;
        EXPECT_EQ(line.daemonInstance, c.instance) << c.text;
    }
}

TEST(CommandLineTest, Arguments) {
    CCommandLine line = CCommandLine::FromArguments({"-beacon@h:7000", "4", "-x", "my file.cfg"});
    EXPECT_TRUE(line.beacon);
    EXPECT_EQ(line.daemonHost, "h");
    EXPECT_EQ(line.daemonPort, 7000);
    EXPECT_EQ(line.daemonInstance, 4);
    EXPECT_EQ(line.optionsFile, "my file.cfg");
    EXPECT_EQ(line.unknownOptions, std::vector<std::string>{"-x"});

    // The word after the daemon address is its instance only when it is no option.
    line = CCommandLine::FromArguments({"-beacon@h:7000", "-q"});
    EXPECT_TRUE(line.quiet);
    EXPECT_EQ(line.daemonInstanceText, "");
    EXPECT_TRUE(CCommandLine::FromArguments({}).IsEmpty());
}

// Files are told apart by the caller's test (the program reads their first bytes); options
// are whole words, and what the program cannot run with is named.
TEST(CommandLineTest, OptionsFilesAndUsageProblems) {
    const auto isCapture = [](const std::string& word) {
        return word.size() > 5 && word.substr(word.size() - 5) == ".pcap";
    };
    const struct {
        std::vector<std::string> arguments;
        bool quiet, help, version;
        const char* optionsFile;
        const char* captureFile;
        const char* problem;
    } cases[] = {
        {{"--help"}, false, true, false, "", "", ""},
        {{"-q", "-h"}, true, true, false, "", "", ""},
        {{"--version"}, false, false, true, "", "", ""},
        {{"-q", "a.pcap"}, true, false, false, "", "a.pcap", ""},
        {{"site.cfg", "a.pcap"}, false, false, false, "site.cfg", "a.pcap", ""},
        {{"a.pcap", "site.cfg"}, false, false, false, "site.cfg", "a.pcap", ""},
        {{"-q", "a.pcap", "b.pcap"},
         true,
         false,
         false,
         "",
         "a.pcap",
         "'b.pcap': one options file and one capture file at most can be given"},
        {{"x.cfg", "y.cfg"},
         false,
         false,
         false,
         "x.cfg",
         "",
         "'y.cfg': one options file and one capture file at most can be given"},
        {{"-q", "-x", "a.pcap"}, true, false, false, "", "a.pcap", "unknown option '-x'"},
        {{"--quiet"}, false, false, false, "", "", "unknown option '--quiet'"},
        {{"-"}, false, false, false, "", "", "unknown option '-'"},
    };
    for (const auto& c : cases) {
        const CCommandLine line = CCommandLine::FromArguments(c.arguments, isCapture);
        const std::string name = c.arguments.front();
        EXPECT_EQ(line.quiet, c.quiet) << name;
        EXPECT_EQ(line.help, c.help) << name;
        EXPECT_EQ(line.version, c.version) << name;
        EXPECT_EQ(line.optionsFile, c.optionsFile) << name;
        EXPECT_EQ(line.captureFile, c.captureFile) << name;
        EXPECT_EQ(line.UsageProblem(), c.problem) << name;
    }
    // A capture alone chooses no options: the line is as empty as none.
    EXPECT_TRUE(CCommandLine::FromArguments({"a.pcap"}, isCapture).IsEmpty());
    // Without a test every file is the options file, as a text command line has it.
    EXPECT_EQ(CCommandLine::FromArguments({"a.pcap"}).optionsFile, "a.pcap");
}

} // namespace
