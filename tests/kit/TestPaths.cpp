#include "tests/kit/TestPaths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testkit {

fs::path SourceDir() {
    if (const char* dir = std::getenv("VANTORA_SOURCE_DIR"))
        return dir;
    return VANTORA_DEFAULT_SOURCE_DIR;
}

fs::path SharedTestData(const std::string& name) {
    if (const char* dir = std::getenv("VANTORA_SHARED_DIR"))
        return fs::path(dir) / "testdata" / name;
    // The shared folder sits beside the checkout, or beside the folder of worktrees.
    fs::path beside = SourceDir().parent_path() / "shared";
    if (!fs::exists(beside))
        beside = SourceDir().parent_path().parent_path() / "shared";
    return beside / "testdata" / name;
}

fs::path TestData(const std::string& name) {
    return SourceDir() / "tests" / "data" / name;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vantora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

} // namespace testkit
