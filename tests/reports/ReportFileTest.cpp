// One report file on a disk that runs full: the rows written before stay whole, the row that did
// not fit leaves nothing of itself, and a shorter one that fits follows the last whole row.
#include "reports/ReportFile.h"

#include "tests/kit/SmallDisk.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace {

TEST(ReportFileTest, ARowThatDoesNotFitIsTakenOutAgainAndLaterRowsFollowTheLastWholeOne) {
    testkit::TempDir dir;
    testkit::SmallDisk disk(dir / "disk", 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Problem();
    // One page left: the head and a short row fit, a row as long as the page does not.
    ASSERT_TRUE(disk.Fill(1));
    const std::string path = (dir / "disk" / "CallSummary.txt").string();
    ReportFile file(path, false);
    ASSERT_TRUE(file.IsOpen()) << file.Error();
    const std::string head = "Time\tCall\n";
    const std::string row = "12:00:00\tcall-1\n";
    EXPECT_EQ(file.Write(head), 0);
    EXPECT_EQ(file.Write(std::string(5000, 'x') + "\n"), ENOSPC);
    EXPECT_EQ(testkit::ReadFile(path), head);
    EXPECT_EQ(file.Write(row), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(testkit::ReadFile(path), head + row);
}

TEST(ReportFileTest, AWriteToAFullDeviceReportsTheDisksError) {
    ReportFile file("/dev/full", false);
    if (!file.IsOpen())
        GTEST_SKIP() << "/dev/full cannot be opened: " << file.Error();
    EXPECT_EQ(file.Write("row\n"), ENOSPC);
}

} // namespace
