#include "shell/InstanceLock.h"

#include "platform/StrFormat.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// O_NOFOLLOW: a symbolic link planted under the name must not lead us into truncating and
// writing some other file. O_NONBLOCK: nothing planted there may hang the open.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// The descriptor, or -1 with `firstError` the reason the file could not be opened for writing.
int OpenLockFile(const std::string& path, int& firstError) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0644);
    if (fd >= 0)
        return fd;
    firstError = errno;
    // Another user's lock file can still be locked through a read-only descriptor.
    if (firstError == EACCES || firstError == EPERM || firstError == EROFS)
        fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    return fd;
}


} // namespace

CInstanceLock::~CInstanceLock() {
    Release();
}

std::string CInstanceLock::LockFileName(const std::string& folder, int number) {
    std::string name = StrFormat("Vantora.%d.lock", number);
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

int CInstanceLock::Acquire(const std::string& folder, std::string* error) {
    int number = Claim(folder);
    if (number == 0 && error != nullptr)
        *error = m_error;
    return number;
}

int CInstanceLock::Claim(const std::string& folder) {
    Release();
    m_error.clear();
    m_passedOver.clear();
    for (int number = 1; number <= kMaxInstances; ++number) {
        std::string path = LockFileName(folder, number);
        switch (TryClaim(path)) {
        case Attempt::Held:
            m_number = number;
            m_path = path;
            WriteProcessId();
            return number;
        case Attempt::Busy:
        case Attempt::PassedOver:
            break;
        case Attempt::Failed:
            return 0;
        }
    }
    m_error = StrFormat("All %d instance numbers of the folder are taken", kMaxInstances);
    return 0;
}

CInstanceLock::Attempt CInstanceLock::TryClaim(const std::string& path) {
    int firstError = 0;
    int fd = OpenLockFile(path, firstError);
    if (fd < 0) {
        int error = firstError;
        if (error == ELOOP || error == EISDIR) {
            m_passedOver.push_back(StrFormat("The lock file %s is a %s; its number is passed over",
                                             path.c_str(),
                                             error == ELOOP ? "symbolic link" : "folder"));
            return Attempt::PassedOver;
        }
        m_error =
            StrFormat("The lock file %s cannot be opened: %s", path.c_str(), std::strerror(error));
        return Attempt::Failed;
    }
    struct stat status {};
    // A hard link to another file would have us write our process id into that file.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        ::close(fd);
        m_passedOver.push_back(
            StrFormat("The lock file %s is not a plain file of its own; its number is passed over",
                      path.c_str()));
        return Attempt::PassedOver;
    }
    if (FlockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Attempt::Busy;
        m_error =
            StrFormat("The lock file %s cannot be locked: %s", path.c_str(), std::strerror(error));
        return Attempt::Failed;
    }
    m_fd = fd;
    m_writable = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
    return Attempt::Held;
}

// The process id is for people; a file that cannot take it is still a good lock.
void CInstanceLock::WriteProcessId() {
    if (!m_writable)
        return;
    std::string text = StrFormat("%d\n", static_cast<int>(::getpid()));
    if (::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, text.data(), text.size(), 0) < 0) {
        // Nothing more to do: the lock holds without it.
    }
}

void CInstanceLock::Release() {
    if (m_fd < 0)
        return;
    // Emptied while still held, so that no later reader takes our id for a running probe's.
    if (m_writable && ::ftruncate(m_fd, 0) != 0) {
        // The stale id stays; the lock itself goes with the descriptor.
    }
    ::close(m_fd);
    m_fd = -1;
    m_writable = false;
    m_number = 0;
    m_path.clear();
}

int FlockRetrying(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}
