#include "core/Queued_Object.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace {

TEST(Queued_ObjectTest, EmptyFrameHasItsDefaults) {
    CQueued_Object frame;
    EXPECT_EQ(frame.GetLength(), 0);
    EXPECT_EQ(frame.GetData(), nullptr);
    EXPECT_EQ(frame.GetCaptureTime().GetTime(), 0);
    EXPECT_EQ(frame.GetSourceTag(), CQueued_Object::kEmpty);
    EXPECT_EQ(CQueued_Object::kEmpty, 99);
}

TEST(Queued_ObjectTest, HoldsItsOwnCopyOfTheBytes) {
    std::array<uint8_t, 60> source;
    std::iota(source.begin(), source.end(), uint8_t{0});
    CQueued_Object frame(source, 1'700'000'000, 250'000, 2);
    source.fill(0xff);
    ASSERT_EQ(frame.GetLength(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(frame.GetData()[i], i);
    EXPECT_EQ(frame.GetCaptureTime().GetTime(), 1'700'000'000'250'000);
    EXPECT_EQ(frame.GetSourceTag(), 2);
}

TEST(Queued_ObjectTest, SourceTagsKeepTheirMeaning) {
    struct Case {
        int tag;
        int expected;
    };
    const Case cases[] = {{CQueued_Object::kReplayed, -1},
                          {CQueued_Object::kImported, -2},
                          {CQueued_Object::kPing, 12345678},
                          {3, 3}};
    const uint8_t byte = 0x45;
    for (const Case& c : cases)
        EXPECT_EQ(CQueued_Object({&byte, 1}, CClock_Time(), c.tag).GetSourceTag(), c.expected);
}

TEST(Queued_ObjectTest, NoBytesMeansNoCopy) {
    CQueued_Object frame(std::span<const uint8_t>(), 5, 6, 1);
    EXPECT_EQ(frame.GetLength(), 0);
    EXPECT_EQ(frame.GetData(), nullptr);
    EXPECT_TRUE(frame.GetBytes().empty());
}

TEST(Queued_ObjectTest, ConstructionAndDestructionAreCounted) {
    const int64_t created = ReadCounter(InstanceCounter::QueuedObjectsCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::QueuedObjectsDeleted);
    {
        CQueued_Object empty;
        const uint8_t byte = 1;
        CQueued_Object full({&byte, 1}, 1, 2, 3);
        EXPECT_EQ(ReadCounter(InstanceCounter::QueuedObjectsCreated) - created, 2);
        EXPECT_EQ(ReadCounter(InstanceCounter::QueuedObjectsDeleted) - deleted, 0);
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::QueuedObjectsDeleted) - deleted, 2);
}

} // namespace
