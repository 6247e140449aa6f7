#include "capture/FlowTable.h"

#include "capture/APO.h"
#include "capture/PacketParameters.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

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

// Flows made from binary keys name their addresses in dotted text, whichever flows came before
// them: a few hosts talking with many peers (the same two hosts the other way round, pairs
// coming back after thousands of others) each get their own texts, and flows between the same
// two hosts the same texts.
TEST(FlowTableTest, AFlowFromAKeyNamesItsOwnAddresses) {
    const auto text = [](uint32_t a) {
        return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
               std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
    };
    std::vector<std::shared_ptr<CAPO>> flows;
    std::mt19937 random(11);
    for (int round = 0; round < 3; ++round) {
        for (uint32_t i = 0; i < 6000; ++i) {
            const uint32_t host = 0x0A000001 + i % 8;
            const uint32_t peer = 0xC0A80000 + (random() & 0xFFFF);
            const FlowKey key = round == 1 ? FlowKey{peer, host, 4000, 5060, 17}
                                           : FlowKey{host, peer, 5060, 4000, 17};
            auto flow = FlowOf(key);
            ASSERT_EQ(flow->GetSourceAddress(), text(key.sourceAddress)) << round << " " << i;
            ASSERT_EQ(flow->GetDestAddress(), text(key.destAddress)) << round << " " << i;
            if (i % 1000 == 0)
                flows.push_back(std::move(flow));
        }
    }
    for (const auto& flow : flows) {
        const FlowKey key = flow->GetFlowKey();
        auto again = FlowOf(FlowKey{key.sourceAddress, key.destAddress, 1, 2, 6});
        EXPECT_EQ(again->GetSourceAddress(), flow->GetSourceAddress());
        EXPECT_EQ(again->GetDestAddress(), flow->GetDestAddress());
        EXPECT_EQ(flow->GetSourceAddress(), text(key.sourceAddress));
    }
    const auto zero = FlowOf(FlowKey{0, 0, 0, 0, 17});
    EXPECT_EQ(zero->GetSourceAddress(), "0.0.0.0");
    EXPECT_EQ(zero->GetDestAddress(), "0.0.0.0");
}
