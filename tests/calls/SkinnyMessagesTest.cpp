#include "calls/SkinnyMessages.h"
#include "calls/AddressList.h"
#include "calls/SkinnyCall.h"
#include "capture/APO.h"
#include "tests/calls/CallsFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Msg(uint32_t id, std::vector<uint32_t> ints = {}, uint32_t reserved = 0) {
    std::vector<uint8_t> out;
    Put32(out, static_cast<uint32_t>(4 + ints.size() * 4));
    Put32(out, reserved);
    Put32(out, id);
    for (uint32_t value : ints)
        Put32(out, value);
    return out;
}

using SkinnyMessagesTest = testkit::CallsTest;

TEST_F(SkinnyMessagesTest, NamesFollowTheTableAndTheirFields) {
    struct Case {
        uint32_t id;
        std::vector<uint32_t> ints;
        const char* name;
    };
    const Case cases[] = {
        {0, {}, "KeepAlive"},
        {1, {}, "Register"},
        {39, {}, "SoftkeyEvent"},
        {136, {1}, "SetSpeakerMode (on)"},
        {136, {2}, "SetSpeakerMode (off)"},
        {136, {3}, "Unknown (0x88)"},
        {259, {}, "StartMulticastMediaTransmission"},
        {272, {0, 0, 4}, "SelectSoftkeys (offhook)"},
        {272, {0, 0, 1}, "SelectSoftkeys"},
        {273, {1, 1, 7}, "CallState (offhook)"},
        {273, {2}, "CallState (onhook)"},
        {273, {4}, "CallState (ringing)"},
        {273, {5}, "CallState (connected)"},
        {273, {12}, "CallState (proceed)"},
        {273, {9}, "CallState"},
        {330, {}, "Unknown (0x14a)"},
        {2000, {}, "Unknown (0x7d0)"},
    };
    for (const Case& c : cases) {
        const auto bytes = Msg(c.id, c.ints);
        const auto messages = Skinny::Split(bytes.data(), bytes.size());
        ASSERT_EQ(messages.size(), 1u) << c.id;
        EXPECT_EQ(Skinny::MessageName(messages[0]), c.name) << c.id;
    }
}

TEST_F(SkinnyMessagesTest, OneSegmentMayCarrySeveralMessagesAndPartsAreNotRead) {
    auto bytes = Msg(273, {1, 1, 7});
    const auto second = Msg(143);
    bytes.insert(bytes.end(), second.begin(), second.end());
    auto messages = Skinny::Split(bytes.data(), bytes.size());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Int(8), 7u);
    // CallInfo without data: every field reads as absent.
    EXPECT_EQ(messages[1].Int(132), 0u);
    EXPECT_EQ(messages[1].Text(0, 40), "");

    // A cut-off tail is left alone; a length below 4 or past the payload stops the walk.
    messages = Skinny::Split(bytes.data(), bytes.size() - 1);
    EXPECT_EQ(messages.size(), 1u);
    std::vector<uint8_t> hostile = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_TRUE(Skinny::Split(hostile.data(), hostile.size()).empty());
    hostile[0] = 2;
    hostile[1] = hostile[2] = hostile[3] = 0;
    EXPECT_TRUE(Skinny::Split(hostile.data(), hostile.size()).empty());
    EXPECT_TRUE(Skinny::Split(nullptr, 12).empty());
}

TEST_F(SkinnyMessagesTest, FormattedTexts) {
    const auto keepAlive = Msg(0);
    EXPECT_EQ(FormatSkinnyMessage(keepAlive.data(), keepAlive.size()),
              "Message Type:  KeepAlive\r\n\r\nMessage Data:\r\n{\r\n}\r\n");
    const auto registration = Msg(1, {1, 2});
    EXPECT_EQ(FormatSkinnyMessage(registration.data(), registration.size()), "");
    const auto reserved = Msg(0, {}, 1);
    EXPECT_EQ(FormatSkinnyMessage(reserved.data(), reserved.size()), "");
    const auto state = Msg(273, {7, 1, 42});
    EXPECT_EQ(FormatSkinnyMessage(state.data(), state.size()),
              "Message Type:  CallState (unknown)\r\n\r\nMessage Data:\r\n{\r\n"
              "   CallState:                  7\r\n"
              "   LineInstance:               1\r\n"
              "   CallID:                     42\r\n}\r\n");
    const auto media = Msg(138, {1, 2, 0x0A02000Bu, 16384, 20, 4});
    const std::string text = FormatSkinnyMessage(media.data(), media.size());
    EXPECT_NE(text.find("   RemoteIPAddress:            11.0.2.10\r\n"), std::string::npos);
    EXPECT_NE(text.find("   PayloadCapability           4\r\n"), std::string::npos);
    EXPECT_NE(text.find("   BitRate:                    0\r\n"), std::string::npos);
    // A wrong length renders nothing.
    EXPECT_EQ(FormatSkinnyMessage(state.data(), state.size() - 1), "");
}

TEST_F(SkinnyMessagesTest, FindSkinnyCallByTheCallManagerSide) {
    SkinnyAddressList().ClearUnlocked();
    CAPO toManager("192.0.2.20", 51000, "192.0.2.10", 2000, 6, nullptr);
    EXPECT_EQ(FindSkinnyCall(toManager), nullptr);
    auto call = std::make_shared<CSkinnyCall>();
    call->SetSourceIP("192.0.2.10");
    call->SetDestIP("192.0.2.20");
    call->sourceSignalingPort = 2000;
    call->destSignalingPort = 51000;
    call->CallStarted();
    EXPECT_EQ(FindSkinnyCall(toManager), call);
    CAPO fromManager("192.0.2.10", 2000, "192.0.2.20", 51000, 6, nullptr);
    EXPECT_EQ(FindSkinnyCall(fromManager), call);
    CAPO other("192.0.2.10", 2001, "192.0.2.20", 51000, 6, nullptr);
    EXPECT_EQ(FindSkinnyCall(other), nullptr);
    call->CallSucceeded(CClock_Time(), 1);
    EXPECT_EQ(FindSkinnyCall(toManager), nullptr);
    SkinnyAddressList().ClearUnlocked();
}

} // namespace
