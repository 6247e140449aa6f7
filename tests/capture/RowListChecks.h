#pragma once

#include "capture/PacketRows.h"
#include "capture/RowSpool.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What the tests of the row lists share: every way of reading a list back, and a row spool in a
// folder of the test's own.

// Every way of reading the list (the walk, each index, the visit) gives `expected` in order, each
// row as `same` compares it with the one given.
template <typename Same>
void ExpectRowsEveryWay(CPacketRows& rows, const std::vector<CPacketRow>& expected, Same same) {
    ASSERT_EQ(rows.GetCount(), expected.size());
    size_t i = 0;
    for (std::optional<CPacketRow> row = rows.First(); row; row = rows.Next(), ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(i, expected.size());
        same(*row, expected[i]);
        same(*rows.At(i), expected[i]);
    }
    EXPECT_EQ(i, expected.size());
    i = 0;
    rows.ForEach([&](const CPacketRow& row) {
        ASSERT_LT(i, expected.size());
        same(row, expected[i++]);
    });
    EXPECT_EQ(i, expected.size());
}

// Rows stored during a test keep their bytes in a spool of these sizes in the test's folder.
template <uint32_t SegmentBytes, uint32_t TailBytes>
class RowSpoolFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kSegment = SegmentBytes;
    static constexpr uint32_t kTail = TailBytes;

    testkit::TempDir dir;

    void SetUp() override { EnableRowSpool(dir.Path().string(), kSegment, kTail); }
    void TearDown() override { DisableRowSpool(); }

    static RowSpool& Spool() {
        RowSpool* spool = ActiveRowSpool();
        EXPECT_NE(spool, nullptr);
        return *spool;
    }
};
