// The Q.931 element walk of call-signalling messages: element kinds, the per-message element
// tables and the element checks, on hand-made elements.
#include "h323/Q931Elements.h"

#include "capture/APO.h"
#include "capture/LayerReports.h"
#include "capture/Packet.h"
#include "capture/PacketParameters.h"
#include "tests/h323/H323Messages.h"
#include "tests/kit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using h323test::Bytes;
using h323test::Hex;

struct WalkCase {
    const char* name;
    int messageType;
    const char* elements; // hex, the walk starts at the first octet
    int result;           // of the first call
    int moved;            // octets the position moved
    const char* report;   // "" when none
};

const WalkCase kWalkCases[] = {
    {"user_user_stays", Q931_SETUP, "7e000105", 0, 0, ""},
    {"sending_complete_skipped", Q931_SETUP, "a1", 1, 1, ""},
    {"shift_ends_silently", Q931_SETUP, "95", -1, 1, ""},
    {"reserved", Q931_SETUP, "83", -1, 1, "A Reserved Q.931 Element Identifier Was Received : 131"},
    {"more_data", Q931_SETUP, "a0", -1, 1,
     "A Forbidden Q.931 Element Identifier Was Received :  More Data"},
    {"congestion_level", Q931_SETUP, "b1", -1, 1,
     "A Forbidden Q.931 Element Identifier Was Received :  Conjestion Level"},
    {"repeat_indicator", Q931_SETUP, "d2", -1, 1,
     "A Forbidden Q.931 Element Identifier Was Received :  Repeat Indicator"},
    {"segmented_message", Q931_SETUP, "000100", -1, 3,
     "A Forbidden Q.931 Element Identifier Was Received :  Segmented Message"},
    {"progress_illegal_in_setup", Q931_SETUP, "1e028188", 1, 4,
     "An Illegal Q.931 Element Identifier Was Received In The Setup Message :  1E"},
    {"progress_allowed_in_alerting", Q931_ALERTING, "1e028188", 1, 4, ""},
    {"signal_checked_in_release_complete", Q931_RELEASE_COMPLETE, "340160", 1, 3,
     "The Q.931 Signal Information Element is Incorrectly Specified - Signal Value :  34 01 60"},
    {"facility_always_reported", Q931_FACILITY, "1c0291a1", 1, 4,
     "The Q.931 Facility Information Element is Incorrectly Specified. Facility Value :  1C 02 91 "
     "..."},
    {"bearer_capability_of_five", Q931_SETUP, "04058890a5a5a5", 1, 7,
     "Bearer Value :  04 05 88 90 A5 A5 ..."},
    {"bearer_capability_sound", Q931_SETUP, "04038090a5", 1, 5, ""},
    {"call_state_reserved", Q931_STATUS, "140105", 1, 3,
     "The Q.931 Call State Information Element is Incorrectly Specified - Call State Value :  14 "
     "01 05"},
    {"notification_reserved", Q931_NOTIFY, "270103", 1, 3, "Notification Value :  27 01 03"},
    {"subaddress_reserved_type", Q931_SETUP, "6d0150", 1, 3,
     "Calling Party Subaddress Value :  6D 01 50"},
    {"unknown_message_type", 0x46, "0401a8", 1, 3, "An Unknown Q.931 Message Was Received :  : 46"},
    {"user_information_takes_all", Q931_USER_INFORMATION, "1e0101", 1, 3, ""},
    {"element_past_the_end", Q931_SETUP, "2810414243", 1, 5, ""},
    {"length_octet_missing", Q931_SETUP, "28", 1, 1, ""},
};

class Q931WalkTest : public ::testing::TestWithParam<WalkCase> {
protected:
    void SetUp() override {
        SetQuietReportingOverride(0);
        Q931Values().Clear();
    }
    void TearDown() override { SetQuietReportingOverride(-1); }

    CAPO flow{"10.1.3.143", 32803, "10.1.6.18", 1720, 6, &DefaultPacketParameters};
    CPacket packet;
};

std::string Compact(const char* hex) {
    std::string out;
    for (const char* c = hex; *c != '\0'; ++c)
        if (*c != ' ')
            out += *c;
    return out;
}

TEST_P(Q931WalkTest, WalksOneElement) {
    const WalkCase& c = GetParam();
    testkit::ScopedLogCapture log;
    // The bytes sit in a buffer of their own size: a read past them is a sanitizer finding.
    const Bytes bytes = Hex(Compact(c.elements));
    const auto buffer = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    const uint8_t* position = buffer.get();
    const uint8_t* end = buffer.get() + bytes.size();
    EXPECT_EQ(Q931ElementWalker(c.messageType, position, end, flow, packet), c.result);
    EXPECT_EQ(position - buffer.get(), c.moved);
    if (c.report[0] != '\0')
        EXPECT_EQ(log.Occurrences(c.report), 1) << log.Text();
    else
        EXPECT_EQ(log.Occurrences("Q.931"), 0) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Elements, Q931WalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             return std::string(info.param.name);
                         });

class Q931ValuesTest : public Q931WalkTest {
protected:
    int Walk(int type, const char* hex) {
        const Bytes bytes = Hex(hex);
        const uint8_t* position = bytes.data();
        return Q931ElementWalker(type, position, bytes.data() + bytes.size(), flow, packet);
    }
};

TEST_F(Q931ValuesTest, TheChecksPickOutTheCallsValues) {
    // Cause of length 3: octet 3 without its top bit; of length 4: none.
    Walk(Q931_RELEASE_COMPLETE, "08038090a5");
    EXPECT_EQ(Q931Values().cause, 0x25);
    Q931Values().Clear();
    Walk(Q931_RELEASE_COMPLETE, "0804809090a5");
    EXPECT_EQ(Q931Values().cause, 0);
    // Cause 0x90: normal call clearing.
    Walk(Q931_RELEASE_COMPLETE, "080380"
                                "8190");
    EXPECT_EQ(Q931Values().cause, 0x10);

    // Party numbers: octet 3a present (extension bit clear) or not; of length 1 none at all.
    Walk(Q931_SETUP, "6c050081323334");
    EXPECT_EQ(Q931Values().callingPartyNumber, "234");
    Walk(Q931_SETUP, "700481353637");
    EXPECT_EQ(Q931Values().calledPartyNumber, "567");
    Walk(Q931_SETUP, "700100");
    EXPECT_EQ(Q931Values().calledPartyNumber, "");
    Walk(Q931_SETUP, "6c0181");
    EXPECT_EQ(Q931Values().callingPartyNumber, "");

    // Display: up to 82 octets stored (up to a NUL), 83 reported and not stored.
    Walk(Q931_SETUP, "28086d2e6a656d656300");
    EXPECT_EQ(Q931Values().display, "m.jemec");
    const std::string d82 = "2852" + std::string(164, '4');
    Walk(Q931_SETUP, d82.c_str());
    EXPECT_EQ(Q931Values().display, std::string(82, 'D'));
    testkit::ScopedLogCapture log;
    const std::string d83 = "2853" + std::string(166, '4');
    Walk(Q931_SETUP, d83.c_str());
    EXPECT_EQ(Q931Values().display, std::string(82, 'D'));
    EXPECT_EQ(log.Occurrences("The Q.931 Display Information Element is Incorrectly Specified - "
                              "Display Value :  28 53 44 ..."),
              1);
}

} // namespace
