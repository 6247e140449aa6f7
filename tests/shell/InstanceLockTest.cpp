#include "shell/InstanceLock.h"

#include "tests/kit/ChildProcess.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string LockFile(const testkit::TempDir& dir, int number) {
    return CInstanceLock::LockFileName(dir.Path().string(), number);
}

// A probe of its own: a forked process that claims a number and holds it until it is killed.
class HolderProcess {
public:
    explicit HolderProcess(const std::string& folder) {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only the pipe stays: a forked copy of this test's own lock descriptors would
            // keep its locks alive after the test lets them go, which no real probe does.
            ::dup2(channel[1], 3);
            ::close_range(4, ~0u, 0);
            CInstanceLock lock;
            int number = lock.Acquire(folder);
            (void)!::write(3, &number, sizeof number);
            for (;;)
                ::pause();
        }
        ::close(channel[1]);
        if (m_pid > 0 && ::read(channel[0], &m_number, sizeof m_number) != sizeof m_number)
            m_number = -1;
        ::close(channel[0]);
    }
    ~HolderProcess() { Kill(); }
    HolderProcess(const HolderProcess&) = delete;
    HolderProcess& operator=(const HolderProcess&) = delete;

    int Number() const { return m_number; }
    pid_t Pid() const { return m_pid; }
    // Ends it the hard way, as a crash would: no destructor runs.
    void Kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_number = 0;
};

TEST(InstanceLock, EachProbeGetsTheLowestFreeNumber) {
    testkit::TempDir dir;
    CInstanceLock first;
    EXPECT_EQ(first.Acquire(dir.Path().string()), 1);
    EXPECT_EQ(first.Number(), 1);
    EXPECT_EQ(first.GetPath(), LockFile(dir, 1));
    EXPECT_EQ(testkit::ReadFile(LockFile(dir, 1)), std::to_string(::getpid()) + "\n");

    HolderProcess second(dir.Path().string());
    ASSERT_GT(second.Pid(), 0);
    EXPECT_EQ(second.Number(), 2);
    EXPECT_EQ(testkit::ReadFile(LockFile(dir, 2)), std::to_string(second.Pid()) + "\n");

    // A second claim in this process is a lock of its own, as another probe's would be.
    CInstanceLock third;
    EXPECT_EQ(third.Acquire(dir.Path().string()), 3);

    // Numbers let go are the lowest free ones again; the lock files stay, emptied.
    first.Release();
    EXPECT_EQ(first.Number(), 0);
    EXPECT_EQ(first.GetPath(), "");
    EXPECT_TRUE(fs::exists(LockFile(dir, 1)));
    EXPECT_EQ(testkit::ReadFile(LockFile(dir, 1)), "");
    CInstanceLock fourth;
    EXPECT_EQ(fourth.Acquire(dir.Path().string()), 1);
    // Claiming again lets go of the number held first.
    EXPECT_EQ(third.Acquire(dir.Path().string()), 3);
    EXPECT_TRUE(first.GetPassedOver().empty());
}

TEST(InstanceLock, ACrashedProbesNumberIsFreeForTheNextStart) {
    testkit::TempDir dir;
    HolderProcess crashed(dir.Path().string());
    ASSERT_EQ(crashed.Number(), 1);
    HolderProcess running(dir.Path().string());
    ASSERT_EQ(running.Number(), 2);

    CInstanceLock blocked;
    EXPECT_EQ(blocked.Acquire(dir.Path().string()), 3);
    blocked.Release();

    crashed.Kill();
    CInstanceLock next;
    EXPECT_EQ(next.Acquire(dir.Path().string()), 1);
    EXPECT_EQ(testkit::ReadFile(LockFile(dir, 1)), std::to_string(::getpid()) + "\n");
}

// A program the probe starts (a viewer, say) must not carry the lock on past the probe.
TEST(InstanceLock, ProgramsStartedByTheProbeDoNotHoldItsNumber) {
    testkit::TempDir dir;
    std::string sleep = testkit::FindInstalledProgram("sleep");
    ASSERT_FALSE(sleep.empty());
    CInstanceLock probe;
    ASSERT_EQ(probe.Acquire(dir.Path().string()), 1);
    testkit::ChildProcess viewer;
    ASSERT_TRUE(viewer.Start(sleep, {"60"}, dir.Path(), dir / "viewer.txt"));
    probe.Release();

    CInstanceLock next;
    EXPECT_EQ(next.Acquire(dir.Path().string()), 1);
    viewer.Signal(SIGKILL);
    viewer.Wait(10s);
}

TEST(InstanceLock, APlantedLockFileIsPassedOverAndLeftAlone) {
    struct Case {
        const char* what;
        void (*plant)(const fs::path& lockFile, const fs::path& victim);
    };
    const Case cases[] = {
        {"symbolic link to a file",
         [](const fs::path& lock, const fs::path& victim) { fs::create_symlink(victim, lock); }},
        {"symbolic link to nothing",
         [](const fs::path& lock, const fs::path& victim) {
             fs::create_symlink(victim.parent_path() / "nothing", lock);
         }},
        {"hard link to a file",
         [](const fs::path& lock, const fs::path& victim) { fs::create_hard_link(victim, lock); }},
        {"folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }},
        {"FIFO",
         [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        fs::path victim = dir / "precious.txt";
        std::ofstream(victim) << "keep me";
        fs::path planted = LockFile(dir, 1);
        c.plant(planted, victim);

        CInstanceLock lock;
        EXPECT_EQ(lock.Acquire(dir.Path().string()), 2);
        ASSERT_EQ(lock.GetPassedOver().size(), 1u);
        EXPECT_NE(lock.GetPassedOver()[0].find(planted.string()), std::string::npos);
        lock.Release();
        EXPECT_EQ(testkit::ReadFile(victim), "keep me");
        EXPECT_FALSE(fs::exists(dir / "nothing"));
        EXPECT_TRUE(fs::symlink_status(planted).type() != fs::file_type::not_found);
    }
}

TEST(InstanceLock, AFolderThatCannotHoldALockGivesNoNumber) {
    testkit::TempDir dir;
    std::ofstream(dir / "plain.txt") << "a file, not a folder";
    const fs::path folders[] = {dir / "missing", dir / "plain.txt"};
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder.string());
        CInstanceLock lock;
        std::string error;
        EXPECT_EQ(lock.Acquire(folder.string(), &error), 0);
        EXPECT_EQ(lock.Number(), 0);
        EXPECT_NE(error.find(CInstanceLock::LockFileName(folder.string(), 1)), std::string::npos);
        EXPECT_EQ(error, lock.GetError());
        EXPECT_FALSE(fs::exists(dir / "missing"));
    }
}

} // namespace
