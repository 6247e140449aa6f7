#include "platform/OutputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

mode_t OutputFileMode(OutputContent content) {
    switch (content) {
    case OutputContent::Text:
        return 0640;
    case OutputContent::Media:
        return 0600;
    }
    return 0600;
}

mode_t SetOutputUmask() {
    return ::umask(kOutputUmask);
}

int OpenOutputFile(const std::string& path, int flags, OutputContent content) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, OutputFileMode(content));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::FILE* OpenOutputStream(const std::string& path, int flags, OutputContent content) {
    const int fd = OpenOutputFile(path, flags, content);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
