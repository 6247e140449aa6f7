// A datagram's rows handed to a list at once (AppendDatagram) are stored as the same rows given
// one by one would be, in memory and in the spool, across block boundaries, growing last blocks
// and spilled blocks; taking or cutting rows through the middle of a datagram's rows, and while
// the last block grows, leaves the other rows as they were.
#include "capture/PacketRows.h"
#include "capture/RowSpool.h"
#include "core/Clock_Time.h"
#include "tests/capture/RowListChecks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr size_t kFrameBytes = 120;

// Rows of one datagram: the frame, the transport's datagram and the payload, each a window on
// the frame's bytes (`outside` puts the payload's window on the frame's buffer but outside the
// first row's window).
struct Datagram {
    std::shared_ptr<const uint8_t[]> buffer;
    RowBytes frame;
    std::vector<CPacketRows::DatagramRow> rows;
};

Datagram MakeDatagram(int number, bool outside) {
    auto bytes = std::make_shared_for_overwrite<uint8_t[]>(kFrameBytes + 20);
    for (size_t at = 0; at < kFrameBytes + 20; ++at)
        bytes[at] = static_cast<uint8_t>(number * 3 + at);
    Datagram datagram;
    datagram.buffer = std::move(bytes);
    const uint8_t* first = datagram.buffer.get();
    const uint32_t frameSize = outside ? kFrameBytes - 40 : kFrameBytes;
    datagram.frame = RowBytes(datagram.buffer, first, kFrameBytes);
    datagram.rows = {
        {number * 3, 2001, RowDescription("IP Data"), first, frameSize},
        {number * 3 + 1, 4001, RowDescription("UDP"), first + 34, 50},
        {number * 3 + 2, 9000, RowDescription("RTP Audio"), first + (outside ? 90 : 42), 30},
    };
    return datagram;
}

const RowAddressesRef& Addresses() {
    static const RowAddressesRef addresses = RowAddresses::Make("10.0.0.1", "10.0.0.2");
    return addresses;
}

// Appends `datagrams` datagrams of `rowCount` rows to `rows` at once, and the same rows one by
// one to `given` (with the stamp each got), whose rows read back are what `rows` must give. The
// datagrams of `oneMoment` share their capture time, so that one's rows may join the record of
// the one before.
void AddDatagrams(CPacketRows& rows, CPacketRows& given, int datagrams, bool outside = false,
                  size_t rowCount = 3, bool oneMoment = false) {
    static int datagramsMade = 0;
    for (int i = 0; i < datagrams; ++i) {
        const int number = datagramsMade++;
        Datagram datagram = MakeDatagram(number, outside);
        datagram.rows.resize(rowCount);
        const CClock_Time time = Time(1'000'000 + (oneMoment ? 0 : number * 20'000));
        const std::vector<CPacketRows::DatagramRow> copies = datagram.rows;
        rows.AppendDatagram(datagram.frame, {Addresses(), time, 1, 5004, 5006}, datagram.rows);
        const int64_t stamp = rows.At(rows.GetCount() - 1)->stampMilliseconds;
        for (const CPacketRows::DatagramRow& row : copies) {
            CPacketRow made(row.sequence, row.type, RowBytes(datagram.buffer, row.data, row.size),
                            row.description, Addresses(), 5004, 5006, time, 1);
            made.stampMilliseconds = stamp;
            given.Add(std::move(made));
        }
    }
}

std::vector<CPacketRow> RowsOf(const CPacketRows& rows) {
    std::vector<CPacketRow> values;
    rows.ForEach([&](const CPacketRow& row) { values.push_back(row); });
    return values;
}

struct Case {
    const char* name;
    bool spool;
    int datagrams;
    bool outside;
    size_t rowCount = 3;
    bool oneMoment = false;
};

const std::vector<Case> kCases = {
    {"one datagram in memory", false, 1, false},
    {"one datagram in the spool", true, 1, false},
    {"across the first block and a growing one", false, 19, false},
    {"across spilled blocks", true, 75, false},
    {"a row outside the first row's bytes, in memory", false, 20, true},
    {"a row outside the first row's bytes, in the spool", true, 40, true},
    {"two-row datagrams of one moment, in memory", false, 40, false, 2, true},
    {"two-row datagrams of one moment, in the spool", true, 40, false, 2, true},
    {"one-row datagrams of one moment, in the spool", true, 40, false, 1, true},
};

class DatagramRowListTest : public RowSpoolFixture<64 * 1024, 8 * 1024> {
protected:
    void SetUp() override {}
    void Start(bool spool) {
        if (spool)
            EnableRowSpool(dir.Path().string(), kSegment, kTail);
    }
};

TEST_F(DatagramRowListTest, RowsGivenAtOnceAreTheRowsGivenOneByOne) {
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        Start(test.spool);
        CPacketRows rows;
        CPacketRows given;
        AddDatagrams(rows, given, test.datagrams, test.outside, test.rowCount, test.oneMoment);
        ExpectRows(rows, RowsOf(given));
        EXPECT_EQ(rows.GetRecordCount(), given.GetRecordCount());
        EXPECT_EQ(rows.GetSpilledRecordCount(), given.GetSpilledRecordCount());
        EXPECT_EQ(rows.At(0)->bytes.IsSpooled(), test.spool);
        if (test.spool && rows.GetRecordCount() > 32) {
            EXPECT_GT(rows.GetSpilledRecordCount(), 0u);
        }
        DisableRowSpool();
    }
}

// A row of a large frame that starts more than 64 KiB after the frame's first row cannot join
// that row's record: it starts one of its own, as it would given alone, wherever the rows lie.
// Segments large enough for such frames.
class LargeFrameRowListTest : public RowSpoolFixture<1024 * 1024, 256 * 1024> {
protected:
    void SetUp() override {}
};

TEST_F(LargeFrameRowListTest, ARowFarIntoALargeFrameStartsARecordOfItsOwn) {
    constexpr size_t kLarge = 70'000;
    for (const bool spool : {false, true}) {
        SCOPED_TRACE(spool ? "spooled" : "in memory");
        if (spool)
            EnableRowSpool(dir.Path().string(), kSegment, kTail);
        CPacketRows rows;
        CPacketRows given;
        for (int number = 0; number < 20; ++number) {
            auto bytes = std::make_shared_for_overwrite<uint8_t[]>(kLarge);
            for (size_t at = 0; at < kLarge; ++at)
                bytes[at] = static_cast<uint8_t>(number + at * 3);
            const std::shared_ptr<const uint8_t[]> buffer = std::move(bytes);
            const uint8_t* first = buffer.get();
            std::vector<CPacketRows::DatagramRow> datagram = {
                {number * 3, 2001, RowDescription("IP Data"), first, kLarge},
                {number * 3 + 1, 4001, RowDescription("UDP"), first + 34, kLarge - 34},
                {number * 3 + 2, 9000, RowDescription("RTP Audio"), first + 0x10000 + 10, 200},
            };
            const std::vector<CPacketRows::DatagramRow> copies = datagram;
            const CClock_Time time = Time(1'000'000 + number * 20'000);
            rows.AppendDatagram(RowBytes(buffer, first, kLarge), {Addresses(), time, 1, 5004, 5006},
                                datagram);
            const int64_t stamp = rows.At(rows.GetCount() - 1)->stampMilliseconds;
            for (const CPacketRows::DatagramRow& row : copies) {
                CPacketRow made(row.sequence, row.type, RowBytes(buffer, row.data, row.size),
                                row.description, Addresses(), 5004, 5006, time, 1);
                made.stampMilliseconds = stamp;
                given.Add(std::move(made));
            }
        }
        ExpectRows(rows, RowsOf(given));
        EXPECT_EQ(rows.GetRecordCount(), given.GetRecordCount());
        EXPECT_EQ(rows.GetRecordCount(), 40u);
        EXPECT_EQ(rows.At(2)->bytes.IsSpooled(), spool);
        DisableRowSpool();
    }
}

// Rows taken from the head or cut from the middle of a datagram's rows, in a whole block, a
// spilled one or the growing last one, leave the others; rows added after them join them.
TEST_F(DatagramRowListTest, TakesAndCutsThroughADatagramsRowsKeepTheOthers) {
    struct Cut {
        const char* name;
        size_t first;
        size_t count;
        bool fromHead;
    };
    // 19 datagrams: a whole first block and 3 records of a last block of room for 4.
    const std::vector<Cut> cuts = {
        {"one row taken from the head", 0, 1, true},
        {"two rows taken from the head", 0, 2, true},
        {"the head taken into the growing block", 0, 50, true},
        {"the middle row of a datagram cut", 4, 1, false},
        {"a cut from a datagram's middle into the next", 5, 3, false},
        {"a cut across the block boundary", 46, 4, false},
        {"a cut inside the growing block", 49, 2, false},
        {"a cut from the first block to the end", 20, 37, false},
    };
    for (const bool spool : {false, true}) {
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(std::string(cut.name) + (spool ? ", spooled" : ", in memory"));
            Start(spool);
            CPacketRows rows;
            CPacketRows given;
            AddDatagrams(rows, given, 19);
            std::vector<CPacketRow> expected = RowsOf(given);
            if (cut.fromHead) {
                for (size_t i = 0; i < cut.count; ++i) {
                    std::optional<CPacketRow> head = rows.RemoveHead();
                    ASSERT_TRUE(head.has_value());
                    ExpectSameRow(*head, expected[i]);
                }
            } else {
                rows.RemoveRange(cut.first, cut.count);
            }
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(cut.first),
                           expected.begin() + static_cast<std::ptrdiff_t>(cut.first + cut.count));
            ExpectRows(rows, expected);

            // Datagrams after the cut, through more growing blocks and, spooled, spills.
            CPacketRows more;
            AddDatagrams(rows, more, 40);
            for (const CPacketRow& row : RowsOf(more))
                expected.push_back(row);
            ExpectRows(rows, expected);
            rows.RemoveAll();
            EXPECT_EQ(rows.GetCount(), 0u);
            DisableRowSpool();
        }
    }
}

// A list cut as it grows (a connection at its bound) keeps its rows whatever the size of its
// last block when the cut comes.
TEST_F(DatagramRowListTest, AListCutAsItGrowsKeepsItsRows) {
    for (const bool spool : {false, true}) {
        SCOPED_TRACE(spool ? "spooled" : "in memory");
        Start(spool);
        CPacketRows rows;
        CPacketRows given;
        std::vector<CPacketRow> expected;
        for (int i = 0; i < 70; ++i) {
            CPacketRows one;
            AddDatagrams(rows, one, 1);
            for (const CPacketRow& row : RowsOf(one))
                expected.push_back(row);
            if (rows.GetCount() > 60) {
                rows.RemoveRange(30, 3);
                expected.erase(expected.begin() + 30, expected.begin() + 33);
            }
            ASSERT_EQ(rows.GetCount(), expected.size());
        }
        ExpectRows(rows, expected);
        DisableRowSpool();
    }
}

} // namespace

// A call's datagrams whose message rows carry texts of their own (a SIP request line), given at
// once and naming one of two address blocks in turn, come back from spilled blocks as the same
// rows given one by one: the texts, the blocks and each field of every row, wherever the
// record's rows and own texts lie in its block.
TEST_F(DatagramRowListTest, OwnTextsAndAddressBlocksOfDatagramsGivenAtOnceComeBackFromTheSpool) {
    const RowAddressesRef others = RowAddresses::Make("10.0.0.3", "10.0.0.4");
    for (const bool spool : {false, true}) {
        SCOPED_TRACE(spool ? "spooled" : "in memory");
        Start(spool);
        CPacketRows rows;
        CPacketRows given;
        for (int number = 0; number < 70; ++number) {
            Datagram datagram = MakeDatagram(1000 + number, false);
            // Every third datagram's last row has a text of its own; every other one has only
            // two rows.
            const std::string text =
                "INVITE sip:user" + std::to_string(number) + "@example.com;transport=udp SIP/2.0";
            if (number % 3 == 0)
                datagram.rows[2].description = RowDescription(text);
            if (number % 2 == 1)
                datagram.rows.resize(2);
            const RowAddressesRef& named = number % 4 < 2 ? Addresses() : others;
            const auto port = static_cast<uint16_t>(5004 + number % 5);
            const CClock_Time time = Time(2'000'000 + number * 20'000);
            const std::vector<CPacketRows::DatagramRow> copies = datagram.rows;
            rows.AppendDatagram(datagram.frame, {named, time, number % 2, port, 5006},
                                datagram.rows);
            const int64_t stamp = rows.At(rows.GetCount() - 1)->stampMilliseconds;
            for (const CPacketRows::DatagramRow& row : copies) {
                CPacketRow made(row.sequence, row.type,
                                RowBytes(datagram.buffer, row.data, row.size), row.description,
                                named, port, 5006, time, number % 2);
                made.stampMilliseconds = stamp;
                given.Add(std::move(made));
            }
        }
        const std::vector<CPacketRow> expected = RowsOf(given);
        ASSERT_FALSE(expected[2].description.IsShared());
        EXPECT_EQ(expected[2].description.str(),
                  "INVITE sip:user0@example.com;transport=udp SIP/2.0");
        ExpectRows(rows, expected);
        EXPECT_EQ(rows.GetRecordCount(), 70u);
        if (spool) {
            EXPECT_EQ(rows.GetSpilledRecordCount(), 64u);
        }
        // A cut through spilled blocks brings them back as they were.
        rows.RemoveRange(10, 7);
        std::vector<CPacketRow> cut = expected;
        cut.erase(cut.begin() + 10, cut.begin() + 17);
        ExpectRows(rows, cut);
        DisableRowSpool();
    }
}
