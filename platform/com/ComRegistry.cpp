#include "platform/com/ComRegistry.h"

#include "platform/StrFormat.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "# In-process classes: {CLSID} = absolute library path\n";

struct Entry {
    Guid clsid;
    std::string path;
};

std::string Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

// Lines that are not entries (comments, blanks, damage) are dropped when the file is rewritten.
std::vector<Entry> ReadEntries(const fs::path& file) {
    std::vector<Entry> entries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        auto clsid = Guid::FromText(Trim(std::string_view(line).substr(0, equals)));
        std::string path = Trim(std::string_view(line).substr(equals + 1));
        if (clsid && !path.empty())
            entries.push_back({*clsid, path});
    }
    return entries;
}

bool WriteEntries(const fs::path& file, const std::vector<Entry>& entries, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec)
            return fail(StrFormat("Cannot create the folder '%s': %s", file.parent_path().c_str(),
                                  ec.message().c_str()));
    }
    std::string text = kHeader;
    for (const Entry& entry : entries)
        text += entry.clsid.ToText() + " = " + entry.path + "\n";

    // Written beside the file and renamed over it, so a reader sees the old or the new file.
    fs::path temp = file;
    temp += StrFormat(".%d.tmp", static_cast<int>(getpid()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out)
            return fail(StrFormat("Cannot write '%s': %s", temp.c_str(), std::strerror(errno)));
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return fail(StrFormat("Cannot replace '%s': %s", file.c_str(), ec.message().c_str()));
    }
    return true;
}

} // namespace

fs::path CComRegistry::DefaultFile() {
    fs::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = fs::path(home) / ".config";
    else
        base = fs::temp_directory_path();
    return base / "vantora" / "com-classes.reg";
}

std::optional<fs::path> CComRegistry::Find(const Guid& clsid) const {
    for (const Entry& entry : ReadEntries(m_file)) {
        if (entry.clsid != clsid)
            continue;
        fs::path path(entry.path);
        if (!path.is_absolute())
            return std::nullopt;
        return path;
    }
    return std::nullopt;
}

bool CComRegistry::Register(const Guid& clsid, const fs::path& library, std::string* error) {
    if (!library.is_absolute()) {
        if (error)
            *error = StrFormat("The library path '%s' is not absolute", library.c_str());
        return false;
    }
    std::string text = library.lexically_normal().string();
    if (text.find('\n') != std::string::npos) {
        if (error)
            *error = "The library path holds a line break";
        return false;
    }
    std::vector<Entry> entries = ReadEntries(m_file);
    std::erase_if(entries, [&](const Entry& entry) { return entry.clsid == clsid; });
    entries.push_back({clsid, text});
    return WriteEntries(m_file, entries, error);
}

bool CComRegistry::Unregister(const Guid& clsid, std::string* error) {
    std::vector<Entry> entries = ReadEntries(m_file);
    size_t removed =
        std::erase_if(entries, [&](const Entry& entry) { return entry.clsid == clsid; });
    if (removed == 0)
        return true;
    return WriteEntries(m_file, entries, error);
}
