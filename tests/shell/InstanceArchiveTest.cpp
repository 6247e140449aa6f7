#include "shell/InstanceArchive.h"

#include "core/Log.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/ZipEntries.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<testkit::ZipEntry>;

// 14 November 2023, 22:13:20 UTC.
constexpr std::time_t kStart = 1700000000;

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, sorted.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::path& path : testkit::FilesIn(folder))
        names.insert(path.filename().string());
    return names;
}

// A working folder as two instances leave it: instance 1's options, peer trace and logs (the
// roll-over files with a gap where number 1 was never written), instance 2's logs and a log
// that belongs to no instance.
class InstanceArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write(dir / "Vantora.cfg", "[Configuration]\nLogLevel=2\n");
        Write(dir / "PeerTrace.txt", "hello peers\n");
        Write(dir / "Vantora.log", "the last run's log\n");
        Write(dir / "Vantora.002.log", "rolled over twice\n");
        Write(dir / "Vantora1.log", "instance 2's log\n");
        Write(dir / "Vantora1.001.log", "instance 2 rolled over\n");
        Write(dir / "x.log", "someone else's\n");
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    InstanceArchiveResult Archive(int instance, const std::string& logName,
                                  std::time_t start = kStart) const {
        return WriteInstanceArchive(dir.Path().string(), instance, Path(logName),
                                    Path("Vantora.cfg"), start);
    }

    testkit::TempDir dir;
};

TEST_F(InstanceArchiveTest, HoldsExactlyThisInstancesFiles) {
    const InstanceArchiveResult first = Archive(1, "Vantora.log");
    ASSERT_TRUE(first.attempted);
    ASSERT_TRUE(first.created);
    EXPECT_TRUE(first.problems.empty());
    EXPECT_EQ(first.name, Path(InstanceArchiveName(1, kStart)));
    EXPECT_EQ(testkit::ReadZipEntries(first.name),
              (Entries{{"Vantora.cfg", "[Configuration]\nLogLevel=2\n"},
                       {"PeerTrace.txt", "hello peers\n"},
                       {"Vantora.log", "the last run's log\n"},
                       {"Vantora.002.log", "rolled over twice\n"}}));
    EXPECT_TRUE(first.Holds(Path("Vantora.log")));
    EXPECT_FALSE(first.Holds(Path("Vantora1.log")));

    const InstanceArchiveResult second = Archive(2, "Vantora1.log");
    ASSERT_TRUE(second.created);
    EXPECT_EQ(second.name, Path(InstanceArchiveName(2, kStart)));
    EXPECT_EQ(testkit::ReadZipEntries(second.name),
              (Entries{{"Vantora.cfg", "[Configuration]\nLogLevel=2\n"},
                       {"PeerTrace.txt", "hello peers\n"},
                       {"Vantora1.log", "instance 2's log\n"},
                       {"Vantora1.001.log", "instance 2 rolled over\n"}}));

    // Packing deletes nothing, and no temporary file is left.
    EXPECT_EQ(NamesIn(dir.Path()),
              (std::set<std::string>{"Vantora.cfg", "PeerTrace.txt", "Vantora.log",
                                     "Vantora.002.log", "Vantora1.log", "Vantora1.001.log", "x.log",
                                     fs::path(first.name).filename().string(),
                                     fs::path(second.name).filename().string()}));
    // The options file inside may carry a password: the archive is its owner's alone.
    EXPECT_EQ(fs::status(first.name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// The report files a new session writes over go in after the logs, and stay where they are
// once the logs are cleared away; a report file alone makes an archive due, the log missing.
TEST_F(InstanceArchiveTest, ReportFilesAreArchivedBesideTheLogsAndNeverDeleted) {
    fs::create_directories(dir / "Reports");
    Write(dir / "Reports" / "CallSummary.txt", "head\nrow 1\nrow 2\n");
    Write(dir / "Reports" / "CallSummary.001.txt", "head\nrow 3\n");
    const std::vector<std::string> reports = {Path("Reports/CallSummary.txt"),
                                              Path("Reports/CallSummary.001.txt")};
    const InstanceArchiveResult withLog = WriteInstanceArchive(
        dir.Path().string(), 1, Path("Vantora.log"), Path("Vantora.cfg"), kStart, reports);
    ASSERT_TRUE(withLog.created);
    EXPECT_EQ(testkit::ReadZipEntries(withLog.name),
              (Entries{{"Vantora.cfg", "[Configuration]\nLogLevel=2\n"},
                       {"PeerTrace.txt", "hello peers\n"},
                       {"Vantora.log", "the last run's log\n"},
                       {"Vantora.002.log", "rolled over twice\n"},
                       {"CallSummary.txt", "head\nrow 1\nrow 2\n"},
                       {"CallSummary.001.txt", "head\nrow 3\n"}}));
    EXPECT_EQ(DeleteArchivedLogs(withLog, Path("Vantora.log")), 1);
    EXPECT_EQ(NamesIn(dir / "Reports"),
              (std::set<std::string>{"CallSummary.txt", "CallSummary.001.txt"}));

    const InstanceArchiveResult withoutLog = WriteInstanceArchive(
        dir.Path().string(), 3, Path("Vantora2.log"), Path("Vantora.cfg"), kStart, reports);
    EXPECT_TRUE(withoutLog.attempted);
    ASSERT_TRUE(withoutLog.created);
    const Entries entries = testkit::ReadZipEntries(withoutLog.name);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].name, "CallSummary.txt");
    EXPECT_EQ(entries[3].name, "CallSummary.001.txt");

    const InstanceArchiveResult none =
        WriteInstanceArchive(dir.Path().string(), 3, Path("Vantora2.log"), Path("Vantora.cfg"),
                             kStart, {Path("Reports/CDR.txt")});
    EXPECT_FALSE(none.attempted);
}

TEST_F(InstanceArchiveTest, NamesCarryTheInstanceTheTimeAndACopyNumber) {
    const char* previous = std::getenv("TZ");
    std::string saved = previous ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(InstanceArchiveName(1, kStart), "instance.20231114221320.data.zip");
    EXPECT_EQ(InstanceArchiveName(2, kStart), "instance2.20231114221320.data.zip");
    EXPECT_EQ(InstanceArchiveName(12, kStart + 61), "instance12.20231114221421.data.zip");
    EXPECT_EQ(InstanceArchiveName(1, kStart, 1), "instance.20231114221320.1.data.zip");
    EXPECT_EQ(InstanceArchiveName(3, kStart, 2), "instance3.20231114221320.2.data.zip");
    if (previous)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(InstanceArchiveTest, AnArchiveOfTheSameSecondGetsTheNextCopyName) {
    const InstanceArchiveResult first = Archive(1, "Vantora.log");
    Write(dir / "Vantora.log", "a quick restart's log\n");
    const InstanceArchiveResult second = Archive(1, "Vantora.log");
    const InstanceArchiveResult third = Archive(1, "Vantora.log");
    ASSERT_TRUE(first.created && second.created && third.created);
    EXPECT_EQ(first.name, Path(InstanceArchiveName(1, kStart)));
    EXPECT_EQ(second.name, Path(InstanceArchiveName(1, kStart, 1)));
    EXPECT_EQ(third.name, Path(InstanceArchiveName(1, kStart, 2)));
    // The first archive is never replaced.
    EXPECT_EQ(testkit::ReadZipEntries(first.name).at(2),
              (testkit::ZipEntry{"Vantora.log", "the last run's log\n"}));
    EXPECT_EQ(testkit::ReadZipEntries(second.name).at(2),
              (testkit::ZipEntry{"Vantora.log", "a quick restart's log\n"}));
}

TEST_F(InstanceArchiveTest, NoLogFileNoArchive) {
    fs::remove(dir / "Vantora.log");
    const InstanceArchiveResult result = Archive(1, "Vantora.log");
    EXPECT_FALSE(result.attempted);
    EXPECT_FALSE(result.created);
    EXPECT_TRUE(result.added.empty());
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(DeleteArchivedLogs(result, ""), 0);
    EXPECT_EQ(NamesIn(dir.Path()),
              (std::set<std::string>{"Vantora.cfg", "PeerTrace.txt", "Vantora.002.log",
                                     "Vantora1.log", "Vantora1.001.log", "x.log"}));
}

TEST_F(InstanceArchiveTest, DeletesOnlyArchivedRollOverLogsNotTheOpenLog) {
    Write(dir / "Vantora.001.log", "rolled over once\n");
    Write(dir / "Vantora.003.log", "rolled over three times\n");
    const InstanceArchiveResult result = Archive(1, "Vantora.log");
    ASSERT_TRUE(result.created);
    ASSERT_EQ(testkit::ReadZipEntries(result.name).size(), 6u);

    // Another probe holds Vantora.log, so the new log went on in Vantora.001.log; and a line
    // reached Vantora.003.log after it was packed.
    CLog newLog(Path("Vantora.001.log"), 0);
    ASSERT_TRUE(newLog.Open(false));
    std::ofstream(dir / "Vantora.003.log", std::ios::app) << "a late line\n";

    testkit::ScopedLogCapture log;
    EXPECT_EQ(DeleteArchivedLogs(result, newLog.GetFileName()), 1);
    EXPECT_EQ(
        NamesIn(dir.Path()),
        (std::set<std::string>{"Vantora.cfg", "PeerTrace.txt", "Vantora.log", "Vantora.001.log",
                               "Vantora.003.log", "Vantora1.log", "Vantora1.001.log", "x.log",
                               fs::path(result.name).filename().string()}));
    EXPECT_EQ(log.Count("The archived log file " + Path("Vantora.003.log") +
                        " is kept: it changed after it was archived"),
              1);
    EXPECT_EQ(log.Count("The archived log file"), 1);
    // Already gone is no fault.
    EXPECT_EQ(DeleteArchivedLogs(result, newLog.GetFileName()), 0);
    EXPECT_EQ(log.Count("The archived log file"), 2);
}

TEST_F(InstanceArchiveTest, FilesThatCannotBePackedAreLeftOutAndKept) {
    fs::remove(dir / "Vantora.cfg");
    fs::remove(dir / "PeerTrace.txt");
    ASSERT_EQ(::mkfifo((dir / "PeerTrace.txt").c_str(), 0644), 0);
    Write(dir / "elsewhere.txt", "not a log of ours");
    fs::create_symlink(dir / "elsewhere.txt", dir / "Vantora.001.log");
    fs::create_directory(dir / "Vantora.003.log");
    Write(dir / "Vantora.004.log", "still being written\n");
    CLog running(Path("Vantora.004.log"), 0); // a running process's log
    ASSERT_TRUE(running.Open(false));
    Write(dir / "Vantora.005.log", "unreadable\n");
    ::chmod((dir / "Vantora.005.log").c_str(), 0);
    bool unreadable = ::access((dir / "Vantora.005.log").c_str(), R_OK) != 0; // not as root

    const InstanceArchiveResult result = Archive(1, "Vantora.log");
    ASSERT_TRUE(result.created);
    Entries expected = {{"Vantora.log", "the last run's log\n"},
                        {"Vantora.002.log", "rolled over twice\n"}};
    if (!unreadable)
        expected.push_back({"Vantora.005.log", "unreadable\n"});
    EXPECT_EQ(testkit::ReadZipEntries(result.name), expected);

    auto leftOut = [this](const std::string& name, const std::string& why) {
        return "ZIP: Unable to add the file '" + Path(name) + "' to the archive.  " + why;
    };
    std::vector<std::string> problems = {
        leftOut("Vantora.cfg", "The file does not exist."),
        leftOut("PeerTrace.txt", "The file is not a regular file."),
        leftOut("Vantora.001.log", "The file is a symbolic link."),
        leftOut("Vantora.003.log", "The file is not a regular file."),
        leftOut("Vantora.004.log", "A running process is writing the file."),
    };
    if (unreadable)
        problems.push_back(leftOut("Vantora.005.log", "Permission denied."));
    EXPECT_EQ(result.problems, problems);

    testkit::ScopedLogCapture log;
    EXPECT_EQ(DeleteArchivedLogs(result, Path("Vantora.log")), unreadable ? 1 : 2);
    EXPECT_TRUE(fs::is_symlink(dir / "Vantora.001.log"));
    EXPECT_EQ(testkit::ReadFile(dir / "elsewhere.txt"), "not a log of ours");
    EXPECT_TRUE(fs::is_directory(dir / "Vantora.003.log"));
    EXPECT_TRUE(fs::exists(dir / "Vantora.004.log"));
    EXPECT_EQ(fs::exists(dir / "Vantora.005.log"), unreadable);
    EXPECT_FALSE(fs::exists(dir / "Vantora.002.log"));
    EXPECT_TRUE(fs::exists(dir / "Vantora.log"));
}

// A full disk, as a child process with a small file-size limit meets it: the archive is given
// up, no archive file or temporary file is left, and no log is deleted.
TEST_F(InstanceArchiveTest, AFailedArchiveLeavesNothingBehind) {
    std::mt19937 generator(11);
    std::string noise(400000, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(generator());
    Write(dir / "Vantora.002.log", noise);
    const std::set<std::string> before = NamesIn(dir.Path());

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const InstanceArchiveResult result = Archive(1, "Vantora.log");
        bool given = result.attempted && !result.created && result.name.empty() &&
                     result.added.empty() && !result.problems.empty() &&
                     result.problems.back().rfind("The instance file was not created: ", 0) == 0;
        bool nothingDeleted = DeleteArchivedLogs(result, "") == 0;
        ::_exit(given && nothingDeleted ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(NamesIn(dir.Path()), before);
}

} // namespace
