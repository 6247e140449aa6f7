#include "tests/kit/BadSettingsFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace testkit {

void BadSettingsFile::Make(const fs::path& path) const {
    switch (stands) {
    case Stands::File: {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return;
    }
    case Stands::Folder:
        fs::create_directory(path);
        return;
    case Stands::LinkLoop:
        fs::create_symlink(path.filename(), path);
        return;
    case Stands::Pipe:
        if (mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a named pipe at " + path.string());
        return;
    }
}

std::string Fingerprint(const fs::path& path) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    if (error || status.type() == fs::file_type::not_found)
        return "nothing";
    switch (status.type()) {
    case fs::file_type::directory:
        return "folder";
    case fs::file_type::symlink:
        return "link to " + fs::read_symlink(path, error).string();
    case fs::file_type::fifo:
        return "pipe";
    case fs::file_type::regular: {
        std::ifstream in(path, std::ios::binary);
        return "file " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    default:
        return "something else";
    }
}

std::vector<BadSettingsFile> UnreadableSettingsFiles() {
    using Stands = BadSettingsFile::Stands;
    return {
        {"folder", LoadStatus::Unreadable, "a folder stands in its place", "", Stands::Folder},
        {"link loop", LoadStatus::Unreadable, "symbolic links", "", Stands::LinkLoop},
        {"pipe", LoadStatus::Unreadable, "a pipe stands in its place", "", Stands::Pipe},
    };
}

std::vector<BadSettingsFile> BadListFiles() {
    using namespace std::string_literals;
    std::vector<BadSettingsFile> cases = {
        {"NUL bytes", LoadStatus::Malformed, "line 2 holds binary data",
         "first entry\nsecond\0entry\nthird\n"s},
        {"binary", LoadStatus::Malformed, "line 1 holds binary data",
         "\x7f"
         "ELF\x02\x01\x01\n"s},
    };
    for (BadSettingsFile& unreadable : UnreadableSettingsFiles())
        cases.push_back(std::move(unreadable));
    return cases;
}

std::vector<BadSettingsFile> BadIniFiles(const std::string& section, const std::string& numberKey) {
    using namespace std::string_literals;
    const std::string header = "[" + section + "]\n";
    std::vector<BadSettingsFile> cases = {
        {"NUL bytes", LoadStatus::Malformed, "line 3 holds binary data",
         header + numberKey + "=7\n\0\0\0\0\n"s},
        {"broken section", LoadStatus::Malformed,
         "line 1 opens a section without closing it: '[" + section + "'",
         "[" + section + "\n" + numberKey + "=7\n"},
        {"stray line", LoadStatus::Malformed,
         "line 2 is neither a [section], a key=value entry nor a comment: 'stray words'",
         header + "stray words\n" + numberKey + "=7\n", BadSettingsFile::Stands::File, true},
        {"bad number", LoadStatus::Malformed,
         "the key '" + numberKey + "' of [" + section + "] holds 'many', which is not a number",
         header + numberKey + "=many\n"},
    };
    for (BadSettingsFile& unreadable : UnreadableSettingsFiles())
        cases.push_back(std::move(unreadable));
    return cases;
}

} // namespace testkit
