#include "reports/ReportFile.h"

#include "platform/OutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

ReportFile::ReportFile(const std::string& path, bool exclusive) {
    const int flags = O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
    m_fd = OpenOutputFile(path, flags, OutputContent::Text);
    if (m_fd < 0)
        m_error = errno;
}

ReportFile::~ReportFile() {
    Close();
}

int ReportFile::Write(const std::string& text) {
    if (m_fd < 0)
        return EBADF;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            Unwrite(done);
            return error;
        }
        if (n == 0) {
            Unwrite(done);
            return EIO;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

void ReportFile::Unwrite(size_t count) {
    if (count == 0)
        return;
    const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    if (end < static_cast<off_t>(count))
        return;
    const off_t start = end - static_cast<off_t>(count);
    if (::ftruncate(m_fd, start) == 0)
        ::lseek(m_fd, start, SEEK_SET);
}

int ReportFile::Close() {
    if (m_fd < 0)
        return 0;
    const int fd = m_fd;
    m_fd = -1;
    // Linux closes the descriptor even when close reports an error; never retry it.
    return ::close(fd) == 0 ? 0 : errno;
}
