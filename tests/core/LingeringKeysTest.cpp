#include "core/LingeringKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string KeyOf(int i) {
    return "dialog-" + std::to_string(i) + "@host";
}

// Thousands of keys noted one a microsecond and forgotten as they age: the table grows past its
// first size several times and closes the hole of every key that goes, so that each key still
// noted is found and none of those forgotten is.
TEST(LingeringKeysTest, FindsEveryKeyStillHeldWhileOldOnesGo) {
    constexpr int kKeys = 6000;
    constexpr int64_t kLinger = 2500;
    CLingeringKeys<int> keys(kLinger);
    for (int i = 0; i < kKeys; ++i) {
        keys.Note(KeyOf(i), i, i * 2);
        // Every seventh key is noted again at once and keeps its newer value.
        if (i % 7 == 0)
            keys.Note(KeyOf(i / 2), i, -i);
    }
    const int64_t now = kKeys - 1;
    size_t held = 0;
    for (int i = 0; i < kKeys; ++i) {
        SCOPED_TRACE(i);
        const int* value = keys.Find(KeyOf(i), now);
        // The newest note of key i: its own, or the later one that named it again.
        int64_t noted = i;
        int expected = i * 2;
        if (2 * i < kKeys && (2 * i) % 7 == 0) {
            noted = 2 * i;
            expected = -2 * i;
        } else if (2 * i + 1 < kKeys && (2 * i + 1) % 7 == 0) {
            noted = 2 * i + 1;
            expected = -(2 * i + 1);
        }
        if (noted < i)
            noted = i;
        if (now - noted > kLinger) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, expected);
        ++held;
    }
    EXPECT_EQ(keys.GetCount(), held);
    EXPECT_EQ(keys.Find("never@host", now), nullptr);
    keys.Clear();
    EXPECT_EQ(keys.GetCount(), 0u);
    EXPECT_EQ(keys.Find(KeyOf(kKeys - 1), now), nullptr);
}

} // namespace
