#include "core/DirectoryPath.h"

#include <cerrno>
#include <climits>

#include <sys/stat.h>

namespace {

// Ten attempts: down through five missing levels and back up through four.
constexpr int kMaxAttempts = 10;

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int CreateDirectoryPath(const std::string& path) {
    std::string full = path;
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    if (full.empty() || full.size() >= PATH_MAX)
        return 0;

    size_t cursor = full.size();
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        std::string current = full.substr(0, cursor);
        if (mkdir(current.c_str(), 0777) != 0) {
            if (errno == ENOENT) {
                size_t slash = cursor == 0 ? std::string::npos : full.rfind('/', cursor - 1);
                if (slash == std::string::npos || slash == 0)
                    return 0;
                cursor = slash;
                continue;
            }
            // Something that is not a folder may hold the name: that is no success.
            if (errno != EEXIST || !IsDirectory(current))
                return 0;
        }
        if (cursor == full.size())
            return 1;
        size_t next = full.find('/', cursor + 1);
        cursor = next == std::string::npos ? full.size() : next;
    }
    return 0;
}
