#include "platform/SystemActions.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::atomic<bool> g_defaultEnabled{false};

// The file name after the last folder separator; programs run under a compatibility layer
// show Windows paths, hence both separators.
std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

// The executable's name: from its link when we may read it, else from the first word of its
// command line, else from the short name the kernel keeps (cut to 15 characters).
std::string ProcessName(const std::string& folder) {
    char target[4096];
    ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
    if (length > 0) {
        target[length] = '\0';
        std::string name = BaseName(target);
        const std::string deleted = " (deleted)";
        if (name.size() > deleted.size() &&
            name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
            name.resize(name.size() - deleted.size());
        return name;
    }
    std::string commandLine = ReadFirstLine(folder + "/cmdline");
    std::string first = commandLine.substr(0, commandLine.find('\0'));
    if (!first.empty())
        return BaseName(first);
    return ReadFirstLine(folder + "/comm");
}

class LinuxSystemActions final : public SystemActions {
public:
    std::vector<ProcessEntry> ListProcesses() override {
        std::vector<ProcessEntry> processes;
        if (!g_defaultEnabled)
            return processes;
        DIR* proc = opendir("/proc");
        if (!proc)
            return processes;
        while (dirent* entry = readdir(proc)) {
            char* end = nullptr;
            long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0')
                continue;
            std::string name = ProcessName(std::string("/proc/") + entry->d_name);
            if (!name.empty())
                processes.push_back({static_cast<pid_t>(pid), name});
        }
        closedir(proc);
        return processes;
    }

    int TerminateProcess(pid_t pid) override {
        if (!g_defaultEnabled)
            return EPERM;
        if (pid <= 0 || pid == getpid())
            return EINVAL;
        return kill(pid, SIGKILL) == 0 ? 0 : errno;
    }

    int RestartSystem() override {
        if (!g_defaultEnabled)
            return EPERM;
        // The service manager shuts the machine down in order; run it directly, never through
        // a shell.
        for (const char* program : {"/usr/bin/systemctl", "/bin/systemctl"}) {
            if (access(program, X_OK) != 0)
                continue;
            char* const argv[] = {const_cast<char*>("systemctl"), const_cast<char*>("reboot"),
                                  nullptr};
            pid_t child = 0;
            int error = posix_spawn(&child, program, nullptr, nullptr, argv, environ);
            if (error != 0)
                return error;
            int status = 0;
            if (waitpid(child, &status, 0) < 0)
                return errno;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : ECANCELED;
        }
        return ENOENT;
    }

    int SetSystemClock(const timespec& utc) override {
        if (!g_defaultEnabled)
            return EPERM;
        return clock_settime(CLOCK_REALTIME, &utc) == 0 ? 0 : errno;
    }
};

struct ActionsState {
    std::mutex mutex;
    std::shared_ptr<SystemActions> fallback = std::make_shared<LinuxSystemActions>();
    std::shared_ptr<SystemActions> installed; // guarded by mutex
};

// Leaked on purpose: a crash report may need it while the process's statics go away.
ActionsState& State() {
    static auto* state = new ActionsState;
    return *state;
}

} // namespace

std::shared_ptr<SystemActions> SystemActions::Current() {
    ActionsState& state = State();
    std::lock_guard lock(state.mutex);
    return state.installed ? state.installed : state.fallback;
}

std::shared_ptr<SystemActions> SystemActions::Install(std::shared_ptr<SystemActions> actions) {
    ActionsState& state = State();
    std::lock_guard lock(state.mutex);
    state.installed.swap(actions);
    return actions;
}

void SystemActions::EnableDefault(bool enable) {
    g_defaultEnabled = enable;
}

bool SystemActions::IsDefaultEnabled() {
    return g_defaultEnabled;
}
