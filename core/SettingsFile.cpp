#include "core/SettingsFile.h"

#include "core/Log.h"
#include "platform/StrFormat.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger files are not settings files of ours; reading them whole would only cost memory.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

// Quoted lines are cut here, so that one long damaged line does not flood the log.
constexpr size_t kQuotedLength = 60;

SettingsFileText Unreadable(std::string reason) {
    SettingsFileText result;
    result.status = LoadStatus::Unreadable;
    result.reason = std::move(reason);
    return result;
}

std::string TypeProblem(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder stands in its place";
    if (S_ISFIFO(mode))
        return "a pipe stands in its place";
    return "it is not a plain file";
}

bool IsBinaryByte(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') || c == 0x7F;
}

bool SamePath(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

} // namespace

SettingsFileText ReadSettingsFile(const std::string& path) {
    // Non-blocking, so that opening a pipe returns at once; fstat then refuses it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        return Unreadable(strerror(errno));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        std::string reason = strerror(errno);
        close(fd);
        return Unreadable(reason);
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return Unreadable(TypeProblem(info.st_mode));
    }
    if (info.st_size > kMaxFileSize) {
        close(fd);
        return Unreadable("it is larger than any settings file");
    }
    SettingsFileText result;
    result.status = LoadStatus::Read;
    char buffer[8192];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::string reason = strerror(errno);
            close(fd);
            return Unreadable(reason);
        }
        if (got == 0)
            break;
        if (static_cast<off_t>(result.text.size()) + got > kMaxFileSize) {
            close(fd);
            return Unreadable("it is larger than any settings file");
        }
        result.text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return result;
}

size_t FindBinaryLine(std::string_view text) {
    size_t line = 1;
    for (char c : text) {
        if (c == '\n')
            ++line;
        else if (IsBinaryByte(static_cast<unsigned char>(c)))
            return line;
    }
    return 0;
}

std::string QuotedLine(std::string_view line) {
    if (line.size() <= kQuotedLength)
        return "'" + std::string(line) + "'";
    return "'" + std::string(line.substr(0, kQuotedLength)) + "...'";
}

std::string LoadProblemLine(LoadStatus status, const char* fileKind, const std::string& path,
                            const std::string& detail) {
    switch (status) {
    case LoadStatus::Read:
        return {};
    case LoadStatus::Missing:
        return StrFormat("%s %s does not exist; the defaults are used", fileKind, path.c_str());
    case LoadStatus::Unreadable:
        return StrFormat("%s %s cannot be read (%s); the defaults are used and the file is left "
                         "as it is",
                         fileKind, path.c_str(), detail.c_str());
    case LoadStatus::Malformed:
        return StrFormat("%s %s is damaged (%s); the defaults stand in for what it could not "
                         "give and the file is left as it is",
                         fileKind, path.c_str(), detail.c_str());
    }
    return {};
}

std::string KeptFileLine(const char* what, const std::string& path) {
    return StrFormat("%s not saved: %s could not be read or was damaged when it was loaded and "
                     "stays as it is until the settings are saved from their dialog",
                     what, path.c_str());
}

void CSettingsFileState::Set(LoadStatus status, const std::string& path, std::string problem) {
    std::lock_guard guard(m_mutex);
    m_status = status;
    m_path = path;
    m_problem = std::move(problem);
}

void CSettingsFileState::Clear() {
    std::lock_guard guard(m_mutex);
    m_status = LoadStatus::Read;
    m_problem.clear();
}

LoadStatus CSettingsFileState::GetStatus() const {
    std::lock_guard guard(m_mutex);
    return m_status;
}

std::string CSettingsFileState::GetProblem() const {
    std::lock_guard guard(m_mutex);
    return m_problem;
}

bool CSettingsFileState::KeepsFile(const std::string& path) const {
    std::lock_guard guard(m_mutex);
    return IsKeptFromSaves(m_status) && SamePath(path, m_path);
}

void LogLoadProblem(LoadStatus status, const std::string& problem) {
    switch (status) {
    case LoadStatus::Read:
        return;
    case LoadStatus::Missing:
        LogInfo("%s", problem.c_str());
        return;
    case LoadStatus::Unreadable:
    case LoadStatus::Malformed:
        LogError("%s", problem.c_str());
        return;
    }
}
