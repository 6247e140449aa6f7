#include "shell/InstanceArchive.h"

#include "capture/ZipArchive.h"
#include "core/Log.h"
#include "platform/StrFormat.h"
#include "shell/InstanceLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

constexpr const char* kPeerTraceFile = "PeerTrace.txt";
// Copy numbers tried for one archive name before the archive is given up.
constexpr int kMaxCopies = 1000;
// Longer runs of digits than this are no file number of the log's.
constexpr size_t kMaxNumberDigits = 9;

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder part of a path, without its last '/'; "" for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file number `name` carries as a roll-over file of `logFile`, 0 when it is none. Each run
// of digits in the name is tried and the log's own naming decides, so neither another
// instance's "Vantora1.log" nor a "Vantora.0001.log" is taken for ours.
int RollOverNumber(const std::string& logFile, const std::string& name) {
    const std::string logName = FileNameOf(logFile);
    size_t start = 0;
    while (start < name.size()) {
        if (!std::isdigit(static_cast<unsigned char>(name[start]))) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
            ++end;
        if (end - start <= kMaxNumberDigits) {
            int number = std::atoi(name.substr(start, end - start).c_str());
            if (number > 0 && FileNameOf(NumberedLogFileName(logName, number)) == name)
                return number;
        }
        start = end;
    }
    return 0;
}

// The roll-over files of `logFile` that exist, in number order. A gap does not end the list: a
// numbered name a previous run could not open is simply missing.
std::vector<std::string> RollOverLogs(const std::string& logFile) {
    std::string folder = FolderOf(logFile);
    std::vector<std::pair<int, std::string>> found;
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return {};
    while (const dirent* entry = ::readdir(listing)) {
        int number = RollOverNumber(logFile, entry->d_name);
        if (number > 0)
            found.emplace_back(number, NumberedLogFileName(logFile, number));
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

struct Candidate {
    std::string path;
    bool isLog = false;
    bool rollOverLog = false;
};

// In the order they go into the archive.
std::vector<Candidate> Candidates(const std::string& workingFolder, const std::string& logFile,
                                  const std::string& optionsFile,
                                  const std::vector<std::string>& reportFiles) {
    std::vector<Candidate> candidates;
    if (!optionsFile.empty())
        candidates.push_back({optionsFile, false, false});
    candidates.push_back({JoinPath(workingFolder, kPeerTraceFile), false, false});
    candidates.push_back({logFile, true, false});
    for (std::string& path : RollOverLogs(logFile))
        candidates.push_back({std::move(path), true, true});
    for (const std::string& path : reportFiles)
        candidates.push_back({path, false, false});
    return candidates;
}

bool SameFileState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool IsAsArchived(const ArchivedFile& file, const struct stat& status) {
    return status.st_dev == file.device && status.st_ino == file.inode &&
           status.st_size == file.size && status.st_mtim.tv_sec == file.modified.tv_sec &&
           status.st_mtim.tv_nsec == file.modified.tv_nsec;
}

// The archive's own warning for a file left out, with what was wrong in the same voice.
std::string LeftOut(const std::string& path, const std::string& why) {
    return StrFormat("ZIP: Unable to add the file '%s' to the archive.  %s", path.c_str(),
                     why.c_str());
}

// Why `candidate`, open as `fd`, cannot go into the archive; "" when it can.
std::string WhyNotPackable(const Candidate& candidate, int fd, const struct stat& status) {
    if (!S_ISREG(status.st_mode))
        return "The file is not a regular file.";
    // The log of a running process holds its lock: that is no previous run's file.
    if (candidate.isLog && FlockRetrying(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return "A running process is writing the file.";
    return "";
}

// Packs one file, or records why it was left out.
void AddCandidate(CZipArchive& zip, const Candidate& candidate, InstanceArchiveResult& result) {
    // A roll-over file is deleted later, so a symbolic link planted under its name is not
    // followed into someone else's file.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (candidate.rollOverLog ? O_NOFOLLOW : 0);
    int fd = ::open(candidate.path.c_str(), flags);
    if (fd < 0) {
        int error = errno;
        std::string why = error == ENOENT || error == ENOTDIR ? "The file does not exist."
                          : error == ELOOP                    ? "The file is a symbolic link."
                                           : StrFormat("%s.", std::strerror(error));
        result.problems.push_back(LeftOut(candidate.path, why));
        return;
    }
    struct stat before {};
    std::string why = ::fstat(fd, &before) != 0 ? StrFormat("%s.", std::strerror(errno))
                                                : WhyNotPackable(candidate, fd, before);
    if (why.empty() && !zip.AddFile(candidate.path))
        why = "The file could not be packed whole.";
    struct stat after {};
    if (why.empty() &&
        (::stat(candidate.path.c_str(), &after) != 0 || !SameFileState(before, after)))
        why = "The file changed while it was packed.";
    ::close(fd);
    if (!why.empty()) {
        result.problems.push_back(LeftOut(candidate.path, why));
        return;
    }
    result.added.push_back({candidate.path, candidate.rollOverLog, before.st_dev, before.st_ino,
                            before.st_size, before.st_mtim});
}

// Gives the finished archive its name without replacing any file: the name is claimed with
// O_EXCL, and the archive renamed over that empty claim of ours. "" with `error` set when no
// name could be given.
std::string Publish(const std::string& temporary, const std::string& workingFolder,
                    int instanceNumber, std::time_t startTime, std::string& error) {
    for (int copy = 0; copy < kMaxCopies; ++copy) {
        std::string name =
            JoinPath(workingFolder, InstanceArchiveName(instanceNumber, startTime, copy));
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            error = StrFormat("%s cannot be created: %s", name.c_str(), std::strerror(errno));
            return "";
        }
        ::close(fd);
        if (::rename(temporary.c_str(), name.c_str()) != 0) {
            error = StrFormat("%s cannot be named: %s", name.c_str(), std::strerror(errno));
            ::unlink(name.c_str());
            return "";
        }
        return name;
    }
    error = StrFormat("every copy name of %s is taken",
                      InstanceArchiveName(instanceNumber, startTime).c_str());
    return "";
}

// The result of an archive given up: its temporary file goes, and nothing counts as packed.
InstanceArchiveResult NotCreated(InstanceArchiveResult result, const std::string& temporary,
                                 const std::string& error) {
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    result.created = false;
    result.added.clear();
    result.problems.push_back(StrFormat("The instance file was not created: %s", error.c_str()));
    return result;
}

// Deletes one archived roll-over file. False when it stays, with `reason` empty when it is
// gone already (nothing to tell).
bool DeleteIfAsArchived(const ArchivedFile& file, std::string& reason) {
    int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        reason = errno == ENOENT ? "" : std::strerror(errno);
        return false;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || !IsAsArchived(file, held))
        reason = "it changed after it was archived";
    else if (FlockRetrying(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        reason = "a running process is writing it";
    // Still the name of the file checked, and not some file put in its place meanwhile.
    else if (::lstat(file.path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
             named.st_ino != held.st_ino)
        reason = "it changed after it was archived";
    else if (::unlink(file.path.c_str()) != 0)
        reason = std::strerror(errno);
    ::close(fd);
    return reason.empty();
}

} // namespace

bool InstanceArchiveResult::Holds(const std::string& path) const {
    return std::any_of(added.begin(), added.end(),
                       [&path](const ArchivedFile& file) { return file.path == path; });
}

std::string InstanceArchiveName(int instanceNumber, std::time_t startTime, int copy) {
    std::tm local{};
    localtime_r(&startTime, &local);
    char stamp[32] = "";
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    std::string instance = instanceNumber > 1 ? StrFormat("%d", instanceNumber) : "";
    std::string copyText = copy > 0 ? StrFormat(".%d", copy) : "";
    return StrFormat("instance%s.%s%s.data.zip", instance.c_str(), stamp, copyText.c_str());
}

InstanceArchiveResult WriteInstanceArchive(const std::string& workingFolder, int instanceNumber,
                                           const std::string& logFile,
                                           const std::string& optionsFile, std::time_t startTime,
                                           const std::vector<std::string>& reportFiles) {
    InstanceArchiveResult result;
    struct stat status {};
    const bool haveLog = !logFile.empty() && ::stat(logFile.c_str(), &status) == 0;
    const bool haveReport =
        std::any_of(reportFiles.begin(), reportFiles.end(), [&status](const std::string& path) {
            return ::stat(path.c_str(), &status) == 0;
        });
    if (!haveLog && !haveReport)
        return result;
    result.attempted = true;

    // Written under a temporary name, so that a failed or interrupted archive never shows under
    // an archive's name. mkostemp makes it readable by its owner only, as the options file it
    // holds may carry a password.
    std::string temporary =
        JoinPath(workingFolder, InstanceArchiveName(instanceNumber, startTime)) + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return NotCreated(
            std::move(result), "",
            StrFormat("%s cannot be created: %s", temporary.c_str(), std::strerror(errno)));
    ::close(fd);

    CZipArchive zip;
    if (!zip.Open(temporary))
        return NotCreated(std::move(result), temporary,
                          StrFormat("%s cannot be opened as an archive", temporary.c_str()));
    for (const Candidate& candidate : Candidates(workingFolder, logFile, optionsFile, reportFiles))
        AddCandidate(zip, candidate, result);
    if (zip.Close() != 0)
        return NotCreated(std::move(result), temporary,
                          StrFormat("%s could not be written out whole", temporary.c_str()));
    std::string error;
    result.name = Publish(temporary, workingFolder, instanceNumber, startTime, error);
    if (result.name.empty())
        return NotCreated(std::move(result), temporary, error);
    result.created = true;
    return result;
}

int DeleteArchivedLogs(const InstanceArchiveResult& result, const std::string& openLogFile) {
    if (!result.created)
        return 0;
    struct stat openLog {};
    bool haveOpenLog = !openLogFile.empty() && ::stat(openLogFile.c_str(), &openLog) == 0;
    int deleted = 0;
    for (const ArchivedFile& file : result.added) {
        if (!file.rollOverLog || file.path == openLogFile)
            continue;
        if (haveOpenLog && openLog.st_dev == file.device && openLog.st_ino == file.inode)
            continue;
        std::string reason;
        if (DeleteIfAsArchived(file, reason)) {
            ++deleted;
            continue;
        }
        if (!reason.empty())
            LogWarning("The archived log file %s is kept: %s", file.path.c_str(), reason.c_str());
    }
    return deleted;
}
