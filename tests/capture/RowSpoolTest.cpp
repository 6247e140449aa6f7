// The row spool: kept rows' bytes go to a nameless file and come back the same, the rows of one
// datagram store its bytes once, the file's segments go back as their rows go, and a spool
// that cannot be opened or written keeps every row (in memory) and counts it.
#include "capture/RowSpool.h"
#include "capture/PacketRows.h"
#include "tests/capture/RowListChecks.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSegment = 4096;
constexpr uint32_t kTail = 1024;

using RowSpoolTest = RowSpoolFixture<kSegment, kTail>;

TEST_F(RowSpoolTest, BytesComeBackFromTheTailAndFromTheFile) {
    // Sizes from one byte to most of a segment, enough of them to fill several segments.
    const std::vector<size_t> sizes = {1, 60, 534, 1023, 1024, 1025, 3000, 4096, 7, 200};
    std::vector<std::vector<uint8_t>> written;
    std::vector<RowBytes> rows;
    for (int round = 0; round < 4; ++round)
        for (size_t size : sizes) {
            written.push_back(Pattern(size, static_cast<uint8_t>(written.size())));
            rows.push_back(Stored(written.back()));
        }
    EXPECT_GT(FileFacts().st_size, 0) << "some bytes went to the file";
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rows[i].IsSpooled());
        EXPECT_EQ(rows[i].InMemoryData(), nullptr);
        EXPECT_EQ(rows[i].size(), written[i].size());
        EXPECT_EQ(rows[i], written[i]);
        EXPECT_EQ(rows[i][written[i].size() - 1], written[i].back());
    }
    // No name is left in the folder.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST_F(RowSpoolTest, RowsOfOneDatagramStoreItsBytesOnce) {
    const std::vector<uint8_t> frame = Pattern(534, 5);
    std::shared_ptr<uint8_t[]> buffer = std::make_shared<uint8_t[]>(frame.size());
    std::copy(frame.begin(), frame.end(), buffer.get());
    const uint8_t* data = buffer.get();
    const uint64_t before = Spool().AppendedBytes();

    CPacketRows rows;
    for (size_t skip : {size_t{0}, size_t{34}}) {
        auto row = std::make_unique<CPacketRow>();
        row->bytes = RowBytes(buffer, data + skip, frame.size() - skip);
        rows.Add(std::move(row));
    }
    // The payload row of the same datagram, made as a connection makes it.
    const RowBytes payload = rows.At(0)->bytes.Window(data + 42, frame.size() - 42);

    EXPECT_EQ(Spool().AppendedBytes() - before, frame.size());
    EXPECT_TRUE(rows.At(0)->bytes.IsSpooled());
    EXPECT_TRUE(rows.At(1)->bytes.SharesBufferWith(rows.At(0)->bytes));
    EXPECT_TRUE(payload.SharesBufferWith(rows.At(0)->bytes));
    EXPECT_EQ(rows.At(1)->bytes, std::vector<uint8_t>(frame.begin() + 34, frame.end()));
    EXPECT_EQ(payload, std::vector<uint8_t>(frame.begin() + 42, frame.end()));
    // Stored, the payload row joins the spooled rows of its datagram in one record.
    CPacketRow payloadRow;
    payloadRow.bytes = payload;
    rows.Add(std::move(payloadRow));
    EXPECT_EQ(rows.GetRecordCount(), 1u);
    EXPECT_EQ(Spool().AppendedBytes() - before, frame.size());
    EXPECT_TRUE(rows.At(2)->bytes.SharesBufferWith(rows.At(0)->bytes));
    EXPECT_EQ(rows.At(0)->bytes, frame);
    EXPECT_EQ(rows.At(2)->bytes, std::vector<uint8_t>(frame.begin() + 42, frame.end()));
    // Bytes outside the row are none of its business.
    EXPECT_TRUE(rows.At(1)->bytes.Window(data + 10, 20).empty());
    EXPECT_TRUE(rows.At(0)->bytes.Window(frame.data(), 10).empty());
    // The captured buffer is not the rows' to hold.
    rows.RemoveAll();
    EXPECT_EQ(Spool().LiveSegmentsForTest(), 1u) << "the segment being filled";
}

TEST_F(RowSpoolTest, SegmentsGoBackWhenTheirRowsGoAndTheirPlacesAreReused) {
    const std::vector<uint8_t> bytes = Pattern(1000, 1);
    std::vector<RowBytes> rows;
    for (int i = 0; i < 16; ++i) // four to a segment
        rows.push_back(Stored(bytes));
    EXPECT_EQ(Spool().LiveSegmentsForTest(), 4u);

    // The rows of the first two segments go: their space is given back.
    rows.erase(rows.begin(), rows.begin() + 8);
    EXPECT_EQ(Spool().LiveSegmentsForTest(), 2u);
    EXPECT_LE(FileFacts().st_blocks * 512, 2 * kSegment) << "holes punched";
    for (const RowBytes& row : rows)
        EXPECT_EQ(row, bytes);

    // New rows take the freed places: the file grows no longer.
    for (int i = 0; i < 8; ++i)
        rows.push_back(Stored(bytes));
    EXPECT_EQ(Spool().LiveSegmentsForTest(), 4u);
    EXPECT_LE(FileFacts().st_size, 4 * kSegment);
    for (const RowBytes& row : rows)
        EXPECT_EQ(row, bytes);
}

TEST_F(RowSpoolTest, FolderWhereNoSpoolCanBeMadeKeepsTheRowsInMemory) {
    EnableRowSpool((dir / "no such folder").string(), kSegment, kTail);
    const uint64_t before = RowSpoolFallbackRows();
    const std::vector<uint8_t> bytes = Pattern(300, 9);
    const RowBytes row = Stored(bytes);
    EXPECT_EQ(ActiveRowSpool(), nullptr);
    EXPECT_FALSE(row.IsSpooled());
    EXPECT_NE(row.InMemoryData(), nullptr);
    EXPECT_EQ(row, bytes);
    EXPECT_EQ(RowSpoolFallbackRows(), before + 1);
}

TEST_F(RowSpoolTest, FileThatRefusesWritesLosesNoRow) {
    std::vector<std::vector<uint8_t>> written;
    std::vector<RowBytes> rows;
    const auto store = [&](size_t size) {
        written.push_back(Pattern(size, static_cast<uint8_t>(written.size())));
        rows.push_back(Stored(written.back()));
    };
    store(1500); // in the file once the next one comes
    store(400);  // in the tail
    store(400);
    ASSERT_TRUE(rows.back().IsSpooled());
    // The spool's file now refuses writes (a disk gone read-only).
    const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    ASSERT_GE(dup2(readOnly, Spool().FileDescriptor()), 0);
    close(readOnly);
    const uint64_t before = RowSpoolFallbackRows();

    store(400); // the tail must be written out for it: the write fails
    store(20);
    EXPECT_TRUE(Spool().HasFailed());
    EXPECT_EQ(RowSpoolFallbackRows(), before + 2);
    EXPECT_FALSE(rows[3].IsSpooled());
    EXPECT_FALSE(rows[4].IsSpooled());
    // The rows the tail held are still read from it; the later ones from memory.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], written[i]) << i;
}

// A spool goes when its owner lets it go and no row holds bytes in it any more: the segment it
// fills holds the spool, and neither may keep the other (a leak of every spool and its file).
// Until then the row's bytes come back whole.
TEST(RowSpoolLifeTest, SpoolGoesWithItsOwnerAndItsLastRow) {
    for (const RowSpool::Writes writes : {RowSpool::Writes::InPlace, RowSpool::Writes::Behind}) {
        SCOPED_TRACE(writes == RowSpool::Writes::InPlace ? "in place" : "behind");
        testkit::TempDir dir;
        std::string error;
        std::shared_ptr<RowSpool> spool =
            RowSpool::Open(dir.Path().string(), error, kSegment, kTail, writes);
        ASSERT_NE(spool, nullptr) << error;
        const int file = spool->FileDescriptor();
        const std::vector<uint8_t> bytes = Pattern(300, 4);
        std::shared_ptr<RowSpool::Segment> segment;
        uint32_t offset = 0;
        ASSERT_TRUE(
            spool->Append(bytes.data(), static_cast<uint32_t>(bytes.size()), segment, offset));

        spool.reset();
        std::vector<uint8_t> back(bytes.size());
        EXPECT_TRUE(segment->Spool().Read(*segment, offset, static_cast<uint32_t>(back.size()),
                                          back.data()));
        EXPECT_EQ(back, bytes);
        EXPECT_NE(fcntl(file, F_GETFD), -1) << "open while a row holds bytes in it";

        segment.reset();
        EXPECT_EQ(fcntl(file, F_GETFD), -1) << "closed with its last row";
    }
}

} // namespace
