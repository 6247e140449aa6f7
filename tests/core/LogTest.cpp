#include "core/Log.h"

#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

LogClockReading g_now;
LogClockReading FakeClock() {
    return g_now;
}

void SetNow(int day, int hour, int minute, int second, int millisecond = 0) {
    g_now.year = 2012;
    g_now.month = 3;
    g_now.day = day;
    g_now.hour = hour;
    g_now.minute = minute;
    g_now.second = second;
    g_now.millisecond = millisecond;
    g_now.steadyMilliseconds =
        ((day * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + millisecond;
}

// The text of a written line (after the arrow).
std::string TextOf(const std::string& line) {
    return line.size() > 39 ? line.substr(39) : "";
}

// A whole line of the concurrency test, as one of its writers wrote it.
bool IsWriterLine(const std::string& line) {
    auto matchesAll = [](const std::string& text, const char* format) {
        int a = 0, b = 0, used = -1;
        std::sscanf(text.c_str(), format, &a, &b, &used);
        return used == static_cast<int>(text.size());
    };
    const char* pattern = "99/99/9999 99:99:99:999";
    if (line.compare(0, 39, std::string(39, ' ')) == 0)
        return matchesAll(line.substr(39), "writer %d continued%n%n");
    if (line.size() < 39)
        return false;
    for (size_t i = 0; pattern[i]; ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        if (pattern[i] == '9' ? !digit : line[i] != pattern[i])
            return false;
    }
    std::string fields = line.substr(23, 16);
    std::string text = line.substr(39);
    if (fields == "  [Info   ] --> ")
        return matchesAll(text, "writer %d line %d%n");
    if (fields == "  [TRACE  ] --> ")
        return matchesAll(text, "writer %d trace %d%n");
    if (fields == "            --> ")
        return matchesAll(text, "closing round %d%n%n");
    return false;
}

std::string g_openErrorName;
void RecordOpenError(const std::string& name, const std::string&) {
    g_openErrorName = name;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetNow(7, 14, 5, 9, 42);
        SetLogClockSource(FakeClock);
        SetMaxFileCount(10000);
        SetCreatedFileCount(0);
        DiskWritesStopped = false;
    }
    void TearDown() override {
        CloseLogFile();
        SetLogClockSource(nullptr);
        SetLogOpenErrorHandler(nullptr);
        SetMaxFileCount(10000);
        SetCreatedFileCount(0);
        DiskWritesStopped = false;
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    testkit::TempDir m_dir;
};

TEST_F(LogTest, LinesComeOutByteForByte) {
    ASSERT_TRUE(OpenLogFile(Path("trace.log"), true, LOG_WARNING));
    LogDebug("filtered %d", 1);
    LogContinuation("continues a filtered line");
    LogWarning("disk %s at %d%%", "C:", 93);
    LogContinuation("second line of the warning");
    SetNow(7, 14, 5, 10, 7);
    LogError("error");
    LogTraceText("filtered trace text");
    LogOverride("override at level %d", 4);
    LogNewLine();
    SetLogLevel(LOG_NONE);
    LogError("filtered at level 6");
    LogOverride("still written");
    SetLogLevel(LOG_TRACE);
    LogTraceText("100% as is");
    LogDebug("d");
    LogInfo("i");
    CloseLogFile();

    const char* golden = "03/07/2012 14:05:09:042  [Warning] --> disk C: at 93%\n"
                         "                                       second line of the warning\n"
                         "03/07/2012 14:05:10:007  [Error  ] --> error\n"
                         "03/07/2012 14:05:10:007            --> override at level 4\n"
                         "\n"
                         "03/07/2012 14:05:10:007            --> still written\n"
                         "03/07/2012 14:05:10:007  [TRACE  ] --> 100% as is\n"
                         "03/07/2012 14:05:10:007  [Debug  ] --> d\n"
                         "03/07/2012 14:05:10:007  [Info   ] --> i\n";
    EXPECT_EQ(testkit::ReadFile(Path("trace.log")), golden);
}

// Text from the wire quoted in a line can neither start an entry of its own nor pass a control
// sequence on: a line of a text that starts with a stamp is indented as a continuation line, and
// control bytes and bytes of no UTF-8 character are written as "\xNN"; the program's own texts
// of several lines keep their layout.
TEST_F(LogTest, QuotedTextNeverForgesAnEntry) {
    ASSERT_TRUE(OpenLogFile(Path("wire.log"), true, LOG_INFO));
    LogWarning("To Header: Invalid SIP URL '%s'", "\x1b[2Jx\xff\x07");
    LogError("message:\r\n%s", "INVITE sip:a SIP/2.0\r\n01/01/2001 00:00:00:000  [Error  ] --> "
                               "forged\r\nbare\rcr\r\n");
    LogContinuation("%s", "01/01/2001 00:00:00:000 not first\n01/01/2001 00:00:00:000 second");
    LogInfo("\n\n*** PROGRAM ERROR ***\nIP Analyzer\n1700000000.000000\n");
    LogInfo("%s", "J\xc3\xbcrgen\ttab");
    CloseLogFile();

    const char* golden =
        "03/07/2012 14:05:09:042  [Warning] --> To Header: Invalid SIP URL '\\x1B[2Jx\\xFF\\x07'\n"
        "03/07/2012 14:05:09:042  [Error  ] --> message:\r\n"
        "INVITE sip:a SIP/2.0\r\n"
        "                                       01/01/2001 00:00:00:000  [Error  ] --> forged\r\n"
        "bare\\x0Dcr\r\n"
        "\n"
        "                                       01/01/2001 00:00:00:000 not first\n"
        "                                       01/01/2001 00:00:00:000 second\n"
        "03/07/2012 14:05:09:042  [Info   ] --> \n\n*** PROGRAM ERROR ***\nIP Analyzer\n"
        "1700000000.000000\n\n"
        "03/07/2012 14:05:09:042  [Info   ] --> J\xc3\xbcrgen\ttab\n";
    EXPECT_EQ(testkit::ReadFile(Path("wire.log")), golden);
}

TEST_F(LogTest, NoLogMeansNothingHappens) {
    EXPECT_FALSE(CloseLogFile());
    LogError("nowhere");
    LogOverride("nowhere");
    LogNewLine();
    SetLogLevel(2);
    SetLogConstraint(1, 1);
    EXPECT_EQ(GetLogLevel(), LOG_NONE);
    EXPECT_EQ(GetLogFileName(), "");
    int mode = -1;
    uint64_t limit = 0;
    EXPECT_FALSE(GetLogConstraint(mode, limit));
}

TEST_F(LogTest, OpenTwiceKeepsTheFirstLog) {
    ASSERT_TRUE(OpenLogFile(Path("a.log"), true, 3));
    EXPECT_FALSE(OpenLogFile(Path("b.log"), true, 5));
    EXPECT_EQ(GetLogFileName(), Path("a.log"));
    EXPECT_EQ(GetLogLevel(), 3);
    EXPECT_FALSE(std::filesystem::exists(Path("b.log")));
    EXPECT_TRUE(CloseLogFile());
    EXPECT_FALSE(CloseLogFile());
}

TEST_F(LogTest, LevelsOutOfRangeAreClamped) {
    ASSERT_TRUE(OpenLogFile(Path("clamp.log"), true, 99));
    EXPECT_EQ(GetLogLevel(), LOG_NONE);
    LogOverride("written");
    LogError("filtered");
    SetLogLevel(-4);
    EXPECT_EQ(GetLogLevel(), LOG_OVERRIDE);
    LogTrace("trace");
    CloseLogFile();
    auto lines = testkit::ReadLines(Path("clamp.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(TextOf(lines[0]), "written");
    EXPECT_EQ(TextOf(lines[1]), "trace");
}

TEST_F(LogTest, LongLinesAreNeverCut) {
    ASSERT_TRUE(OpenLogFile(Path("long.log"), true, 0));
    std::string text(100000, 'x');
    text += "END";
    LogInfo("%s", text.c_str());
    CloseLogFile();
    auto lines = testkit::ReadLines(Path("long.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TextOf(lines[0]), text);
}

TEST_F(LogTest, AFileThatCannotBeOpenedGivesFalseAndTheProgramGoesOn) {
    SetLogOpenErrorHandler(RecordOpenError);
    g_openErrorName.clear();
    std::string missing = Path("no-such-folder/trace.log");
    EXPECT_FALSE(OpenLogFile(missing, true, 0));
    EXPECT_EQ(g_openErrorName, missing);
    LogError("goes nowhere");
    EXPECT_EQ(GetLogLevel(), LOG_NONE);
    EXPECT_FALSE(OpenLogFile("", true, 0));
    // A folder in place of the file.
    std::filesystem::create_directory(Path("folder.log"));
    EXPECT_FALSE(OpenLogFile(Path("folder.log"), true, 0));
    EXPECT_TRUE(OpenLogFile(Path("good.log"), true, 0));
}

TEST_F(LogTest, NumberedNames) {
    struct Case {
        const char* base;
        int number;
        const char* name;
    } cases[] = {
        {"trace.log", 2, "trace.002.log"},
        {"Vantora.log", 1, "Vantora.001.log"},
        {"tracelog", 2, "002.tracelog"},
        {"a.b.log", 12, "a.b.012.log"},
        {"/var/log.d/trace", 3, "/var/log.d/003.trace"},
        {"/var/log.d/trace.txt", 1000, "/var/log.d/trace.1000.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberedLogFileName(c.base, c.number), c.name) << c.base;
}

TEST_F(LogTest, LevelNames) {
    const char* names[] = {"All (Log Everything)",
                           "Undefined (Internal Error)",
                           "Debug (High Verbosity)",
                           "Informational (Medium Verbosity)",
                           "Warnings & Errors (Low Verbosity)",
                           "Errors Only (Errors + Programatic Overrides)",
                           "None (Only Log Programatic Overrides)",
                           "Undefined (Internal Error)"};
    for (int level = 0; level < 8; ++level)
        EXPECT_STREQ(GetLogLevelName(level), names[level]);
    EXPECT_STREQ(GetLogLevelName(-1), "Undefined (Internal Error)");
}

TEST_F(LogTest, ConstraintInMegabytesAndMilliseconds) {
    ASSERT_TRUE(OpenLogFile(Path("c.log"), true, 0));
    int mode = -1;
    uint64_t limit = 0;
    ASSERT_TRUE(GetLogConstraint(mode, limit));
    EXPECT_EQ(mode, LOG_ROLL_SIZE);
    EXPECT_EQ(limit, 10485760u);
    SetLogConstraint(LOG_ROLL_SIZE, 2048);
    GetLogConstraint(mode, limit);
    EXPECT_EQ(limit, 2147483648u);
    SetLogConstraint(LOG_ROLL_PERIOD, 3600000);
    GetLogConstraint(mode, limit);
    EXPECT_EQ(mode, LOG_ROLL_PERIOD);
    EXPECT_EQ(limit, 3600000u);
}

// A line of exactly 1000 bytes, its text naming it.
void WriteThousandByteLine(CLog& log, int n) {
    std::string text = "line " + std::to_string(n);
    text.resize(1000 - 40, '.');
    log.Write(LOG_INFO, text.c_str());
}

TEST_F(LogTest, SizeRollOverAtTheLineThatPassesTheLimit) {
    CLog log(Path("size.log"), 0);
    log.SetConstraint(LOG_ROLL_SIZE, 1);
    ASSERT_TRUE(log.Open(true));
    // 1048 lines make 1,048,000 bytes; the 1049th passes 1,048,576.
    for (int n = 1; n <= 1050; ++n)
        WriteThousandByteLine(log, n);
    EXPECT_EQ(log.GetFileName(), Path("size.001.log"));
    log.Close();

    EXPECT_EQ(std::filesystem::file_size(Path("size.log")), 1048000u);
    auto second = testkit::ReadLines(Path("size.001.log"));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(TextOf(second[0]).substr(0, 10), "line 1049.");
    EXPECT_EQ(TextOf(second[1]).substr(0, 10), "line 1050.");
}

TEST_F(LogTest, AppendModeCountsWhatIsThere) {
    std::string name = Path("append.log");
    {
        std::ofstream old(name, std::ios::binary);
        old << std::string(1048576 - 1500, 'o') << '\n';
    }
    CLog log(name, 0);
    log.SetConstraint(LOG_ROLL_SIZE, 1);
    ASSERT_TRUE(log.Open(false));
    WriteThousandByteLine(log, 1);
    WriteThousandByteLine(log, 2); // passes the limit: first line of append.001.log
    log.Close();
    EXPECT_EQ(std::filesystem::file_size(name), 1048576u - 1500u + 1u + 1000u);
    auto second = testkit::ReadLines(Path("append.001.log"));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(TextOf(second[0]).substr(0, 7), "line 2.");
}

TEST_F(LogTest, TruncateEmptiesTheOldFile) {
    std::string name = Path("t.log");
    std::ofstream(name) << "old content\n";
    CLog log(name, 0);
    ASSERT_TRUE(log.Open(true));
    log.Write(LOG_OVERRIDE, "new");
    log.Close();
    EXPECT_EQ(testkit::ReadFile(name), "03/07/2012 14:05:09:042            --> new\n");
}

TEST_F(LogTest, ALogInUseElsewhereGetsTheNextNumberedName) {
    // The lock belongs to an open file, so a second and a third opening in this process meet
    // the same refusal as another process would.
    std::string name = Path("shared.log");
    CLog first(name, 0);
    CLog second(name, 0);
    CLog third(name, 0);
    ASSERT_TRUE(first.Open(true));
    ASSERT_TRUE(second.Open(true));
    ASSERT_TRUE(third.Open(false));
    EXPECT_EQ(first.GetFileName(), name);
    EXPECT_EQ(second.GetFileName(), Path("shared.001.log"));
    EXPECT_EQ(third.GetFileName(), Path("shared.002.log"));
    first.Write(LOG_OVERRIDE, "one");
    second.Write(LOG_OVERRIDE, "two");
    EXPECT_EQ(TextOf(testkit::ReadLines(name).at(0)), "one");
    EXPECT_EQ(TextOf(testkit::ReadLines(Path("shared.001.log")).at(0)), "two");

    // Truncating a file that another log holds would destroy its lines: it must not happen.
    first.Write(LOG_OVERRIDE, "still there");
    CLog fourth(name, 0);
    ASSERT_TRUE(fourth.Open(true));
    EXPECT_EQ(testkit::ReadLines(name).size(), 2u);
    EXPECT_EQ(fourth.GetFileName(), Path("shared.003.log"));

    // Once released, the plain name is free again.
    first.Close();
    CLog fifth(name, 0);
    ASSERT_TRUE(fifth.Open(false));
    EXPECT_EQ(fifth.GetFileName(), name);
}

TEST_F(LogTest, ASecondProcessGetsTheNextNumberedName) {
    std::string name = Path("process.log");
    CLog mine(name, 0);
    ASSERT_TRUE(mine.Open(true));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CLog theirs(name, 0);
        bool ok = theirs.Open(true) && theirs.GetFileName() == Path("process.001.log");
        theirs.Write(LOG_OVERRIDE, "child");
        ::_exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(TextOf(testkit::ReadLines(Path("process.001.log")).at(0)), "child");
}

TEST_F(LogTest, TimeOfDayRollsOnceADayAfterTheTime) {
    SetNow(7, 1, 0, 0);
    CLog log(Path("tod.log"), 0);
    log.SetConstraint(LOG_ROLL_TIME_OF_DAY, 2 * 3600000);
    ASSERT_TRUE(log.Open(true));
    struct Step {
        int day, hour, minute;
        const char* file;
    } steps[] = {
        {7, 1, 0, "tod.log"},      {7, 1, 59, "tod.log"},     {7, 2, 1, "tod.001.log"},
        {7, 3, 0, "tod.001.log"},  {7, 23, 0, "tod.001.log"}, {8, 1, 0, "tod.001.log"},
        {8, 2, 30, "tod.002.log"}, {8, 4, 0, "tod.002.log"},
    };
    for (const Step& step : steps) {
        SetNow(step.day, step.hour, step.minute, 0);
        log.Write(LOG_INFO, "x");
        EXPECT_EQ(log.GetFileName(), Path(step.file))
            << "day " << step.day << " " << step.hour << ":" << step.minute;
    }
    log.Close();
    EXPECT_EQ(testkit::ReadLines(Path("tod.log")).size(), 2u);
    EXPECT_EQ(testkit::ReadLines(Path("tod.001.log")).size(), 4u);
}

TEST_F(LogTest, TimeOfDayLogCreatedAfterTheTimeRollsAtItsFirstLine) {
    SetNow(7, 10, 0, 0);
    CLog log(Path("late.log"), 0);
    log.SetConstraint(LOG_ROLL_TIME_OF_DAY, 2 * 3600000);
    ASSERT_TRUE(log.Open(true));
    log.Write(LOG_INFO, "first");
    EXPECT_EQ(log.GetFileName(), Path("late.001.log"));
    SetNow(7, 11, 0, 0);
    log.Write(LOG_INFO, "second");
    EXPECT_EQ(log.GetFileName(), Path("late.001.log"));
}

TEST_F(LogTest, TimeOfDayCatchesATimePassedInSilenceOverMidnight) {
    SetNow(7, 22, 0, 0);
    CLog log(Path("eve.log"), 0);
    log.SetConstraint(LOG_ROLL_TIME_OF_DAY, 23 * 3600000);
    ASSERT_TRUE(log.Open(true));
    log.Write(LOG_INFO, "22:00");
    SetNow(8, 0, 30, 0); // 23:00 passed with no line
    log.Write(LOG_INFO, "00:30");
    EXPECT_EQ(log.GetFileName(), Path("eve.001.log"));
    SetNow(8, 23, 0, 1);
    log.Write(LOG_INFO, "23:00:01");
    EXPECT_EQ(log.GetFileName(), Path("eve.002.log"));
}

TEST_F(LogTest, MidnightRollsOnTheFirstLineOfEachNewDate) {
    SetNow(7, 10, 0, 0);
    CLog log(Path("mid.log"), 0);
    log.SetConstraint(LOG_ROLL_TIME_OF_DAY, 0);
    ASSERT_TRUE(log.Open(true));
    struct Step {
        int day, hour, minute;
        const char* file;
    } steps[] = {
        {7, 10, 0, "mid.log"},     {7, 23, 59, "mid.log"},    {8, 0, 0, "mid.001.log"},
        {8, 0, 5, "mid.001.log"},  {8, 23, 0, "mid.001.log"}, {10, 9, 0, "mid.002.log"},
        {10, 9, 1, "mid.002.log"},
    };
    for (const Step& step : steps) {
        SetNow(step.day, step.hour, step.minute, 0);
        log.Write(LOG_INFO, "x");
        EXPECT_EQ(log.GetFileName(), Path(step.file))
            << "day " << step.day << " " << step.hour << ":" << step.minute;
    }
}

TEST_F(LogTest, PeriodCountsFromTheOpeningOfEachFile) {
    SetNow(7, 10, 0, 0);
    CLog log(Path("period.log"), 0);
    log.SetConstraint(LOG_ROLL_PERIOD, 3600000);
    ASSERT_TRUE(log.Open(true));
    struct Step {
        int hour, minute, second;
        const char* file;
    } steps[] = {
        {10, 0, 0, "period.log"},      {10, 59, 59, "period.log"},     {11, 0, 0, "period.001.log"},
        {11, 30, 0, "period.001.log"}, {11, 59, 59, "period.001.log"}, {12, 0, 0, "period.002.log"},
        {15, 0, 0, "period.003.log"},
    };
    for (const Step& step : steps) {
        SetNow(7, step.hour, step.minute, step.second);
        log.Write(LOG_INFO, "x");
        EXPECT_EQ(log.GetFileName(), Path(step.file)) << step.hour << ":" << step.minute;
    }
}

TEST_F(LogTest, ZeroLimitsNeverRoll) {
    for (int mode : {LOG_ROLL_SIZE, LOG_ROLL_PERIOD, LOG_ROLL_NONE}) {
        std::string name = Path("zero" + std::to_string(mode) + ".log");
        CLog log(name, 0);
        log.SetConstraint(mode, 0);
        ASSERT_TRUE(log.Open(true));
        for (int n = 0; n < 5; ++n) {
            SetNow(7, 10 + n, 0, 0);
            log.Write(LOG_INFO, "x");
        }
        EXPECT_EQ(log.GetFileName(), name);
    }
}

TEST_F(LogTest, AFailedRollOverLeavesTheLogSilent) {
    CLog log(Path("silent.log"), 0);
    log.SetConstraint(LOG_ROLL_SIZE, 1);
    ASSERT_TRUE(log.Open(true));
    SetCreatedFileCount(10000); // the next file is refused
    for (int n = 1; n <= 1100; ++n)
        WriteThousandByteLine(log, n);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(std::filesystem::file_size(Path("silent.log")), 1048000u);
    EXPECT_FALSE(std::filesystem::exists(Path("silent.001.log")));
}

TEST_F(LogTest, MayCreateFileCountsEveryCallAndNoticesOnce) {
    ASSERT_TRUE(OpenLogFile(Path("files.log"), true, LOG_NONE));
    SetCreatedFileCount(0);
    SetMaxFileCount(2);
    bool results[] = {MayCreateFile(), MayCreateFile(), MayCreateFile(), MayCreateFile()};
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_FALSE(results[2]);
    EXPECT_FALSE(results[3]);
    EXPECT_EQ(GetCreatedFileCount(), 4u);
    CloseLogFile();
    EXPECT_EQ(testkit::ReadFile(Path("files.log")),
              "03/07/2012 14:05:09:042            --> ***NOTICE***   Vantora Has Created 2 Files "
              "In This Session. No More Files Will Be Created.\n");
}

TEST_F(LogTest, MayCreateFileLosesNoCallAcrossThreads) {
    SetMaxFileCount(1000);
    std::atomic<int> granted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int n = 0; n < 500; ++n)
                if (MayCreateFile())
                    ++granted;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(granted.load(), 1000);
    EXPECT_EQ(GetCreatedFileCount(), 4000u);
}

TEST_F(LogTest, StoppedDiskWritesDropLinesAndRefuseFiles) {
    ASSERT_TRUE(OpenLogFile(Path("disk.log"), true, 0));
    LogInfo("before");
    DiskWritesStopped = true;
    LogOverride("after");
    LogNewLine();
    EXPECT_FALSE(MayCreateFile());
    DiskWritesStopped = false;
    CloseLogFile();
    auto lines = testkit::ReadLines(Path("disk.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(TextOf(lines[0]), "before");
}

// Writers keep logging while another thread closes and reopens the log over and over; no line
// may be torn or mixed with another, and nothing may crash (run it under the sanitizers too).
TEST_F(LogTest, ReopenWhileOtherThreadsWrite) {
    SetLogClockSource(nullptr);
    std::string name = Path("busy.log");
    ASSERT_TRUE(OpenLogFile(name, true, LOG_TRACE));
    SetLogConstraint(LOG_ROLL_SIZE, 1);
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int n = 0; !stop.load(); ++n, ++calls) {
                LogInfo("writer %d line %d", t, n);
                LogContinuation("writer %d continued", t);
                LogTrace("writer %d trace %d", t, n);
                if (n % 64 == 0)
                    GetLogFileName();
            }
        });
    for (int round = 0; round < 200 || calls.load() < 20000; ++round) {
        LogOverride("closing round %d", round);
        CloseLogFile();
        ASSERT_TRUE(OpenLogFile(name, false, round % 2 ? LOG_INFO : LOG_TRACE));
        SetLogConstraint(LOG_ROLL_SIZE, 1);
    }
    stop = true;
    for (auto& writer : writers)
        writer.join();
    CloseLogFile();

    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
        for (const std::string& line : testkit::ReadLines(entry.path())) {
            ++count;
            ASSERT_TRUE(IsWriterLine(line)) << line;
        }
    }
    EXPECT_GT(count, 200u);
}

} // namespace
