// The crash report, watched from outside: a small program (helpers/CrashChild.cpp) opens a
// log, installs the handler and crashes in the way each test asks; the test reads its exit
// status and the report it left in the log.
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Where a line's level tag and text begin (after the time stamp).
constexpr size_t kTagColumn = 25;
constexpr size_t kTextColumn = 39;

struct CrashOutcome {
    std::optional<int> status; // the wait status; nullopt when the program never ended
    std::vector<std::string> lines;
    std::string crashingThread; // its id, as the program noted it before crashing
    std::string restarts;       // what the stand-in for the system's restart recorded
    std::string rebootNotes;    // "reboot.txt"

    std::string Text(size_t i) const {
        return lines[i].size() > kTextColumn ? lines[i].substr(kTextColumn) : "";
    }
    std::string Tag(size_t i) const { return lines[i].substr(kTagColumn, 9); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (size_t i = 0; i < lines.size(); ++i)
            texts.push_back(Text(i));
        return texts;
    }
    bool Has(const std::string& text) const {
        std::vector<std::string> texts = Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    bool HasMatch(const std::string& pattern) const {
        std::regex expression(pattern);
        for (const std::string& text : Texts()) {
            if (std::regex_match(text, expression))
                return true;
        }
        return false;
    }
    int Count(const std::string& text) const {
        std::vector<std::string> texts = Texts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    std::string Log() const {
        std::string log;
        for (const std::string& line : lines)
            log += line + "\n";
        return log;
    }
    int TerminatingSignal() const { return status && WIFSIGNALED(*status) ? WTERMSIG(*status) : 0; }
};

CrashOutcome RunCrash(const std::string& how, const std::vector<std::string>& options = {}) {
    testkit::TempDir dir;
    std::vector<std::string> arguments = {how};
    arguments.insert(arguments.end(), options.begin(), options.end());
    testkit::ChildProcess child;
    CrashOutcome outcome;
    if (!child.Start(CRASH_CHILD_PROGRAM, arguments, dir.Path(), dir / "output.txt")) {
        ADD_FAILURE() << "the crash program did not start";
        return outcome;
    }
    outcome.status = child.Wait(60s);
    std::istringstream log(testkit::ReadFile(dir / "crash.log"));
    for (std::string line; std::getline(log, line);)
        outcome.lines.push_back(line);
    outcome.crashingThread = testkit::ReadFile(dir / "crashing-thread.txt");
    outcome.restarts = testkit::ReadFile(dir / "restart.txt");
    outcome.rebootNotes = testkit::ReadFile(dir / "reboot.txt");
    return outcome;
}

const std::string kStars64(64, '*');
const std::string kStars63(63, '*');
const char* const kAccessViolationText = "The thread tried to read from or write to a virtual "
                                         "address for which it does not have the appropriate "
                                         "access.";

// One expected line of a report: its text as it stands, or a pattern it must match.
struct ReportLine {
    std::string text;
    bool pattern = false;
};
ReportLine Exact(std::string text) {
    return {std::move(text), false};
}
ReportLine Matching(std::string pattern) {
    return {std::move(pattern), true};
}

TEST(CrashReportTest, AWriteToAddressZeroInACaptureThreadIsReportedLineByLine) {
    CrashOutcome crash = RunCrash("write-null");
    ASSERT_TRUE(crash.status.has_value()) << "the crashed program never ended";
    EXPECT_EQ(crash.TerminatingSignal(), SIGSEGV);
    ASSERT_FALSE(crash.crashingThread.empty());

    std::vector<ReportLine> expected = {
        Exact(""),
        Exact(kStars64),
        Exact(kStars63),
        Exact("**  Probe Critical Error Handler: An exception has occured.   **"),
        Exact(kStars64),
        Exact(kStars64),
        Exact(""),
        Exact("  Exception Code:     0xc0000005"),
        Exact(std::string("  Exception Text:     ") + kAccessViolationText),
        Exact("  Exception Flags:    0"),
        Exact("  Exception Type:     continuable"),
        Matching("  Exception Address:  0x[0-9a-f]{8,} [0-9a-f]{2}:[0-9a-f]{8,} /.*/crash_child"),
        Exact("  Exception Params:   2"),
        Matching("  Exception Info:     0x[0-9a-f]{8,}"),
        Exact("  Exception Info:     An attempt was made to write to inaccessible data at address "
              "00000000."),
        Exact("  Exception Record:   0x00000000"),
        Exact(""),
        Exact("  ThreadID: " + crash.crashingThread + ", Name: Packet_Analyzer"),
        Exact(""),
        Exact("  Registers:"),
#if defined(__x86_64__)
        Matching("  RAX:[0-9a-f]{16}"),
        Matching("  RBX:[0-9a-f]{16}"),
        Matching("  RCX:[0-9a-f]{16}"),
        Matching("  RDX:[0-9a-f]{16}"),
        Matching("  RSI:[0-9a-f]{16}"),
        Matching("  RDI:[0-9a-f]{16}"),
        Matching("  R8: [0-9a-f]{16}"),
        Matching("  R9: [0-9a-f]{16}"),
        Matching("  R10:[0-9a-f]{16}"),
        Matching("  R11:[0-9a-f]{16}"),
        Matching("  R12:[0-9a-f]{16}"),
        Matching("  R13:[0-9a-f]{16}"),
        Matching("  R14:[0-9a-f]{16}"),
        Matching("  R15:[0-9a-f]{16}"),
        Matching("  CS:RIP:0033:[0-9a-f]{16}"),
        Matching("  SS:RSP:[0-9a-f]{4}:[0-9a-f]{16}  RBP:[0-9a-f]{16}"),
        Matching("  FS:[0-9A-F]{4}  GS:[0-9A-F]{4}"),
        Matching("  Flags:[0-9a-f]{8}"),
#endif
        Exact(""),
    };
    ASSERT_EQ(crash.lines.size(), expected.size()) << crash.Log();
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].pattern)
            EXPECT_TRUE(std::regex_match(crash.Text(i), std::regex(expected[i].text)))
                << "line " << i << ": " << crash.lines[i];
        else
            EXPECT_EQ(crash.Text(i), expected[i].text) << "line " << i;
    }
    // Override lines carry no level; every other line of the report is an error.
    for (size_t i = 0; i < crash.lines.size(); ++i)
        EXPECT_EQ(crash.Tag(i), i == 16 || i == 18 ? "         " : "[Error  ]") << "line " << i;
    EXPECT_FALSE(crash.Has("ExceptionHandler: Rebooting ..."));

#if defined(__x86_64__)
    // The faulting instruction is where the processor stopped.
    std::smatch address;
    std::string addressLine = crash.Text(11);
    ASSERT_TRUE(std::regex_search(addressLine, address, std::regex("0x([0-9a-f]+)")));
    EXPECT_EQ(crash.Text(34).substr(std::string("  CS:RIP:0033:").size()),
              std::string(16 - address[1].length(), '0') + address[1].str());
#endif
}

struct SignalCase {
    const char* how;
    int signal;
    const char* code;
    const char* text;
    const char* type;
    int params;
    const char* infoPattern; // the line after the information array's address; "" for none
    const char* thread;
    const char* module; // a part of the module path that holds the exception address
};

// Processor faults of each kind, raised by the faulting instruction itself, and the two ends
// that have no faulting instruction: an abort, and a signal sent on purpose.
TEST(CrashReportTest, EachFatalSignalIsReportedWithItsCodeAndEndsTheProgramWithIt) {
    const SignalCase cases[] = {
        {"read-null", SIGSEGV, "0xc0000005", kAccessViolationText, "continuable", 2,
         "An attempt was made to read from inaccessible data at address 00000000\\.",
         "Packet_Analyzer", "crash_child"},
        {"bus", SIGBUS, "0xc0000006",
         "The thread tried to access a page that was not present, and the system was unable to "
         "load the page. For example, this exception might occur if a network connection is "
         "lost while running a program over the network.",
         "continuable", 2,
         "An attempt was made to read from inaccessible data at address [0-9a-f]{8,}\\.",
         "Packet_Analyzer", "crash_child"},
        {"divide", SIGFPE, "0xc0000094",
         "The thread tried to divide an integer value by an integer divisor of zero.",
         "continuable", 0, "", "Packet_Analyzer", "crash_child"},
        {"illegal", SIGILL, "0xc000001d", "The thread tried to execute an invalid instruction.",
         "continuable", 0, "", "Packet_Analyzer", "crash_child"},
        {"abort", SIGABRT, "0x40000015",
         "The program ended itself (abort): a failed check, or an exception that nothing "
         "caught.",
         "non-continuable", 0, "", "Packet_Analyzer", "libc"},
        {"send-segv", SIGSEGV, "0xc0000005", kAccessViolationText, "non-continuable", 0, "",
         "Packet_Analyzer", "libc"},
        {"stack-overflow", SIGSEGV, "0xc0000005", kAccessViolationText, "continuable", 2,
         "An attempt was made to write to inaccessible data at address [0-9a-f]{8,}\\.", "IPThread",
         "crash_child"},
        {"main-write-null", SIGSEGV, "0xc0000005", kAccessViolationText, "continuable", 2,
         "An attempt was made to write to inaccessible data at address 00000000\\.",
         "Vantora Application", "crash_child"},
        {"unregistered", SIGSEGV, "0xc0000005", kAccessViolationText, "continuable", 2,
         "An attempt was made to write to inaccessible data at address 00000000\\.", "<not found>",
         "crash_child"},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.how);
        CrashOutcome crash = RunCrash(c.how);
        ASSERT_TRUE(crash.status.has_value()) << "the crashed program never ended";
        EXPECT_EQ(crash.TerminatingSignal(), c.signal);
        EXPECT_EQ(crash.Count("**  Probe Critical Error Handler: An exception has occured.   **"),
                  1);
        EXPECT_TRUE(crash.Has(std::string("  Exception Code:     ") + c.code));
        EXPECT_TRUE(crash.Has(std::string("  Exception Text:     ") + c.text));
        EXPECT_TRUE(crash.Has(std::string("  Exception Flags:    ") +
                              (std::string(c.type) == "continuable" ? "0" : "1")));
        EXPECT_TRUE(crash.Has(std::string("  Exception Type:     ") + c.type));
        EXPECT_TRUE(crash.HasMatch(std::string("  Exception Address:  0x[0-9a-f]{8,} "
                                               "[0-9a-f]{2}:[0-9a-f]{8,} /.*") +
                                   c.module + ".*"));
        EXPECT_TRUE(crash.Has("  Exception Params:   " + std::to_string(c.params)));
        if (*c.infoPattern)
            EXPECT_TRUE(crash.HasMatch(std::string("  Exception Info:     ") + c.infoPattern));
        else
            EXPECT_EQ(crash.Count("  Exception Info:     Undocumented error with parameters."), 0);
        EXPECT_TRUE(crash.Has("  ThreadID: " + crash.crashingThread + ", Name: " + c.thread));
        EXPECT_TRUE(crash.Has("  Registers:"));
        EXPECT_TRUE(crash.HasMatch("  Flags:[0-9a-f]{8}"));
    }
}

TEST(CrashReportTest, TwoThreadsCrashingAtOnceGiveOneWholeReport) {
    CrashOutcome crash = RunCrash("two-threads");
    ASSERT_TRUE(crash.status.has_value()) << "the crashed program never ended";
    EXPECT_EQ(crash.TerminatingSignal(), SIGSEGV);
    EXPECT_EQ(crash.Count("**  Probe Critical Error Handler: An exception has occured.   **"), 1);
    EXPECT_EQ(crash.Count("  Registers:"), 1);
    EXPECT_TRUE(crash.HasMatch("  ThreadID: [0-9]+, Name: Packet_Analyzer"));
    EXPECT_TRUE(crash.HasMatch("  Flags:[0-9a-f]{8}"));
}

// Only an unattended station (quiet mode) with "Reboot Station" on restarts after a crash.
TEST(CrashReportTest, AQuietStationWithRebootStationOnRestartsAfterTheReport) {
    struct RebootCase {
        std::vector<std::string> options;
        bool restarts;
    };
    const RebootCase cases[] = {
        {{"quiet", "reboot-station"}, true},
        {{"reboot-station"}, false},
        {{"quiet"}, false},
        {{}, false},
    };
    for (const RebootCase& c : cases) {
        std::string label;
        for (const std::string& option : c.options)
            label += option + " ";
        SCOPED_TRACE(label);
        CrashOutcome crash = RunCrash("write-null", c.options);
        ASSERT_TRUE(crash.status.has_value()) << "the crashed program never ended";
        EXPECT_EQ(crash.TerminatingSignal(), SIGSEGV);
        ASSERT_FALSE(crash.lines.empty());
        if (!c.restarts) {
            EXPECT_FALSE(crash.Has("ExceptionHandler: Rebooting ..."));
            EXPECT_EQ(crash.restarts, "");
            EXPECT_EQ(crash.rebootNotes, "");
            continue;
        }
        // The restart follows the whole report.
        EXPECT_EQ(crash.Text(crash.lines.size() - 1), "ExceptionHandler: Rebooting ...");
        EXPECT_EQ(crash.Tag(crash.lines.size() - 1), "[Error  ]");
        EXPECT_TRUE(crash.HasMatch("  Flags:[0-9a-f]{8}"));
        EXPECT_EQ(crash.restarts, "restart requested\n");
        EXPECT_NE(crash.rebootNotes.find("Rebooting workstation..."), std::string::npos);
    }
}

} // namespace
