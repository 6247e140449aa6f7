#pragma once

#include "capture/PacketRows.h"
#include "capture/RowSpool.h"
#include "core/Clock_Time.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What the tests of the row lists share: every way of reading a list back, and a row spool in a
// folder of the test's own.

// A time `micros` microseconds after the epoch.
inline CClock_Time Time(int64_t micros) {
    CClock_Time time;
    time.SetTime(micros);
    return time;
}

// The list gave back the row it was given: every field, and its bytes where they were.
inline void ExpectSameRow(const CPacketRow& row, const CPacketRow& given) {
    EXPECT_EQ(row.sequenceNumber, given.sequenceNumber);
    EXPECT_EQ(row.packetType, given.packetType);
    EXPECT_EQ(row.adapterNumber, given.adapterNumber);
    EXPECT_EQ(row.sourcePort, given.sourcePort);
    EXPECT_EQ(row.destPort, given.destPort);
    EXPECT_EQ(row.stampMilliseconds, given.stampMilliseconds);
    EXPECT_EQ(row.captureTime.GetTime(), given.captureTime.GetTime());
    EXPECT_EQ(row.addresses, given.addresses);
    EXPECT_EQ(row.description.str(), given.description.str());
    EXPECT_EQ(row.description.IsShared(), given.description.IsShared());
    EXPECT_EQ(row.bytes.size(), given.bytes.size());
    EXPECT_EQ(row.bytes.IsSpooled(), given.bytes.IsSpooled());
    EXPECT_EQ(row.bytes.InMemoryData(), given.bytes.InMemoryData());
    EXPECT_TRUE(row.bytes.SharesBufferWith(given.bytes));
    EXPECT_EQ(row.bytes, given.bytes.Copy());
}

// Every way of reading the list (the walk, each index, the visit) gives `expected` in order.
inline void ExpectRows(CPacketRows& rows, const std::vector<CPacketRow>& expected) {
    ASSERT_EQ(rows.GetCount(), expected.size());
    size_t i = 0;
    for (std::optional<CPacketRow> row = rows.First(); row; row = rows.Next(), ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(i, expected.size());
        ExpectSameRow(*row, expected[i]);
        ExpectSameRow(*rows.At(i), expected[i]);
    }
    EXPECT_EQ(i, expected.size());
    i = 0;
    rows.ForEach([&](const CPacketRow& row) {
        ASSERT_LT(i, expected.size());
        ExpectSameRow(row, expected[i++]);
    });
    EXPECT_EQ(i, expected.size());
}

// Bytes of the given size that differ from those of the sizes and seeds around them.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 13);
    return bytes;
}

// The bytes stored as a row keeps them (in the spool while one is enabled).
inline RowBytes Stored(const std::vector<uint8_t>& bytes) {
    RowBytes row;
    row.assign(bytes.data(), bytes.data() + bytes.size());
    return row;
}

// Rows stored during a test keep their bytes in a spool of these sizes in the test's folder,
// written in place or by the spool's writer.
template <uint32_t SegmentBytes, uint32_t TailBytes,
          RowSpool::Writes WritesOf = RowSpool::Writes::InPlace>
class RowSpoolFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kSegment = SegmentBytes;
    static constexpr uint32_t kTail = TailBytes;

    testkit::TempDir dir;

    void SetUp() override { EnableRowSpool(dir.Path().string(), kSegment, kTail, WritesOf); }
    void TearDown() override { DisableRowSpool(); }

    static RowSpool& Spool() {
        RowSpool* spool = ActiveRowSpool();
        EXPECT_NE(spool, nullptr);
        return *spool;
    }
    static struct stat FileFacts() {
        struct stat facts {};
        fstat(Spool().FileDescriptor(), &facts);
        return facts;
    }
};
