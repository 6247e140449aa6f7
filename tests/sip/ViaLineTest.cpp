#include "sip/ViaLine.h"

#include "LineTestKit.h"

#include <gtest/gtest.h>

namespace {

using testkit::Check;
using testkit::Strings;

TEST(ViaLine, OneHop) {
    auto line = Check<CViaLine>({"Via: SIP/2.0/UDP 192.0.2.4:5062;branch=z9hG4bK776;rport", true});
    EXPECT_EQ(line->GetProtocols(), (Strings{"SIP/2.0/UDP"}));
    EXPECT_EQ(line->GetTransport(), "UDP");
    EXPECT_EQ(line->GetSentBy(), (Strings{"192.0.2.4:5062"}));
    EXPECT_EQ(line->GetBranch(0), "z9hG4bK776");
    EXPECT_EQ(line->GetBranch(1), "");
    EXPECT_EQ(line->GetUrl(), "192.0.2.4:5062");
    EXPECT_EQ(line->GetHost(), std::optional<std::string>("192.0.2.4"));
    EXPECT_EQ(line->GetPort(), 5062);
}

TEST(ViaLine, RportBeforeBranchKeepsTheBranch) {
    auto line = Check<CViaLine>(
        {"Via: SIP/2.0/TCP 192.168.43.1:48376;rport;branch=z9hG4bK-5242;alias", true});
    EXPECT_EQ(line->GetBranches(), (Strings{"z9hG4bK-5242"}));
}

TEST(ViaLine, CompactSpacedProtocolAndDefaultPort) {
    auto line = Check<CViaLine>({"v: SIP / 2.0 / TCP 192.0.2.5", true});
    EXPECT_EQ(line->GetProtocols(), (Strings{"SIP/2.0/TCP"}));
    EXPECT_EQ(line->GetTransport(), "TCP");
    EXPECT_EQ(line->GetPort(), 5060);
}

TEST(ViaLine, MaddrAnswersTheHost) {
    auto line = Check<CViaLine>({"Via: SIP/2.0/UDP 192.0.2.4;maddr=192.0.2.77", true});
    EXPECT_EQ(line->GetMaddr(), "192.0.2.77");
    EXPECT_EQ(line->GetHost(), std::optional<std::string>("192.0.2.77"));
    EXPECT_EQ(line->GetHost(std::string_view("sip:h.example.com")),
              std::optional<std::string>("h.example.com"));
}

TEST(ViaLine, TwoHops) {
    auto line = Check<CViaLine>(
        {"Via: SIP/2.0/UDP 192.0.2.4;branch=a1, SIP/2.0/TCP 192.0.2.6;branch=b2", true});
    EXPECT_EQ(line->GetProtocols(), (Strings{"SIP/2.0/UDP", "SIP/2.0/TCP"}));
    EXPECT_EQ(line->GetSentBy(), (Strings{"192.0.2.4", "192.0.2.6"}));
    EXPECT_EQ(line->GetBranches(), (Strings{"a1", "b2"}));
    EXPECT_EQ(line->GetTransport(), "UDP");
    EXPECT_EQ(line->GetUrl(), "192.0.2.4");
}

TEST(ViaLine, CommentsAreKept) {
    auto line = Check<CViaLine>(
        {"Via: SIP/2.0/UDP 192.0.2.4;branch=a1 (proxy one), SIP/2.0/UDP 192.0.2.6", true});
    EXPECT_EQ(line->GetValues(), (Strings{"(proxy one)"}));
    EXPECT_EQ(line->GetSentBy().size(), 2u);
    // Each validation describes only its own text.
    line->ParseLine();
    EXPECT_EQ(line->GetValues().size(), 1u);
    EXPECT_EQ(line->GetSentBy().size(), 2u);
}

TEST(ViaLine, ParameterChecks) {
    testkit::CheckAll<CViaLine>({
        {"Via: SIP/2.0/UDP h;ttl=254", true},
        {"Via: SIP/2.0/UDP h;ttl=0", true},
        {"Via: SIP/2.0/UDP h;ttl=255", false, 26, "Invalid ttl parameter value (255) in Via field"},
        {"Via: SIP/2.0/UDP h;TTL=x", false, 26, "Invalid TTL parameter value (x) in Via field"},
        {"Via: SIP/2.0/UDP h;ttl=99999999999", false, 26, nullptr},
        {"Via: SIP/2.0/UDP h;received=192.0.2.1", true},
        {"Via: SIP/2.0/UDP h;received=proxy.example.com", true},
        {"Via: SIP/2.0/UDP h;received=2001:db8::9", true},
        {"Via: SIP/2.0/UDP [2001:db8::1]:5060;received=[2001:db8::9]", true},
        {"Via: SIP/2.0/UDP h;received=127.0.0.1", false, 26,
         "Invalid received parameter value (127.0.0.1) in Via field"},
        {"Via: SIP/2.0/UDP h;received=192.0.2.999", false, 26, nullptr},
        {"Via: SIP/2.0/UDP h;maddr=not_a_host", false, 26, nullptr},
        {"Via: SIP/2.0 192.0.2.4", false, 15, "Invalid data in 'Via' field"},
        {"Via: SIP/2.0/UDP", false, 15, "Invalid data in 'Via' field"},
        {"Via SIP/2.0/UDP h", false, 19, "Missing Field Data (Via | v)"},
        {"Vias: SIP/2.0/UDP h", false, 18, "Invalid (or unknown) Field Data (SIP/2.0/UDP h)"},
    });
}

TEST(ViaLine, FailedLineStillAnswersWhatWasRead) {
    auto line = testkit::Parse<CViaLine>("Via: SIP/2.0/UDP 192.0.2.4:5070;ttl=300");
    EXPECT_FALSE(line->IsValid());
    EXPECT_EQ(line->GetHost(), std::optional<std::string>("192.0.2.4"));
    EXPECT_EQ(line->GetPort(), 5070);
    auto nothing = testkit::Parse<CViaLine>("Via: SIP/2.0 x");
    EXPECT_FALSE(nothing->GetHost().has_value());
    EXPECT_EQ(nothing->GetPort(), 5060);
}

} // namespace
