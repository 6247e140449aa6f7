#include "shell/ReplayRecordStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CReplaySummaryFile::Record MakeRecord(uint64_t n, bool registration) {
    CReplaySummaryFile::Record record;
    record.start = 1480171979666393 + static_cast<int64_t>(n % 7);
    // Identifiers of many lengths, the empty one among them, over several blocks in all.
    record.identifier = std::string(n % 300, static_cast<char>('a' + n % 26)) + std::to_string(n);
    if (n % 50 == 0)
        record.identifier.clear();
    record.arrival = n;
    record.registration = registration;
    record.mediaKeys = static_cast<uint32_t>(n % 5);
    record.streams = static_cast<uint32_t>(n % 3);
    record.quality = n % 2 == 1;
    record.offset = n * 1000;
    record.size = n + 17;
    return record;
}

void ExpectSame(const CReplaySummaryFile::Record& got, const CReplaySummaryFile::Record& want) {
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.identifier, want.identifier);
    EXPECT_EQ(got.arrival, want.arrival);
    EXPECT_EQ(got.registration, want.registration);
    EXPECT_EQ(got.mediaKeys, want.mediaKeys);
    EXPECT_EQ(got.streams, want.streams);
    EXPECT_EQ(got.quality, want.quality);
    EXPECT_EQ(got.offset, want.offset);
    EXPECT_EQ(got.size, want.size);
}

} // namespace

// The store gives back every record as it was added, calls apart from registrations, in the
// order of adding, whatever blocks their identifiers went to.
TEST(ReplayRecordStoreTest, GivesEveryRecordBackWhole) {
    CReplayRecordStore store;
    std::vector<CReplaySummaryFile::Record> calls;
    std::vector<CReplaySummaryFile::Record> registrations;
    for (uint64_t n = 0; n < 2000; ++n) {
        const bool registration = n % 9 == 4;
        const CReplaySummaryFile::Record record = MakeRecord(n, registration);
        (registration ? registrations : calls).push_back(record);
        store.Add(record);
    }
    EXPECT_EQ(store.size(), 2000u);
    const auto gotCalls = store.Records(false);
    const auto gotRegistrations = store.Records(true);
    ASSERT_EQ(gotCalls.size(), calls.size());
    ASSERT_EQ(gotRegistrations.size(), registrations.size());
    for (size_t i = 0; i < calls.size(); ++i)
        ExpectSame(gotCalls[i], calls[i]);
    for (size_t i = 0; i < registrations.size(); ++i)
        ExpectSame(gotRegistrations[i], registrations[i]);
}

// An identifier longer than a block of them still comes back whole, and the ones after it too.
TEST(ReplayRecordStoreTest, KeepsAnIdentifierLongerThanABlock) {
    CReplayRecordStore store;
    CReplaySummaryFile::Record before = MakeRecord(1, false);
    CReplaySummaryFile::Record longOne = MakeRecord(2, false);
    longOne.identifier = std::string(200 * 1024, 'x') + "end";
    CReplaySummaryFile::Record after = MakeRecord(3, false);
    store.Add(before);
    store.Add(longOne);
    store.Add(after);
    const auto got = store.Records(false);
    ASSERT_EQ(got.size(), 3u);
    ExpectSame(got[0], before);
    ExpectSame(got[1], longOne);
    ExpectSame(got[2], after);
    EXPECT_TRUE(store.Records(true).empty());
}
