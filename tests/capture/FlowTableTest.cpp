#include "capture/FlowTable.h"

#include "capture/APO.h"
#include "capture/PacketParameters.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

namespace {

auto Ordered(const FlowKey& k) {
    return std::make_tuple(k.sourceAddress, k.destAddress, k.sourcePort, k.destPort, k.protocol);
}

struct KeyLess {
    bool operator()(const FlowKey& a, const FlowKey& b) const { return Ordered(a) < Ordered(b); }
};

std::shared_ptr<CAPO> FlowOf(const FlowKey& key) {
    return std::make_shared<CAPO>(key, &DefaultPacketParameters);
}

} // namespace

TEST(FlowTableTest, InsertFindEraseAndTakeAll) {
    FlowTable table;
    const FlowKey key{0x0A000001, 0x0A000002, 5060, 5060, 17};
    EXPECT_EQ(table.Find(key), nullptr);
    EXPECT_EQ(table.Erase(key), nullptr);
    auto flow = FlowOf(key);
    auto [stored, added] = table.Insert(key, flow);
    ASSERT_TRUE(added);
    EXPECT_EQ(*stored, flow);
    // A second flow under the same key is refused and the first kept.
    auto [kept, again] = table.Insert(key, FlowOf(key));
    EXPECT_FALSE(again);
    EXPECT_EQ(*kept, flow);
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.Erase(key), flow);
    EXPECT_EQ(table.Find(key), nullptr);
    EXPECT_EQ(table.Size(), 0u);
    // A null flow would read as a free slot: it is never stored.
    EXPECT_EQ(table.Insert(key, nullptr),
              std::make_pair(static_cast<FlowTable::Flow*>(nullptr), false));
    EXPECT_EQ(table.Size(), 0u);
    table.Insert(key, flow);
    EXPECT_EQ(table.TakeAll().size(), 1u);
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(key), nullptr);
}

// Random inserts and erases over a small key space (long probe runs, wrap-around at the end of
// the slots, growth) agree with an ordered map at every step.
TEST(FlowTableTest, AgreesWithAMapUnderChurn) {
    FlowTable table;
    std::map<FlowKey, std::shared_ptr<CAPO>, KeyLess> expected;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> port(1, 300);
    std::uniform_int_distribution<int> action(0, 2);
    for (int step = 0; step < 20000; ++step) {
        const FlowKey key{0x7F000001, 0x7F000001, static_cast<uint16_t>(port(random)),
                          static_cast<uint16_t>(port(random) % 3 + 1), 17};
        if (action(random) == 0) {
            const auto found = expected.find(key);
            const auto erased = table.Erase(key);
            EXPECT_EQ(erased, found == expected.end() ? nullptr : found->second);
            if (found != expected.end())
                expected.erase(found);
        } else {
            auto flow = FlowOf(key);
            const bool added = table.Insert(key, flow).second;
            EXPECT_EQ(added, expected.emplace(key, flow).second);
        }
        ASSERT_EQ(table.Size(), expected.size());
    }
    for (const auto& [key, flow] : expected) {
        ASSERT_NE(table.Find(key), nullptr);
        EXPECT_EQ(*table.Find(key), flow);
    }
    size_t visited = 0;
    table.ForEach([&](const std::shared_ptr<CAPO>& flow) {
        ++visited;
        EXPECT_EQ(expected.at(flow->GetFlowKey()), flow);
    });
    EXPECT_EQ(visited, expected.size());
}
