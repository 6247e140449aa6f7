// The program the crash-report tests run and watch from outside: it opens a log in the current
// folder, installs the crash handler as start-up does and crashes as it is told, on a named
// platform Thread unless told otherwise.
//
//   crash_child <how> [quiet] [reboot-station]
//
// Files it leaves in the current folder: "crash.log", the log; "crashing-thread.txt", the id
// of the thread about to crash; "restart.txt", one line per restart the station asked for
// (the system's restart is never asked for: a recording stands in for it).
#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/SystemActions.h"
#include "platform/Thread.h"
#include "platform/ThreadIDs.h"
#include "shell/CrashReport.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void WriteFile(const char* name, const std::string& text) {
    int fd = open(name, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
}

// Stands in for the workstation: a restart is only written down.
class RecordedRestart final : public SystemActions {
public:
    std::vector<ProcessEntry> ListProcesses() override { return {}; }
    int TerminateProcess(pid_t) override { return EPERM; }
    int RestartSystem() override {
        WriteFile("restart.txt", "restart requested\n");
        return 0;
    }
    int SetSystemClock(const timespec&) override { return EPERM; }
};

void NoteCrashingThread() {
    WriteFile("crashing-thread.txt", std::to_string(gettid()));
}

// The faults must reach the processor as written: the addresses come from a volatile, so the
// compiler cannot see the null and put a trap instruction of its own in place of the access,
// and the undefined-behaviour sanitizer, in a sanitizer build, does not stop them first.
#define REACHES_THE_PROCESSOR __attribute__((no_sanitize("undefined")))

volatile std::uintptr_t g_nullAddress = 0;
volatile int g_zero = 0;
volatile int g_sink = 7;

REACHES_THE_PROCESSOR void WriteNull() {
    NoteCrashingThread();
    *reinterpret_cast<volatile int*>(g_nullAddress) = 1;
}

REACHES_THE_PROCESSOR void ReadNull() {
    NoteCrashingThread();
    g_sink = *reinterpret_cast<volatile int*>(g_nullAddress);
}

// A mapped page beyond the end of its file: reading it cannot be satisfied.
void ReadPastMappedFile() {
    int fd = open("empty.bin", O_RDWR | O_CREAT | O_TRUNC, 0644);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED)
        std::exit(4);
    NoteCrashingThread();
    g_sink = *static_cast<volatile int*>(page);
}

REACHES_THE_PROCESSOR void DivideByZero() {
    NoteCrashingThread();
    // Both operands unknown to the compiler: 1 / x, for one, is compiled without a division.
    g_sink = g_sink / g_zero;
}

void IllegalInstruction() {
    NoteCrashingThread();
    __builtin_trap();
}

void Abort() {
    NoteCrashingThread();
    std::abort();
}

void SendSegvToSelf() {
    NoteCrashingThread();
    raise(SIGSEGV);
}

// Deep enough to pass any stack; the test on g_zero (never negative) only keeps the compiler
// from seeing a recursion without end.
int Recurse(int depth) {
    if (g_zero < 0)
        return depth;
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

void OverflowTheStack() {
    NoteCrashingThread();
    g_sink = Recurse(0);
}

// Runs `crash` on a platform Thread of that name and waits; returns only when it did not crash.
int CrashOnThread(const char* name, std::function<void()> crash) {
    Thread thread;
    if (!thread.Start(name, ThreadPriority::Normal, [&crash](ThreadControl& control) {
            control.start.Set();
            crash();
            return 0;
        }))
        return 5;
    thread.WaitForComplete(std::chrono::seconds(60));
    return 3;
}

REACHES_THE_PROCESSOR void StoreToNull() {
    *reinterpret_cast<volatile int*>(g_nullAddress) = 1;
}

// Two threads fault at the same moment: one report, then the end.
int CrashOnTwoThreads() {
    std::atomic<bool> go{false};
    auto crashWhenTold = [&go](ThreadControl& control) {
        control.start.Set();
        while (!go) {
        }
        StoreToNull();
        return 0;
    };
    Thread first;
    Thread second;
    if (!first.Start("Packet_Analyzer", ThreadPriority::Normal, crashWhenTold) ||
        !second.Start("Packet_Analyzer", ThreadPriority::Normal, crashWhenTold))
        return 5;
    go = true;
    first.WaitForComplete(std::chrono::seconds(60));
    return 3;
}

int Crash(const std::string& how) {
    const std::map<std::string, std::function<void()>> onPacketAnalyzer = {
        {"write-null", WriteNull},     {"read-null", ReadNull},         {"bus", ReadPastMappedFile},
        {"divide", DivideByZero},      {"illegal", IllegalInstruction}, {"abort", Abort},
        {"send-segv", SendSegvToSelf},
    };
    if (auto found = onPacketAnalyzer.find(how); found != onPacketAnalyzer.end())
        return CrashOnThread("Packet_Analyzer", found->second);
    if (how == "stack-overflow")
        return CrashOnThread("IPThread", OverflowTheStack);
    if (how == "main-write-null") {
        WriteNull();
        return 3;
    }
    if (how == "unregistered") {
        std::thread(WriteNull).join();
        return 3;
    }
    if (how == "two-threads")
        return CrashOnTwoThreads();
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    // The tests want the exit status, not a core file in their folder.
    prctl(PR_SET_DUMPABLE, 0);
    bool quiet = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "quiet") == 0)
            quiet = true;
        else if (std::strcmp(argv[i], "reboot-station") == 0)
            Configuration.SetRebootStation(true);
    }
    SystemActions::Install(std::make_shared<RecordedRestart>());
    if (!OpenLogFile("crash.log", true, LOG_TRACE))
        return 6;
    g_ThreadIDs.Add(static_cast<std::uint32_t>(gettid()), "Vantora Application");
    InstallCrashHandler(quiet);
    return Crash(argv[1]);
}
