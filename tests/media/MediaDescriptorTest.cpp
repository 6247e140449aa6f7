#include "calls/MediaKeys.h"
#include "core/InstanceCounters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

CPayloadMap Map(std::initializer_list<std::pair<int, int>> pairs) {
    CPayloadMap map;
    for (const auto& [type, codec] : pairs)
        map.SetAt(type, codec);
    return map;
}

// A map answers as the table it stands for, whatever order its pairs were set in: one pair per
// payload type, the latest codec, the types in order, and a copy that is a map of its own.
TEST(MediaDescriptor, PayloadMapKeepsOnePairPerTypeInOrder) {
    CPayloadMap map = Map({{101, 165}, {8, 8}, {-1, -1}, {96, 145}, {0, 0}, {96, 150}});
    EXPECT_EQ(map.GetCount(), 5u);
    EXPECT_EQ(map.Entries(),
              (std::map<int32_t, int32_t>{{-1, -1}, {0, 0}, {8, 8}, {96, 150}, {101, 165}}));
    int codec = 7;
    EXPECT_FALSE(map.Lookup(18, codec));
    EXPECT_FALSE(map.Lookup(127, codec));
    EXPECT_FALSE(map.Lookup(-2, codec));
    EXPECT_EQ(codec, 7);
    ASSERT_TRUE(map.Lookup(96, codec));
    EXPECT_EQ(codec, 150);

    const CPayloadMap copy = map;
    map.SetAt(0, 3);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_FALSE(map.Lookup(0, codec));
    ASSERT_TRUE(copy.Lookup(0, codec));
    EXPECT_EQ(codec, 0);
    EXPECT_EQ(copy.GetCount(), 5u);
}

TEST(MediaDescriptor, ConstructorsSetTagTypeAndMap) {
    const CMediaDescriptor none;
    EXPECT_EQ(none.GetTag(), 12345678);
    EXPECT_EQ(none.GetMediaType(), MEDIA_NONE);
    EXPECT_EQ(none.GetPayloadMap().GetCount(), 0u);

    const CMediaDescriptor typed(MEDIA_DEST_VIDEO);
    EXPECT_EQ(typed.GetTag(), 12345678);
    EXPECT_EQ(typed.GetMediaType(), MEDIA_DEST_VIDEO);

    const CMediaDescriptor mapped(MEDIA_SOURCE_AUDIO, Map({{0, 0}, {101, 165}}));
    EXPECT_EQ(mapped.GetTag(), 12345678);
    EXPECT_EQ(mapped.GetCodec(0), 0);
    EXPECT_EQ(mapped.GetCodec(101), 165);
    EXPECT_EQ(mapped.GetPayloadMap().GetCount(), 2u);
}

TEST(MediaDescriptor, EmptyListAnswersMinusOneForEveryType) {
    const CMediaDescriptor empty(MEDIA_SOURCE_AUDIO, CPayloadMap());
    const auto map = empty.GetPayloadMap();
    ASSERT_EQ(map.GetCount(), 1u);
    int codec = 0;
    ASSERT_TRUE(map.Lookup(-1, codec));
    EXPECT_EQ(codec, -1);
    for (int type : {-1, 0, 8, 96, 127})
        EXPECT_EQ(empty.GetCodec(type), -1) << type;
}

TEST(MediaDescriptor, SetPayloadMapReplacesAndAdds) {
    CMediaDescriptor descriptor(MEDIA_DEST_AUDIO, Map({{96, 145}, {0, 0}}));
    descriptor.SetPayloadMap(Map({{96, 150}, {8, 8}}));
    const auto map = descriptor.GetPayloadMap();
    EXPECT_EQ(map.GetCount(), 3u);
    EXPECT_EQ(descriptor.GetCodec(96), 150);
    EXPECT_EQ(descriptor.GetCodec(8), 8);
    EXPECT_EQ(descriptor.GetCodec(0), 0);
    descriptor.SetCodec(4, 138);
    EXPECT_EQ(descriptor.GetCodec(4), 138);
    EXPECT_EQ(descriptor.GetCodec(18), -1);
}

// The IP thread refines codecs while a view reads the map: every reading is a whole map, and
// no change is lost.
TEST(MediaDescriptor, ReadersSeeWholeMapsWhileCodecsChange) {
    CMediaDescriptor descriptor(MEDIA_SOURCE_AUDIO, Map({{0, 0}}));
    constexpr int kChanges = 20000;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            const CPayloadMap map = descriptor.GetPayloadMap();
            // Types 96 and 97 change together, always to equal codecs.
            int a = -1;
            int b = -1;
            const bool hasA = map.Lookup(96, a);
            const bool hasB = map.Lookup(97, b);
            ASSERT_EQ(hasA, hasB);
            ASSERT_EQ(a, b);
            ASSERT_EQ(descriptor.GetCodec(0), 0);
        }
    });
    for (int i = 0; i < kChanges; ++i)
        descriptor.SetPayloadMap(Map({{96, i}, {97, i}}));
    done = true;
    reader.join();
    EXPECT_EQ(descriptor.GetCodec(96), kChanges - 1);
    EXPECT_EQ(descriptor.GetChanges(), static_cast<uint32_t>(kChanges) + 1); // and the first map
}

TEST(MediaDescriptor, CountsItsObjects) {
    const int64_t created = ReadCounter(InstanceCounter::MediaDescriptorsCreated);
    const int64_t deleted = ReadCounter(InstanceCounter::MediaDescriptorsDeleted);
    const int64_t mapsCreated = ReadCounter(InstanceCounter::PayloadMapsCreated);
    { const CMediaDescriptor descriptor(MEDIA_SOURCE_VIDEO); }
    EXPECT_EQ(ReadCounter(InstanceCounter::MediaDescriptorsCreated), created + 1);
    EXPECT_EQ(ReadCounter(InstanceCounter::MediaDescriptorsDeleted), deleted + 1);
    EXPECT_GT(ReadCounter(InstanceCounter::PayloadMapsCreated), mapsCreated);
}

} // namespace
