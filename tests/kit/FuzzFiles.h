#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testkit {

// The private folder of a fuzz target whose code under test reads files: made once per process
// (mode 0700, so that no other user can swap a file under the reader), removed with its content
// when the process ends normally. Header-only, since fuzz builds have no kit library.
class FuzzFolder {
public:
    static const std::filesystem::path& Path() {
        static const FuzzFolder folder;
        return folder.m_path;
    }

    // Writes the input to `name` in the folder and returns the file's path; aborts when it
    // cannot, since every later input would test nothing.
    static std::filesystem::path Write(const std::string& name, const uint8_t* data, size_t size) {
        const std::filesystem::path path = Path() / name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            std::abort();
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        if (std::fclose(file) != 0 || !written)
            std::abort();
        return path;
    }

private:
    FuzzFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantora-fuzz.XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_path = pattern;
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::filesystem::path m_path;
};

} // namespace testkit
