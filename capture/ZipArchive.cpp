#include "capture/ZipArchive.h"

#include "core/Log.h"

#include <minizip/zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

namespace {

// Opens `path` for reading when it names a regular file; -1 with errno set otherwise (EINVAL
// for a folder, FIFO or device). O_NONBLOCK keeps a FIFO planted under the name from hanging
// us in open(); a regular file ignores the flag. The name is taken literally: a log named
// "probe[1].log" is a file name here, not a pattern.
int OpenRegularFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::string EntryName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

zip_fileinfo EntryInfoNow() {
    zip_fileinfo info{};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<unsigned>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<unsigned>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<unsigned>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<unsigned>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<unsigned>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<unsigned>(local.tm_year + 1900);
    return info;
}

// Copies the file behind `fd` into the entry now open, to its end.
bool CopyIntoEntry(void* zip, int fd) {
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(got)) != ZIP_OK)
            return false;
    }
}

bool WriteEntry(void* zip, const std::string& entryName, int fd) {
    zip_fileinfo info = EntryInfoNow();
    // Zip64 entries, so that a large capture file fits.
    if (zipOpenNewFileInZip64(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1) != ZIP_OK)
        return false;
    bool copied = CopyIntoEntry(zip, fd);
    // The entry is closed even after a failed copy, so that the archive stays readable.
    bool closed = zipCloseFileInZip(zip) == ZIP_OK;
    return copied && closed;
}

} // namespace

CZipArchive::CZipArchive(const std::string& archiveName) {
    if (!archiveName.empty())
        Open(archiveName);
}

CZipArchive::~CZipArchive() {
    if (m_zip != nullptr)
        Close();
}

bool CZipArchive::Open(const std::string& archiveName) {
    // A handle still open is finished rather than leaked.
    Close();
    if (archiveName.empty())
        return false;
    m_zip = zipOpen64(archiveName.c_str(), APPEND_STATUS_CREATE);
    if (m_zip != nullptr)
        m_name = archiveName;
    return m_zip != nullptr;
}

bool CZipArchive::AddFile(const std::string& path) {
    if (m_zip == nullptr)
        return false;
    int fd = OpenRegularFile(path);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        LogWarning("ZIP: Unable to add the file '%s' to the archive.  The file does not exist.",
                   path.c_str());
        return false;
    }
    bool ok = fd >= 0 && WriteEntry(m_zip, EntryName(path), fd);
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        LogWarning("ZIP: Unable to add the file '%s' to the archive.", path.c_str());
    return ok;
}

int CZipArchive::Close() {
    // The central directory is written here and the file flushed and closed, so this is where
    // a full disk shows.
    int result = ZIP_OK;
    if (m_zip != nullptr)
        result = zipClose(m_zip, nullptr);
    m_zip = nullptr;
    m_name.clear();
    return result;
}
