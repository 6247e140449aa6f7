// A list keeps the rows of a datagram as one record: rows that share their capture time,
// stamp, adapter, ports, addresses and bytes' buffer with the row before them join its record,
// any other starts one, and every row reads back as it was given, whatever is cut or taken.
#include "capture/PacketRows.h"
#include "core/Clock_Time.h"
#include "tests/capture/RowListChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::shared_ptr<const uint8_t[]> Buffer(size_t size, uint8_t seed) {
    auto buffer = std::make_shared_for_overwrite<uint8_t[]>(size);
    for (size_t i = 0; i < size; ++i)
        buffer[i] = static_cast<uint8_t>(seed + i * 7);
    return buffer;
}

// A row on `size` bytes of `buffer` from `offset`, with the fields a datagram's rows share.
CPacketRow Row(int32_t sequence, const std::shared_ptr<const uint8_t[]>& buffer, size_t offset,
               size_t size, const RowAddressesRef& addresses) {
    CPacketRow row(sequence, 2001 + sequence, RowBytes(buffer, buffer.get() + offset, size),
                   sequence % 2 == 0 ? "IP Data" : "UDP", addresses, 5004, 5006, Time(1'000'000),
                   3);
    row.stampMilliseconds = 1'700'000'000'123;
    return row;
}

// A datagram's three rows, the second one changed as each case says: a row joins the record
// before it only when it shares everything that record stores and its window starts at most
// 64 KiB after the record's first (the third row is like the first).
TEST(PacketRowRecordsTest, OnlyRowsThatShareEverythingJoinARecord) {
    const auto buffer = Buffer(70'000, 1);
    const auto other = Buffer(100, 2);
    const RowAddressesRef addresses = RowAddresses::Make("10.0.0.1", "10.0.0.2");
    const RowAddressesRef otherAddresses = RowAddresses::Make("10.0.0.1", "10.0.0.3");
    struct Case {
        const char* name;
        std::function<void(CPacketRow&)> change;
        size_t records;
    };
    const std::vector<Case> cases = {
        {"nothing", [](CPacketRow&) {}, 1},
        {"capture time", [](CPacketRow& row) { row.captureTime = Time(1'000'001); }, 3},
        {"stamp", [](CPacketRow& row) { ++row.stampMilliseconds; }, 3},
        {"adapter", [](CPacketRow& row) { row.adapterNumber = 4; }, 3},
        {"source port", [](CPacketRow& row) { row.sourcePort = 5005; }, 3},
        {"dest port", [](CPacketRow& row) { row.destPort = 5007; }, 3},
        {"addresses", [&](CPacketRow& row) { row.addresses = otherAddresses; }, 3},
        {"no addresses", [](CPacketRow& row) { row.addresses = RowAddressesRef(); }, 3},
        {"buffer", [&](CPacketRow& row) { row.bytes = RowBytes(other, other.get() + 4, 20); }, 3},
        {"no bytes", [](CPacketRow& row) { row.bytes = RowBytes(); }, 3},
        // The third row's window starts 29 bytes after the second's: it joins the second.
        {"before the first window",
         [&](CPacketRow& row) { row.bytes = RowBytes(buffer, buffer.get() + 13, 20); }, 2},
        {"64 KiB after the first window",
         [&](CPacketRow& row) { row.bytes = RowBytes(buffer, buffer.get() + 14 + 65'536, 20); }, 3},
        {"just inside 64 KiB",
         [&](CPacketRow& row) { row.bytes = RowBytes(buffer, buffer.get() + 14 + 65'535, 20); }, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<CPacketRow> given = {Row(0, buffer, 14, 60'000, addresses),
                                         Row(1, buffer, 34, 40, addresses),
                                         Row(2, buffer, 42, 32, addresses)};
        test.change(given[1]);
        CPacketRows rows;
        for (const CPacketRow& row : given)
            EXPECT_EQ(rows.Add(CPacketRow(row)), row.sequenceNumber);
        EXPECT_EQ(rows.GetRecordCount(), test.records);
        ExpectRows(rows, given);
        // Taken from the head, each comes out as it went in.
        for (const CPacketRow& row : given) {
            std::optional<CPacketRow> head = rows.RemoveHead();
            ASSERT_TRUE(head.has_value());
            ExpectSameRow(*head, row);
        }
        EXPECT_TRUE(rows.IsEmpty());
        EXPECT_EQ(rows.GetRecordCount(), 0u);
    }
}

// Five datagrams of three rows; cuts inside one record, across records and to the end leave
// the other rows as they were, and a walk in progress goes on at the same next row.
TEST(PacketRowRecordsTest, CutsInsideAndAcrossRecordsKeepTheOtherRows) {
    const RowAddressesRef addresses = RowAddresses::Make("10.0.0.1", "10.0.0.2");
    struct Cut {
        size_t first;
        size_t count;
        size_t walked; // rows the walk had read before the cut (one at least)
    };
    const std::vector<Cut> cuts = {{1, 1, 1},  {2, 1, 3},  {0, 3, 1},   {1, 7, 9},  {4, 8, 5},
                                   {3, 3, 14}, {10, 9, 2}, {0, 15, 15}, {14, 1, 14}};
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(testing::Message() << cut.first << "+" << cut.count << " at " << cut.walked);
        CPacketRows rows;
        std::vector<CPacketRow> expected;
        for (int datagram = 0; datagram < 5; ++datagram) {
            const auto buffer = Buffer(100, static_cast<uint8_t>(datagram));
            for (int i = 0; i < 3; ++i) {
                CPacketRow row = Row(datagram * 3 + i, buffer, 10 * i, 50 - 10 * i, addresses);
                row.captureTime = Time(datagram);
                expected.push_back(row);
                rows.Add(std::move(row));
            }
        }
        ASSERT_EQ(rows.GetRecordCount(), 5u);
        std::optional<CPacketRow> row = rows.First();
        for (size_t i = 1; i < cut.walked; ++i)
            row = rows.Next();
        rows.RemoveRange(cut.first, cut.count);
        // A cut past the end stops there.
        const size_t count = std::min(cut.count, expected.size() - cut.first);
        const size_t next = cut.walked <= cut.first          ? cut.walked
                            : cut.walked < cut.first + count ? cut.first
                                                             : cut.walked - count;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(cut.first),
                       expected.begin() + static_cast<std::ptrdiff_t>(cut.first + count));
        std::optional<CPacketRow> after = rows.Next();
        ASSERT_EQ(after.has_value(), next < expected.size());
        if (after)
            ExpectSameRow(*after, expected[next]);
        ExpectRows(rows, expected);
        // More rows after a cut go behind the ones left.
        CPacketRow more = Row(99, Buffer(10, 9), 0, 10, addresses);
        expected.push_back(more);
        EXPECT_EQ(rows.Add(std::move(more)), static_cast<int>(expected.size() - 1));
        ExpectRows(rows, expected);
    }
}

// A walk that reached the end finds the rows added since, whether they join the last record
// or start one.
TEST(PacketRowRecordsTest, AWalkAtTheEndFindsRowsAddedSince) {
    const RowAddressesRef addresses = RowAddresses::Make("10.0.0.1", "10.0.0.2");
    const auto buffer = Buffer(100, 1);
    CPacketRows rows;
    rows.Add(Row(0, buffer, 0, 60, addresses));
    ASSERT_TRUE(rows.First().has_value());
    EXPECT_FALSE(rows.Next().has_value());
    rows.Add(Row(1, buffer, 14, 40, addresses));
    EXPECT_EQ(rows.GetRecordCount(), 1u);
    std::optional<CPacketRow> row = rows.Next();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->sequenceNumber, 1);
    EXPECT_FALSE(rows.Next().has_value());
    rows.Add(Row(2, Buffer(10, 2), 0, 10, addresses));
    EXPECT_EQ(rows.GetRecordCount(), 2u);
    row = rows.Next();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->sequenceNumber, 2);
    EXPECT_FALSE(rows.Next().has_value());
}

} // namespace
