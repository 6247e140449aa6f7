#include "bench/replay/ThreadTimes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadLine(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// utime and stime of a task's stat line, the 14th and 15th fields; the name (the 2nd) is in
// parentheses and may hold spaces, so the count starts after its closing one.
std::optional<ThreadSeconds> ParseStat(const std::string& stat) {
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int skipped = 0; skipped < 11 && fields >> field; ++skipped) {
    }
    long long user = 0;
    long long system = 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    if (!(fields >> user >> system) || ticks <= 0)
        return std::nullopt;
    return ThreadSeconds{static_cast<double>(user) / static_cast<double>(ticks),
                         static_cast<double>(system) / static_cast<double>(ticks)};
}

} // namespace

std::optional<ThreadSeconds> NamedThreadSeconds(std::string_view name) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (ReadLine(task.path() / "comm") == name)
            return ParseStat(ReadLine(task.path() / "stat"));
    }
    return std::nullopt;
}

ThreadSeconds CallingThreadSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return {};
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return ThreadSeconds{seconds(usage.ru_utime), seconds(usage.ru_stime)};
}
