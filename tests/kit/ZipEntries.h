#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

// One entry of a ZIP archive: its stored name and its content.
struct ZipEntry {
    std::string name;
    std::string content;
    bool operator==(const ZipEntry&) const = default;
};

// Every entry of an archive in stored order, read back with minizip's reader; each entry's CRC
// is checked (a gtest failure otherwise). Empty when the archive cannot be opened.
std::vector<ZipEntry> ReadZipEntries(const std::filesystem::path& path);

} // namespace testkit
