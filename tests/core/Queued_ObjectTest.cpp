#include "core/Queued_Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <vector>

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

// A frame as the capture sources make it carries the same copy, time and tag as one built
// directly, and its bytes follow the object in the same block.
TEST(Queued_ObjectTest, MadeFrameHoldsItsCopyInItsOwnBlock) {
    std::array<uint8_t, 214> source;
    std::iota(source.begin(), source.end(), uint8_t{0});
    std::unique_ptr<CQueued_Object> frame = CQueued_Object::Make(source, 1'700'000'000, 250'000, 2);
    source.fill(0xff);
    ASSERT_EQ(frame->GetLength(), 214);
    for (int i = 0; i < 214; ++i)
        ASSERT_EQ(frame->GetData()[i], static_cast<uint8_t>(i));
    EXPECT_EQ(frame->GetCaptureTime().GetTime(), 1'700'000'000'250'000);
    EXPECT_EQ(frame->GetSourceTag(), 2);
    EXPECT_EQ(frame->GetBuffer().get(), frame->GetData());
    EXPECT_EQ(frame->GetData(),
              reinterpret_cast<const uint8_t*>(frame.get()) + sizeof(CQueued_Object));
}

// Rows keep a frame's bytes after the frame is gone: the block lives until the last of them
// lets go, whichever goes first, and the attachment goes with the frame.
TEST(Queued_ObjectTest, MadeFrameBytesOutliveTheFrame) {
    struct Attachment : CQueuedAttachment {
        explicit Attachment(bool& gone) : gone(gone) {}
        ~Attachment() override { gone = true; }
        bool& gone;
    };
    std::vector<uint8_t> source(1'500);
    std::iota(source.begin(), source.end(), uint8_t{7});
    std::shared_ptr<const uint8_t[]> kept;
    bool attachmentGone = false;
    {
        std::unique_ptr<CQueued_Object> frame = CQueued_Object::Make(source, CClock_Time(), 1);
        frame->SetAttachment(std::make_unique<Attachment>(attachmentGone));
        kept = frame->GetBuffer();
    }
    EXPECT_TRUE(attachmentGone);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), kept.get()));
    // Without a holder the frame takes its bytes with it (the address checker and the leak
    // checker watch this one).
    std::unique_ptr<CQueued_Object> alone = CQueued_Object::Make(source, CClock_Time(), 1);
    alone.reset();
    kept.reset();
}

// No bytes: an empty frame with its time and tag, as the constructor makes it.
TEST(Queued_ObjectTest, MadeFrameWithoutBytesIsEmpty) {
    std::unique_ptr<CQueued_Object> frame = CQueued_Object::Make({}, 5, 6, 1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetLength(), 0);
    EXPECT_EQ(frame->GetData(), nullptr);
    EXPECT_EQ(frame->GetCaptureTime().GetTime(), 5'000'006);
    EXPECT_EQ(frame->GetSourceTag(), 1);
}

TEST(Queued_ObjectTest, MadeFramesAreCounted) {
    const int64_t created = ReadCounter(InstanceCounter::QueuedObjectsCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::QueuedObjectsDeleted);
    const uint8_t byte = 1;
    {
        auto full = CQueued_Object::Make({&byte, 1}, 1, 2, 3);
        auto empty = CQueued_Object::Make({}, 1, 2, 3);
        EXPECT_EQ(ReadCounter(InstanceCounter::QueuedObjectsCreated) - created, 2);
        EXPECT_EQ(ReadCounter(InstanceCounter::QueuedObjectsDeleted) - deleted, 0);
    }
    EXPECT_EQ(ReadCounter(InstanceCounter::QueuedObjectsDeleted) - deleted, 2);
}

} // namespace
