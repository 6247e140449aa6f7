#include "tests/kit/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testkit {

namespace {

constexpr const char* kFillerName = ".filler";

} // namespace

SmallDisk::SmallDisk(const std::filesystem::path& folder, size_t bytes) : m_folder(folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        m_problem = "a tmpfs cannot be mounted on " + folder.string() + ": " + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk() {
    if (m_mounted)
        ::umount2(m_folder.c_str(), MNT_DETACH);
}

bool SmallDisk::Fill(size_t leave) {
    if (!m_mounted)
        return false;
    const std::string filler = (m_folder / kFillerName).string();
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large writes first, then smaller ones, down to a single byte: a tmpfs gives out whole
    // pages, and the last one is taken to its end.
    std::vector<char> block(size_t{1} << 16, 'x');
    off_t size = 0;
    for (size_t chunk = block.size(); chunk > 0; chunk /= 2) {
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), chunk);
            if (n <= 0)
                break;
            size += n;
        }
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    const off_t freed = static_cast<off_t>((leave + page - 1) / page * page);
    const bool done = size >= freed && ::ftruncate(fd, size - freed) == 0;
    ::close(fd);
    return done;
}

void SmallDisk::Free() {
    if (m_mounted)
        ::unlink((m_folder / kFillerName).c_str());
}

} // namespace testkit
