#include "capture/ZipArchive.h"

#include "tests/capture/CaptureTestHelpers.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <minizip/unzip.h>

#include <filesystem>

namespace {

struct Entry {
    std::string name;
    std::string content;
    bool operator==(const Entry&) const = default;
};

// Every entry of an archive, read back with minizip's reader.
std::vector<Entry> ReadArchive(const std::filesystem::path& path) {
    std::vector<Entry> entries;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr)
        return entries;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        std::string content(info.uncompressed_size, '\0');
        unzOpenCurrentFile(zip);
        int got = content.empty() ? 0
                                  : unzReadCurrentFile(zip, content.data(),
                                                       static_cast<unsigned>(content.size()));
        EXPECT_EQ(got, static_cast<int>(content.size()));
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK); // checks the CRC
        entries.push_back({name, content});
    }
    unzClose(zip);
    return entries;
}

TEST(ZipArchive, FilesAreStoredUnderTheirBaseNames) {
    testkit::TempDir dir;
    std::filesystem::create_directories(dir / "logs");
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 % 251);
    testkit::WriteBytes(dir / "logs" / "trace.log", "line one\nline two\n");
    testkit::WriteBytes(dir / "Vantora.cfg", big);
    testkit::WriteBytes(dir / "empty.txt", "");
    {
        CZipArchive zip((dir / "run.zip").string());
        ASSERT_TRUE(zip.IsOpen());
        EXPECT_TRUE(zip.AddFile((dir / "logs" / "trace.log").string()));
        EXPECT_TRUE(zip.AddFile((dir / "Vantora.cfg").string()));
        EXPECT_TRUE(zip.AddFile((dir / "empty.txt").string()));
        EXPECT_TRUE(zip.AddFile((dir / "logs" / "trace.log").string())); // same name again
    } // the destructor finishes the archive
    EXPECT_EQ(ReadArchive(dir / "run.zip"),
              (std::vector<Entry>{{"trace.log", "line one\nline two\n"},
                                  {"Vantora.cfg", big},
                                  {"empty.txt", ""},
                                  {"trace.log", "line one\nline two\n"}}));
    EXPECT_LT(std::filesystem::file_size(dir / "run.zip"), big.size());
}

TEST(ZipArchive, MissingFilesAndClosedArchivesAddNothing) {
    testkit::ScopedLogCapture log;
    testkit::TempDir dir;
    testkit::WriteBytes(dir / "a.txt", "a");
    CZipArchive zip;
    EXPECT_FALSE(zip.Open(""));
    EXPECT_FALSE(zip.AddFile((dir / "a.txt").string())); // nothing open, nothing logged
    EXPECT_FALSE(zip.Open((dir / "missing" / "x.zip").string()));
    ASSERT_TRUE(zip.Open((dir / "x.zip").string()));
    EXPECT_EQ(zip.GetName(), (dir / "x.zip").string());
    std::string missing = (dir / "gone.txt").string();
    EXPECT_FALSE(zip.AddFile(missing));
    EXPECT_TRUE(zip.AddFile((dir / "a.txt").string()));
    EXPECT_EQ(zip.Close(), 0);
    EXPECT_EQ(zip.GetName(), "");
    EXPECT_FALSE(zip.AddFile((dir / "a.txt").string()));
    EXPECT_EQ(ReadArchive(dir / "x.zip"), (std::vector<Entry>{{"a.txt", "a"}}));
    EXPECT_EQ(log.Count("ZIP: Unable to add the file '" + missing +
                        "' to the archive.  The file does not exist."),
              1);
    EXPECT_EQ(log.Count("ZIP: Unable to add"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(ZipArchive, OpeningReplacesAnExistingArchive) {
    testkit::TempDir dir;
    testkit::WriteBytes(dir / "a.txt", "a");
    testkit::WriteBytes(dir / "b.txt", "b");
    testkit::WriteBytes(dir / "x.zip", "old content");
    {
        CZipArchive zip((dir / "x.zip").string());
        zip.AddFile((dir / "a.txt").string());
        ASSERT_TRUE(zip.Open((dir / "y.zip").string())); // finishes x.zip first
        zip.AddFile((dir / "b.txt").string());
    }
    EXPECT_EQ(ReadArchive(dir / "x.zip"), (std::vector<Entry>{{"a.txt", "a"}}));
    EXPECT_EQ(ReadArchive(dir / "y.zip"), (std::vector<Entry>{{"b.txt", "b"}}));
}

} // namespace
