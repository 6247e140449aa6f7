#pragma once

#include "platform/com/ComTypes.h"

#include <filesystem>
#include <optional>
#include <string>

// The registry of in-process servers: a small text file with one line per class,
//     {CLSID} = /absolute/path/of/the/library.so
// Servers add their own line when they register themselves; clients look the class up there and
// load the library from exactly that path, never from a search path or the working folder.
class CComRegistry {
public:
    explicit CComRegistry(std::filesystem::path file) : m_file(std::move(file)) {}

    // "$XDG_CONFIG_HOME/vantora/com-classes.reg", or "~/.config/vantora/com-classes.reg".
    static std::filesystem::path DefaultFile();

    const std::filesystem::path& File() const { return m_file; }

    // The library registered for the class, or nothing when the class is not registered, the
    // file cannot be read or the entry is not an absolute path.
    std::optional<std::filesystem::path> Find(const Guid& clsid) const;

    // Records (or replaces) the class's library; the path must be absolute. The file and its
    // folder are created as needed and the file is replaced whole, so a reader never sees half
    // of it. False with a reason in *error when it cannot be written.
    bool Register(const Guid& clsid, const std::filesystem::path& library, std::string* error);

    // Removes the class's line. True when the class is no longer registered afterwards.
    bool Unregister(const Guid& clsid, std::string* error);

private:
    std::filesystem::path m_file;
};
