#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace testkit {

// A small file system of a test's own: a tmpfs mounted over a folder (made if missing), taken
// away again with the object. Mounting needs root; where it is refused, Mounted() is false and
// Problem() says why, for the test to skip with.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Problem() const { return m_problem; }

    // Fills the disk with a file of its own until nothing more fits, then gives back `leave`
    // bytes of it (rounded up to whole pages, the disk's unit). False when it could not.
    bool Fill(size_t leave = 0);
    // Takes the filler away again: the disk has room once more.
    void Free();

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_problem;
};

} // namespace testkit
