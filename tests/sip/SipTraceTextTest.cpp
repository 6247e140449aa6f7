// The trace text of one SIP packet.
#include "sip/SipAnalyzer.h"

#include "calls/SipCall.h"
#include "core/Clock_Time.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(SipTraceTextTest, TheTextIsFramedByALineEndAndTheEndMark) {
    struct Case {
        std::string text;
        int length;
        const char* expected;
    };
    const Case cases[] = {
        {"INVITE sip:bob SIP/2.0\r\n", 24, "\r\nINVITE sip:bob SIP/2.0\r\n** eom **\r\n"},
        {"INVITE sip:bob SIP/2.0\r\n", 6, "\r\nINVITE** eom **\r\n"},
        {std::string("BYE\0hidden", 10), 10, "\r\nBYE** eom **\r\n"},
        {"", 0, "\r\n** eom **\r\n"},
        {"ACK", -5, "\r\n** eom **\r\n"},
    };
    CClock_Time time;
    time.SetTime(1000000);
    for (const Case& c : cases) {
        std::string out = "left over";
        FormatSipTraceText(nullptr, "192.0.2.10", "192.0.2.20", 5060, 5060, c.text.data(), c.length,
                           out, time, 0);
        EXPECT_EQ(out, c.expected) << c.length;
    }
    std::string out;
    FormatSipTraceText(nullptr, "", "", 0, 0, nullptr, 10, out, time, 0);
    EXPECT_EQ(out, "\r\n** eom **\r\n");
}

TEST(SipTraceTextTest, TheDetailHeaderNamesTheCallAndTheOutputIsBounded) {
    auto call = std::make_shared<CSipCall>();
    call->SetCallID("abc@192.0.2.10");
    CClock_Time time;
    time.SetTime(1105725482965944);
    const std::string text = "SIP/2.0 200 OK\r\n";
    std::string out;
    FormatSipTraceText(call.get(), "192.0.2.20", "192.0.2.10", 5060, 5062, text.data(),
                       static_cast<int>(text.size()), out, time, 1);
    EXPECT_EQ(out.rfind("Packet Number", 0), 0u) << out;
    EXPECT_NE(out.find("Call ID                 : abc@192.0.2.10"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nSIP/2.0 200 OK\r\n** eom **\r\n"), std::string::npos);

    const std::string huge(100000, 'x');
    FormatSipTraceText(call.get(), "192.0.2.20", "192.0.2.10", 5060, 5062, huge.data(),
                       static_cast<int>(huge.size()), out, time, 1);
    EXPECT_EQ(out.size(), kSipTraceTextLength);
    EXPECT_EQ(out.substr(out.size() - 11), "** eom **\r\n");
}

} // namespace
