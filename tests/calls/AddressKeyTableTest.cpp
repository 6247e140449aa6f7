#include "calls/AddressKeyTable.h"
#include "calls/VoIPCall.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using AddressKeyTableTest = testkit::CallsTest;

// Keys of every length the table treats apart: short ones, "%s:%d" keys of IPv4 addresses,
// keys at the inline limit and address pairs past it.
std::string KeyOf(uint32_t number) {
    switch (number % 4) {
    case 0:
        return std::to_string(number);
    case 1:
        return "127." + std::to_string(number / 65536 % 256) + "." +
               std::to_string(number / 256 % 256) + "." + std::to_string(number % 256) + ":16384";
    case 2: {
        std::string key = "10.0.0.1:" + std::to_string(number);
        key.resize(AddressKeyTable::kInlineKeyBytes, '#');
        return key;
    }
    default:
        return "192.168.100.200:" + std::to_string(number) + "::192.168.100.201:20000";
    }
}

// Inserts, replacements, erases and look-ups drawn at random over a few thousand keys, checked
// step by step against the standard map: the runs the erases shift back, the growth and the
// long keys' map all stay in step with it.
TEST_F(AddressKeyTableTest, EveryStepAgreesWithTheStandardMap) {
    std::vector<std::shared_ptr<CDataConnection>> values;
    for (int i = 0; i < 6; ++i)
        values.push_back(MakeCall());
    AddressKeyTable table;
    std::unordered_map<std::string, std::shared_ptr<CDataConnection>> model;
    std::mt19937 random(27);
    for (int step = 0; step < 60000; ++step) {
        // Few keys early (a small table, long runs), more later (growth).
        const uint32_t number = random() % (step < 20000 ? 300 : 3000);
        const std::string key = KeyOf(number);
        const std::shared_ptr<CDataConnection>& value = values[random() % values.size()];
        switch (random() % 4) {
        case 0:
            ASSERT_EQ(table.Insert(key, value), model.emplace(key, value).second) << key;
            break;
        case 1:
            table.InsertOrAssign(key, value);
            model.insert_or_assign(key, value);
            break;
        case 2: {
            const auto found = model.find(key);
            const std::shared_ptr<CDataConnection> expected =
                found == model.end() ? nullptr : found->second;
            if (found != model.end())
                model.erase(found);
            ASSERT_EQ(table.Erase(key), expected) << key;
            break;
        }
        default: {
            const auto found = model.find(key);
            const std::shared_ptr<CDataConnection>* held = table.Find(key);
            ASSERT_EQ(held != nullptr, found != model.end()) << key;
            if (held != nullptr) {
                ASSERT_EQ(*held, found->second) << key;
            }
        }
        }
        ASSERT_EQ(table.Size(), model.size());
    }
    // Every key still held is found, and nothing else.
    for (uint32_t number = 0; number < 3000; ++number) {
        const std::string key = KeyOf(number);
        const auto found = model.find(key);
        const std::shared_ptr<CDataConnection>* held = table.Find(key);
        ASSERT_EQ(held != nullptr, found != model.end()) << key;
    }
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(KeyOf(1)), nullptr);
    // The table let go of every share it held.
    model.clear();
    for (const auto& value : values)
        EXPECT_EQ(value.use_count(), 1);
}

TEST_F(AddressKeyTableTest, ANullValueAndAnEmptyTableHoldNothing) {
    AddressKeyTable table;
    EXPECT_EQ(table.Find("10.0.0.1:4000"), nullptr);
    EXPECT_EQ(table.Erase("10.0.0.1:4000"), nullptr);
    EXPECT_FALSE(table.Insert("10.0.0.1:4000", nullptr));
    table.InsertOrAssign("10.0.0.1:4000", nullptr);
    EXPECT_EQ(table.Size(), 0u);
    // The empty key is a key like any other to the table (the list refuses it).
    const auto call = MakeCall();
    EXPECT_TRUE(table.Insert("", call));
    EXPECT_EQ(*table.Find(""), call);
}

} // namespace
