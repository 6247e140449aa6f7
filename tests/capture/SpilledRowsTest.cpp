// While a row spool is enabled, a list's whole blocks of records that are no longer its last lie
// in the spool: every way of reading, cutting and taking rows gives them back as they went in,
// their shares go with them, a spool that fails midway keeps the later blocks in memory, and a
// block the file cannot give back still counts its rows.
#include "capture/PacketRows.h"
#include "capture/RowSpool.h"
#include "core/Clock_Time.h"
#include "tests/capture/RowListChecks.h"
#include "tests/kit/TestPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMessageType = 1;

// Appends `datagrams` datagrams as a call's list gets them: the three rows of each on one
// captured buffer (one record), and after every third a message row of its own with a long
// text, no addresses and no bytes (a record of its own: every fourth record, the last of each
// block among them). Each row as the list gives it back at
// once, from memory, goes to `expected`.
void AddDatagrams(CPacketRows& rows, std::vector<CPacketRow>& expected, int datagrams) {
    static const RowAddressesRef addresses = RowAddresses::Make("10.0.0.1", "10.0.0.2");
    static const RowAddressesRef others = RowAddresses::Make("10.0.0.3", "10.0.0.4");
    const auto add = [&](int32_t number, int32_t type, RowBytes bytes, const char* description,
                         const RowAddressesRef& named, int port, const CClock_Time& time,
                         int adapter) {
        CPacketRow row(number, type, std::move(bytes), description, named, port, port + 2, time,
                       adapter);
        row.stampMilliseconds = 1'700'000'000'000 + number;
        rows.Add(std::move(row));
        expected.push_back(*rows.At(rows.GetCount() - 1));
    };
    for (int i = 0; i < datagrams; ++i) {
        const auto number = static_cast<int32_t>(expected.size());
        auto bytes = std::make_shared_for_overwrite<uint8_t[]>(214);
        for (size_t at = 0; at < 214; ++at)
            bytes[at] = static_cast<uint8_t>(number + at * 7);
        const std::shared_ptr<const uint8_t[]> buffer = std::move(bytes);
        const CClock_Time time = Time(1'000'000 + number * 20'000);
        const RowAddressesRef& named = number % 2 == 0 ? addresses : others;
        // The rows of a datagram share its stamp.
        const int32_t stamp = number;
        const auto datagramRow = [&](int32_t row, int32_t type, size_t skip, const char* text) {
            CPacketRow made(number + row, type, RowBytes(buffer, buffer.get() + skip, 214 - skip),
                            text, named, 5004 + number % 3, 5006, time, 1);
            made.stampMilliseconds = 1'700'000'000'000 + stamp;
            rows.Add(std::move(made));
            expected.push_back(*rows.At(rows.GetCount() - 1));
        };
        datagramRow(0, 2001, 0, "IP Data");
        datagramRow(1, 4001, 34, "UDP");
        datagramRow(2, 9000, 42, "RTP Audio");
        if (i % 3 == 2)
            add(number + 3, kMessageType, RowBytes(),
                "INVITE sip:alice@example.com;transport=udp SIP/2.0", RowAddressesRef(), 0, time,
                2);
    }
}

// A few blocks of records a segment; most of them in the file, the newest in the tail.
using SpilledRowsTest = RowSpoolFixture<64 * 1024, 8 * 1024>;

// 166 records: the whole blocks before the last lie in the spool. A walk that had read
// `walked` rows goes on at the same next row after each change, and rows added after it read
// back as well.
TEST_F(SpilledRowsTest, RowsComeBackWhateverIsCutOrTakenAcrossSpilledBlocks) {
    struct Case {
        const char* name;
        size_t first;
        size_t count;
        bool fromHead; // taken by RemoveHead (from the first row) rather than cut
        size_t walked;
    };
    // 125 datagrams of three rows and 41 message rows: 416 rows in 166 records, of which the
    // first 160 (400 rows) are spilled.
    const std::vector<Case> cases = {
        {"read back", 0, 0, false, 1},
        {"cut inside a spilled block", 10, 7, false, 100},
        {"cut across spilled blocks", 50, 200, false, 120},
        {"cut from a spilled block to the end", 60, 416, false, 300},
        {"cut of the last block's rows", 400, 16, false, 30},
        {"cut ending at the last block", 200, 200, false, 415},
        {"everything cut", 0, 416, false, 5},
        {"head taken into a spilled block", 0, 130, true, 200},
        {"head taken across spilled blocks", 0, 345, true, 10},
        {"everything taken from the head", 0, 416, true, 416},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<CPacketRow> expected;
        {
            CPacketRows rows;
            AddDatagrams(rows, expected, 125);
            ASSERT_EQ(rows.GetCount(), 416u);
            ASSERT_EQ(rows.GetRecordCount(), 166u);
            EXPECT_EQ(rows.GetSpilledRecordCount(), 160u);

            std::optional<CPacketRow> row = rows.First();
            for (size_t i = 1; i < test.walked; ++i)
                row = rows.Next();
            const size_t count = std::min(test.count, expected.size() - test.first);
            if (test.fromHead) {
                for (size_t i = 0; i < count; ++i) {
                    std::optional<CPacketRow> head = rows.RemoveHead();
                    ASSERT_TRUE(head.has_value());
                    ExpectSameRow(*head, expected[i]);
                }
            } else {
                rows.RemoveRange(test.first, test.count);
            }
            const size_t next = test.walked <= test.first          ? test.walked
                                : test.walked < test.first + count ? test.first
                                                                   : test.walked - count;
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(test.first),
                           expected.begin() + static_cast<std::ptrdiff_t>(test.first + count));
            std::optional<CPacketRow> after = rows.Next();
            ASSERT_EQ(after.has_value(), next < expected.size());
            if (after)
                ExpectSameRow(*after, expected[next]);
            ExpectRows(rows, expected);

            // More rows go behind the ones left, and their filled blocks to the spool.
            AddDatagrams(rows, expected, 90);
            ExpectRows(rows, expected);
            EXPECT_GE(rows.GetSpilledRecordCount(), 64u);
            rows.RemoveAll();
            EXPECT_EQ(rows.GetSpilledRecordCount(), 0u);
            EXPECT_EQ(rows.GetCount(), 0u);
        }
        expected.clear();
        // The rows and their blocks gone, so are the shares of the spool's segments: only the
        // one being filled is left.
        EXPECT_EQ(Spool().LiveSegmentsForTest(), 1u);
    }
}

// A spilled block keeps each share its records hold once, however many there are: only empty
// ones, one for all, or one a record, of each kind; they come back with the rows read back and
// with the block brought back by a cut.
TEST_F(SpilledRowsTest, SharesOfASpilledBlockComeBackWhateverTheirNumber) {
    struct Case {
        const char* name;
        bool bytes;
        bool addressesOfEachRecord;
        bool ownTextOfEachRecord;
    };
    const std::vector<Case> cases = {
        {"no bytes, no addresses, shared texts", false, false, false},
        {"one buffer and one address block", true, false, false},
        {"an address block a record", true, true, false},
        {"an own text a record", false, false, true},
        {"an address block and an own text a record", true, true, true},
    };
    constexpr uint32_t kBlock = CPacketRows::kBlockRecords;
    const RowAddressesRef shared = RowAddresses::Make("10.0.0.1", "10.0.0.2");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CPacketRows rows;
        std::vector<CPacketRow> expected;
        // Each row a record of its own (no two share a capture time).
        for (uint32_t i = 0; i < 3 * kBlock + 1; ++i) {
            RowBytes bytes;
            RowAddressesRef named;
            if (test.bytes) {
                std::vector<uint8_t> given(60);
                for (size_t at = 0; at < given.size(); ++at)
                    given[at] = static_cast<uint8_t>(i + at);
                bytes.assign(given.data(), given.data() + given.size());
                named = shared;
            }
            if (test.addressesOfEachRecord)
                named = RowAddresses::Make("10.1.0." + std::to_string(i), "10.2.0.1");
            const std::string text =
                test.ownTextOfEachRecord
                    ? "BYE sip:user" + std::to_string(i) + "@example.com;transport=udp SIP/2.0"
                    : std::string("RTP Audio");
            rows.Add(CPacketRow(static_cast<int32_t>(i), 9000, std::move(bytes), text, named, 5004,
                                5006, Time(1'000'000 + i * 20'000), 1));
            expected.push_back(*rows.At(rows.GetCount() - 1));
            EXPECT_EQ(expected.back().description.IsShared(), !test.ownTextOfEachRecord);
        }
        ASSERT_EQ(rows.GetSpilledRecordCount(), 3 * kBlock);
        ExpectRows(rows, expected);

        rows.RemoveRange(kBlock + 3, 2);
        expected.erase(expected.begin() + kBlock + 3, expected.begin() + kBlock + 5);
        EXPECT_EQ(rows.GetSpilledRecordCount(), kBlock);
        ExpectRows(rows, expected);
    }
}

// A list held at a bound as a connection holds its rows (its first and its last ones, the row
// after the first ones cut for each new one): the blocks behind the cut come back for it and
// stay, rather than going to the spool and back with every datagram, while those of the first
// rows stay in the spool.
TEST_F(SpilledRowsTest, ListHeldAtABoundCutsBehindItsFirstRows) {
    constexpr size_t kFirst = 100;
    // Bounds of some 95 to 130 records, so that the list's end moves to and fro across the
    // start of a block at some of them.
    for (size_t last = 140; last < 240; last += 3) {
        SCOPED_TRACE(last);
        CPacketRows rows;
        std::vector<CPacketRow> expected;
        const auto addHeld = [&](int datagrams) {
            for (int i = 0; i < datagrams; ++i) {
                AddDatagrams(rows, expected, 1);
                while (rows.GetCount() > kFirst + last) {
                    rows.RemoveRange(kFirst, 1);
                    expected.erase(expected.begin() + kFirst);
                }
            }
        };
        addHeld(150);
        const size_t spilled = rows.GetSpilledRecordCount();
        EXPECT_GE(spilled, 32u);
        ExpectRows(rows, expected);
        // Held at the bound, the list sends the spool its rows' bytes and nothing more.
        const uint64_t appended = Spool().AppendedBytes();
        addHeld(100);
        EXPECT_EQ(Spool().AppendedBytes() - appended, 100u * 214u);
        EXPECT_EQ(rows.GetSpilledRecordCount(), spilled);
        ExpectRows(rows, expected);
    }
}

// The spool refuses writes after some blocks went to it: those read back from the file and
// from its tail, the later blocks stay in memory, and no row is lost.
TEST_F(SpilledRowsTest, SpoolThatFailsMidwayKeepsTheLaterBlocksInMemory) {
    CPacketRows rows;
    std::vector<CPacketRow> expected;
    AddDatagrams(rows, expected, 60); // 80 records: the first 64 spilled
    ASSERT_EQ(rows.GetSpilledRecordCount(), 64u);
    // The file now refuses writes, and still gives back what it holds.
    const std::string path = "/proc/self/fd/" + std::to_string(Spool().FileDescriptor());
    const int readOnly = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    ASSERT_GE(dup2(readOnly, Spool().FileDescriptor()), 0);
    close(readOnly);

    AddDatagrams(rows, expected, 250); // some 330 records more
    EXPECT_TRUE(Spool().HasFailed());
    EXPECT_GE(rows.GetSpilledRecordCount(), 64u);
    EXPECT_LT(rows.GetSpilledRecordCount(), 256u) << "blocks after the failure stay in memory";
    ExpectRows(rows, expected);
    rows.RemoveRange(20, 500);
    expected.erase(expected.begin() + 20, expected.begin() + 520);
    ExpectRows(rows, expected);
}

// The file gives nothing back (gone under the spool): the spilled blocks' rows are still
// counted, walked, cut and taken, those of the blocks read from the file as empty rows; the
// records in memory are as they were.
TEST_F(SpilledRowsTest, BlockTheFileCannotGiveBackStillCountsItsRows) {
    CPacketRows rows;
    std::vector<CPacketRow> expected;
    AddDatagrams(rows, expected, 110); // 146 records: the whole blocks before the last spilled
    const size_t spilledRecords = 146 / CPacketRows::kBlockRecords * CPacketRows::kBlockRecords;
    ASSERT_EQ(rows.GetSpilledRecordCount(), spilledRecords);
    // Every four records hold three datagrams' rows and a message row.
    const size_t spilledRows = spilledRecords / 4 * 10;
    // What the records hold; the bytes' file is gone too.
    const auto expectFields = [](const CPacketRow& row, const CPacketRow& given) {
        EXPECT_EQ(row.sequenceNumber, given.sequenceNumber);
        EXPECT_EQ(row.packetType, given.packetType);
        EXPECT_EQ(row.captureTime.GetTime(), given.captureTime.GetTime());
        EXPECT_EQ(row.addresses, given.addresses);
        EXPECT_EQ(row.description.str(), given.description.str());
        EXPECT_EQ(row.bytes.size(), given.bytes.size());
    };
    const int empty = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(empty, 0);
    ASSERT_GE(dup2(empty, Spool().FileDescriptor()), 0);
    close(empty);

    size_t walked = 0;
    for (std::optional<CPacketRow> row = rows.First(); row; row = rows.Next(), ++walked) {
        if (walked >= spilledRows)
            expectFields(*row, expected[walked]);
    }
    EXPECT_EQ(walked, expected.size());
    size_t visited = 0;
    rows.ForEach([&](const CPacketRow&) { ++visited; });
    EXPECT_EQ(visited, expected.size());
    expectFields(*rows.At(expected.size() - 1), expected.back());

    rows.RemoveRange(100, 200);
    EXPECT_EQ(rows.GetCount(), expected.size() - 200);
    expectFields(*rows.At(rows.GetCount() - 1), expected.back());
    while (rows.RemoveHead())
        ;
    EXPECT_TRUE(rows.IsEmpty());
}

} // namespace
