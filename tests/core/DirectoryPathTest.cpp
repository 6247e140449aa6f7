#include "core/DirectoryPath.h"

#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(DirectoryPathTest, ExistingFolderIsKept) {
    testkit::TempDir dir;
    EXPECT_EQ(CreateDirectoryPath(dir.Path().string()), 1);
    EXPECT_EQ(CreateDirectoryPath(dir.Path().string() + "/"), 1);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(DirectoryPathTest, UpToFiveMissingLevelsAreMade) {
    testkit::TempDir dir;
    fs::path five = dir / "a/b/c/d/e";
    EXPECT_EQ(CreateDirectoryPath(five.string()), 1);
    EXPECT_TRUE(fs::is_directory(five));

    fs::path six = dir / "1/2/3/4/5/6";
    EXPECT_EQ(CreateDirectoryPath(six.string()), 0);
    EXPECT_FALSE(fs::exists(six));
}

TEST(DirectoryPathTest, AFileInTheWayIsNoSuccess) {
    testkit::TempDir dir;
    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(CreateDirectoryPath((dir / "file").string()), 0);
    EXPECT_EQ(CreateDirectoryPath((dir / "file/below").string()), 0);
}

TEST(DirectoryPathTest, EmptyPathFails) {
    EXPECT_EQ(CreateDirectoryPath(""), 0);
}

} // namespace
