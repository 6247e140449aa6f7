#include "capture/ZipArchive.h"

#include "tests/capture/CaptureTestHelpers.h"
#include "tests/kit/LogCapture.h"
#include "tests/kit/TestPaths.h"
#include "tests/kit/ZipEntries.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

namespace {

using testkit::ReadZipEntries;
using Entries = std::vector<testkit::ZipEntry>;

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
    EXPECT_EQ(ReadZipEntries(dir / "run.zip"), (Entries{{"trace.log", "line one\nline two\n"},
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
    EXPECT_EQ(ReadZipEntries(dir / "x.zip"), (Entries{{"a.txt", "a"}}));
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
    EXPECT_EQ(ReadZipEntries(dir / "x.zip"), (Entries{{"a.txt", "a"}}));
    EXPECT_EQ(ReadZipEntries(dir / "y.zip"), (Entries{{"b.txt", "b"}}));
}

// Bytes that deflate cannot shrink, so that they reach the disk in full.
std::string Incompressible(size_t length) {
    std::mt19937 generator(7);
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// /dev/full takes the archive's bytes and fails every write with ENOSPC, as a full disk does.
// Whether the failure shows while adding depends on buffering; it must show by Close at the
// latest, never as success.
TEST(ZipArchive, AFullDiskIsReported) {
    testkit::ScopedLogCapture log;
    testkit::TempDir dir;
    testkit::WriteBytes(dir / "small.txt", "a few bytes");
    testkit::WriteBytes(dir / "large.bin", Incompressible(600000));
    {
        CZipArchive zip("/dev/full");
        ASSERT_TRUE(zip.IsOpen());
        zip.AddFile((dir / "small.txt").string());
        EXPECT_NE(zip.Close(), 0);
        EXPECT_FALSE(zip.IsOpen());
    }
    {
        CZipArchive zip("/dev/full");
        ASSERT_TRUE(zip.IsOpen());
        std::string large = (dir / "large.bin").string();
        EXPECT_FALSE(zip.AddFile(large));
        EXPECT_EQ(log.Count("ZIP: Unable to add the file '" + large + "' to the archive."), 1);
        EXPECT_NE(zip.Close(), 0);
    }
}

TEST(ZipArchive, OnlyRegularFilesAreAdded) {
    testkit::ScopedLogCapture log;
    testkit::TempDir dir;
    std::filesystem::create_directories(dir / "folder.log");
    ASSERT_EQ(::mkfifo((dir / "fifo.log").c_str(), 0644), 0);
    std::filesystem::create_symlink(dir / "nowhere.log", dir / "dangling.log");
    testkit::WriteBytes(dir / "probe[1].log", "brackets are part of the name");
    testkit::WriteBytes(dir / "probe1.log", "not this one");

    struct Case {
        std::string name;
        bool added;
        std::string logged; // the text after the path
    };
    const Case cases[] = {
        // A FIFO would block a plain open until a writer came: it must be refused at once.
        {"fifo.log", false, "' to the archive."},
        {"folder.log", false, "' to the archive."},
        {"dangling.log", false, "' to the archive.  The file does not exist."},
        // Brackets are taken literally, not as a pattern matching probe1.log.
        {"probe[1].log", true, ""},
    };
    CZipArchive zip((dir / "x.zip").string());
    ASSERT_TRUE(zip.IsOpen());
    for (const Case& c : cases) {
        std::string path = (dir / c.name).string();
        EXPECT_EQ(zip.AddFile(path), c.added) << c.name;
        if (!c.logged.empty()) {
            EXPECT_EQ(log.Count("ZIP: Unable to add the file '" + path + c.logged), 1) << c.name;
        }
    }
    EXPECT_EQ(zip.Close(), 0);
    EXPECT_EQ(log.Count("ZIP: Unable to add"), 3);
    EXPECT_EQ(ReadZipEntries(dir / "x.zip"),
              (Entries{{"probe[1].log", "brackets are part of the name"}}));
}

} // namespace
