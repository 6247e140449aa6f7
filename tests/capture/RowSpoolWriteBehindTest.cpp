// The row spool that writes behind: a filled tail goes to the spool's writer, and every row's
// bytes come back the same whether they are in the tail, waiting for the writer or in the file;
// a segment and its place go back only once its tails are written, and a file that refuses the
// writer's writes loses no row.
#include "capture/PacketRows.h"
#include "capture/RowSpool.h"
#include "tests/capture/RowListChecks.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kSegment = 4096;
constexpr uint32_t kTail = 1024;

using RowSpoolWriteBehindTest = RowSpoolFixture<kSegment, kTail, RowSpool::Writes::Behind>;

TEST_F(RowSpoolWriteBehindTest, BytesComeBackWhereverTheyAre) {
    // Sizes from one byte to a whole segment, enough of them to fill several segments; each row
    // is read at once (its tail may wait for the writer), and again once all are written.
    const std::vector<size_t> sizes = {1, 60, 534, 1023, 1024, 1025, 3000, 4096, 7, 200};
    std::vector<std::vector<uint8_t>> written;
    std::vector<RowBytes> rows;
    for (int round = 0; round < 4; ++round)
        for (size_t size : sizes) {
            written.push_back(Pattern(size, static_cast<uint8_t>(written.size())));
            rows.push_back(Stored(written.back()));
            for (size_t i = 0; i < rows.size(); ++i)
                ASSERT_EQ(rows[i], written[i]) << i;
        }
    Spool().WaitForWrites();
    EXPECT_FALSE(Spool().HasFailed());
    EXPECT_GT(FileFacts().st_size, 0) << "the writer wrote the filled tails";
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rows[i].IsSpooled());
        EXPECT_EQ(rows[i].size(), written[i].size());
        EXPECT_EQ(rows[i], written[i]);
        EXPECT_EQ(rows[i][written[i].size() - 1], written[i].back());
    }
}

TEST_F(RowSpoolWriteBehindTest, ReadsOfManyRowsWhileTheWriterWrites) {
    // A thread that reads rows while the appends hand tails out meets every state of a tail.
    std::vector<std::vector<uint8_t>> written;
    std::vector<RowBytes> rows;
    for (int i = 0; i < 2000; ++i) {
        written.push_back(Pattern(100 + i % 300, static_cast<uint8_t>(i)));
        rows.push_back(Stored(written.back()));
        const size_t back = static_cast<size_t>(i) * 7919 % rows.size();
        ASSERT_EQ(rows[back], written[back]) << back;
        ASSERT_EQ(rows.back(), written.back());
    }
    Spool().WaitForWrites();
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i], written[i]) << i;
}

TEST_F(RowSpoolWriteBehindTest, SegmentsGoBackOnceWrittenAndTheirPlacesAreReused) {
    const std::vector<uint8_t> bytes = Pattern(1000, 1);
    std::vector<RowBytes> rows;
    for (int i = 0; i < 16; ++i) // four to a segment
        rows.push_back(Stored(bytes));
    rows.erase(rows.begin(), rows.begin() + 8);
    // A segment whose tail waits for the writer stays until it is written.
    Spool().WaitForWrites();
    EXPECT_EQ(Spool().LiveSegmentsForTest(), 2u);
    EXPECT_LE(FileFacts().st_blocks * 512, 2 * kSegment) << "holes punched";
    for (const RowBytes& row : rows)
        EXPECT_EQ(row, bytes);

    for (int i = 0; i < 8; ++i)
        rows.push_back(Stored(bytes));
    Spool().WaitForWrites();
    EXPECT_EQ(Spool().LiveSegmentsForTest(), 4u);
    EXPECT_LE(FileFacts().st_size, 4 * kSegment);
    for (const RowBytes& row : rows)
        EXPECT_EQ(row, bytes);
}

TEST_F(RowSpoolWriteBehindTest, FileThatRefusesTheWritersWritesLosesNoRow) {
    std::vector<std::vector<uint8_t>> written;
    std::vector<RowBytes> rows;
    const auto store = [&](size_t size) {
        written.push_back(Pattern(size, static_cast<uint8_t>(written.size())));
        rows.push_back(Stored(written.back()));
    };
    store(1000);
    store(400); // hands the first tail to the writer
    Spool().WaitForWrites();
    // The spool's file now refuses writes (a disk gone read-only).
    const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    ASSERT_GE(dup2(readOnly, Spool().FileDescriptor()), 0);
    close(readOnly);
    const uint64_t before = RowSpoolFallbackRows();

    store(400);
    store(400); // hands the second tail to the writer, whose write fails
    Spool().WaitForWrites();
    EXPECT_TRUE(Spool().HasFailed());
    store(20);
    EXPECT_EQ(RowSpoolFallbackRows(), before + 1);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(rows[i].IsSpooled()) << i;
    EXPECT_FALSE(rows[4].IsSpooled());
    // The rows in the tail the writer could not write and in the tail after it are read back
    // (the file gives nothing back now), the last one from memory.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], written[i]) << i;
}

} // namespace
