#pragma once

#include "core/SettingsFile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

// One way a settings file can be wrong when the probe loads it.
struct BadSettingsFile {
    std::string name;        // for the test's output
    LoadStatus status;       // what the load must find
    std::string problemPart; // a part of the load's line
    std::string bytes;       // the file's content; unused when `stands` is not File
    enum class Stands { File, Folder, LinkLoop, Pipe } stands = Stands::File;
    bool numberRead = false; // BadIniFiles: the load still reads the number key's 7

    // Puts the file, or what stands in its place, at `path`.
    void Make(const std::filesystem::path& path) const;
};

// What stands at `path`, exactly enough to tell that nothing replaced or changed it: the kind
// of entry, and a file's bytes.
std::string Fingerprint(const std::filesystem::path& path);

// What stands in a settings file's place so that it cannot be read, even by root: a folder, a
// symbolic link that leads to itself, a named pipe (which must not stall the load).
std::vector<BadSettingsFile> UnreadableSettingsFiles();

// A line list (one entry a line) that holds binary data, then the unreadable cases.
std::vector<BadSettingsFile> BadListFiles();

// An initialization file with a section `section` whose key `numberKey` holds a number, damaged
// in each way a load notices: binary data, a header without its bracket, a line that is no
// entry, a number that is not one; then the unreadable cases.
std::vector<BadSettingsFile> BadIniFiles(const std::string& section, const std::string& numberKey);

} // namespace testkit
