#include "capture/RowDescription.h"
#include "capture/PacketRows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(RowDescriptionTest, ShortTextsAreSharedAndLongOnesTheRowsOwn) {
    struct Case {
        std::string text;
        bool shared;
    };
    const Case cases[] = {
        {"UDP", true},
        {"H.225 Call Proceed", true},
        {std::string(RowDescription::kMostSharedLength, 'x'), true},
        {"INVITE sip:alice@example.com:5060;transport=udp SIP/2.0", false},
    };
    for (const Case& c : cases) {
        const RowDescription first(c.text);
        // Another buffer with the same text: found by its text, not by where it lies.
        const std::string again = c.text;
        const RowDescription second(again.c_str());
        EXPECT_EQ(first, c.text);
        EXPECT_EQ(second.str(), c.text);
        EXPECT_EQ(first.IsShared(), c.shared) << c.text;
        EXPECT_EQ(&first.str() == &second.str(), c.shared) << c.text;
    }
}

TEST(RowDescriptionTest, CopiesMovesAndTheEmptyText) {
    const char* none = nullptr;
    EXPECT_TRUE(RowDescription(none).empty());
    EXPECT_EQ(RowDescription(), "");
    const RowDescription own(std::string(100, 'm'));
    RowDescription copy = own;
    EXPECT_EQ(copy, own.str());
    EXPECT_NE(&copy.str(), &own.str());
    RowDescription moved = std::move(copy);
    EXPECT_EQ(moved.size(), 100u);
    copy = moved; // a moved-from text takes a new one
    EXPECT_EQ(copy, moved.str());
    moved = RowDescription("RTP Audio");
    EXPECT_TRUE(moved.IsShared());

    CPacketRow row;
    row.description = "IP Data";
    EXPECT_EQ(row.description, "IP Data");
    EXPECT_EQ(std::string(row.description.c_str()), "IP Data");
}

// Texts that a message makes its own (call identifiers, addresses) fill the shared table only
// up to its bound; later ones are kept by their rows, and the table's texts stay shared.
TEST(RowDescriptionTest, TheSharedTableIsBounded) {
    const RowDescription common("UDP");
    for (size_t i = 0; i <= RowDescription::kMostSharedTexts; ++i)
        RowDescription(std::string("text ") + std::to_string(i));
    const RowDescription late(std::string("late text"));
    EXPECT_FALSE(late.IsShared());
    EXPECT_EQ(late, "late text");
    const RowDescription again("UDP");
    EXPECT_TRUE(again.IsShared());
    EXPECT_EQ(&again.str(), &common.str());
}

// Texts at addresses a fixed stride apart, as literals lie in a program, and then other texts
// written over them in the same places: every description holds its own text, never one that
// an earlier text at the same address left behind.
TEST(RowDescriptionTest, TextsAtRecurringAddressesAndReusedBuffersKeepTheirOwnText) {
    constexpr size_t kStride = 128;
    constexpr size_t kTexts = 24;
    std::string buffer(kStride * kTexts, '\0');
    const auto write = [&buffer](const char* prefix) {
        for (size_t i = 0; i < kTexts; ++i) {
            const std::string text = prefix + std::to_string(i);
            buffer.replace(i * kStride, text.size() + 1, text.c_str(), text.size() + 1);
        }
    };
    const auto at = [&buffer](size_t i) { return std::string_view(buffer.c_str() + i * kStride); };
    for (const char* prefix : {"row text ", "other row ", "row text "}) {
        write(prefix);
        for (int round = 0; round < 3; ++round) {
            for (size_t i = 0; i < kTexts; ++i) {
                const RowDescription description(at(i));
                EXPECT_EQ(description, prefix + std::to_string(i)) << prefix << i;
            }
        }
    }
}

} // namespace
