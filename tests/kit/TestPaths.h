#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

// The repository's root folder.
std::filesystem::path SourceDir();

// A file of the shared, read-only test captures (../shared/testdata next to the repository, or
// $VANTORA_SHARED_DIR/testdata). Tests copy what they change into a TempDir.
std::filesystem::path SharedTestData(const std::string& name);

// A file under tests/data/.
std::filesystem::path TestData(const std::string& name);

// A fresh folder under the system's temporary folder, removed with its content when the object
// goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// The whole content of a file as bytes ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

// How often `part` stands in `text`, overlapping matches counted.
int CountOf(const std::string& text, const std::string& part);
// The file's lines, without their line ends.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

// The entries of a folder, in the order the folder lists them.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder);

} // namespace testkit
