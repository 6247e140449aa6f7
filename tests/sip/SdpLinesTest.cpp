#include "sip/SdpLines.h"

#include "tests/sip/LineTestKit.h"

#include <gtest/gtest.h>

using testkit::Check;
using testkit::CheckAll;
using testkit::LineCase;
using testkit::Strings;

namespace {

TEST(SdpLines, MediaLineFields) {
    auto line = Check<CSDPMediaLine>({"m=audio 49170/2 RTP/AVP 0 8 97", true});
    EXPECT_EQ(line->GetMedia(), "audio");
    EXPECT_EQ(line->GetPort(), "49170");
    EXPECT_EQ(line->GetNumberOfPorts(), "2");
    EXPECT_EQ(line->GetTransport(), "RTP/AVP");
    EXPECT_EQ(line->GetFormats(), (Strings{"0", "8", "97"}));
    EXPECT_EQ(line->GetName(), "m");
    EXPECT_EQ(line->GetType(), LINE_SDP_MEDIA);
    EXPECT_EQ(line->GetKind(), LINE_KIND_SDP);

    auto plain = Check<CSDPMediaLine>({"m=video 5000 RTP/AVP 31", true});
    EXPECT_EQ(plain->GetPort(), "5000");
    EXPECT_EQ(plain->GetNumberOfPorts(), "");
}

TEST(SdpLines, MediaLineProblems) {
    CheckAll<CSDPMediaLine>({
        {"m=audio", false, 16, "Missing SDP Media Port"},
        {"m=audio 4000", false, 16, "Missing SDP Media Transport"},
        {"a=audio 4000 RTP/AVP", false, 18, "Invalid (or unknown) SDP Field Data (a)"},
    });
    auto partial = Check<CSDPMediaLine>({"m=audio 4000", false, 16});
    EXPECT_EQ(partial->GetMedia(), "audio");
    EXPECT_EQ(partial->GetPort(), "4000");
}

TEST(SdpLines, ConnectionLineFields) {
    struct Case {
        const char* text;
        const char* address;
        const char* ttl;
        const char* count;
    };
    const Case cases[] = {
        {"c=IN IP4 224.2.1.1/127", "224.2.1.1", "127", ""},
        {"c=IN IP4 224.2.1.1/127/3", "224.2.1.1", "127", "3"},
        {"c=IN IP4 10.0.2.20", "10.0.2.20", "", ""},
        {"c=IN IP6 2001:db8::1", "2001:db8::1", "", ""},
    };
    for (const Case& c : cases) {
        auto line = Check<CSDPSessionConnectionLine>({c.text, true});
        EXPECT_EQ(line->GetNetworkType(), "IN") << c.text;
        EXPECT_EQ(line->GetAddress(), c.address) << c.text;
        EXPECT_EQ(line->GetTTL(), c.ttl) << c.text;
        EXPECT_EQ(line->GetNumberOfAddresses(), c.count) << c.text;
    }
    EXPECT_EQ(Check<CSDPMediaConnectionLine>({"c=IN IP4 1.2.3.4", true})->GetType(),
              LINE_SDP_MEDIA_CONNECTION);
    CheckAll<CSDPMediaConnectionLine>({
        {"c=IN", false, 16, "Missing SDP Address Type"},
        {"c=IN IP4", false, 16, "Missing SDP Address"},
    });
}

TEST(SdpLines, AttributeLineFields) {
    auto rtpmap = Check<CSDPMediaAttributeLine>({"a=rtpmap:0 PCMU/8000", true});
    EXPECT_EQ(rtpmap->GetName(), "rtpmap");
    EXPECT_EQ(rtpmap->GetValue(), "0 PCMU/8000");
    auto flag = Check<CSDPSessionAttributeLine>({"a=sendrecv", true});
    EXPECT_EQ(flag->GetName(), "sendrecv");
    EXPECT_EQ(flag->GetValue(), "");
    EXPECT_EQ(flag->GetType(), LINE_SDP_SESSION_ATTRIBUTE);
}

TEST(SdpLines, BandwidthAndEncryption) {
    auto bandwidth = Check<CSDPSessionBandwidthLine>({"b=AS:64", true});
    EXPECT_EQ(bandwidth->GetBandwidthType(), "AS");
    EXPECT_EQ(bandwidth->GetBandwidthValue(), "64");
    CheckAll<CSDPMediaBandwidthLine>({
        {"b=AS", false, 15, "Invalid SDP Bandwidth Value (AS)"},
        {"b=AS:6x", false, 15, "Invalid SDP Bandwidth Value (6x)"},
    });
    auto key = Check<CSDPMediaEncryptionLine>({"k=base64:c2VjcmV0", true});
    EXPECT_EQ(key->GetMethod(), "base64");
    EXPECT_EQ(key->GetKey(), "c2VjcmV0");
    EXPECT_EQ(Check<CSDPSessionEncryptionLine>({"k=prompt", true})->GetKey(), "");
}

TEST(SdpLines, OriginTimeRepeat) {
    auto origin = Check<CSDPOriginLine>({"o=- 42 43 IN IP4 10.0.2.20", true});
    EXPECT_EQ(origin->GetUserName(), "-");
    EXPECT_EQ(origin->GetSessionId(), "42");
    EXPECT_EQ(origin->GetSessionVersion(), "43");
    EXPECT_EQ(origin->GetAddress(), "10.0.2.20");
    CheckAll<CSDPOriginLine>({
        {"o=- 42 43 IN IP4", false, 16, "Missing SDP Address"},
        {"o=- 42", false, 16, "Missing SDP Origin Version"},
    });
    auto time = Check<CSDPTimeLine>({"t=0 0", true});
    EXPECT_EQ(time->GetStartTime(), "0");
    EXPECT_EQ(time->GetStopTime(), "0");
    Check<CSDPTimeLine>({"t=0", false, 16, "Missing SDP Time Data"});
    auto repeat = Check<CSDPRepeatTimeLine>({"r=604800 3600 0 90000", true});
    EXPECT_EQ(repeat->GetRepeatInterval(), "604800");
    EXPECT_EQ(repeat->GetOffsets(), (Strings{"0", "90000"}));
    Check<CSDPRepeatTimeLine>({"r=604800", false, 16, "Missing SDP Repeat Time Data"});
}

TEST(SdpLines, VersionAndGenericLines) {
    EXPECT_EQ(Check<CSDPVersionLine>({"v=0", true})->GetVersion(), "0");
    Check<CSDPVersionLine>({"v= 0", false, 18, "Invalid (or unknown) SDP Field Data (v= 0)"});
    auto unknown = std::make_unique<CSDPLine>(LINE_SDP_UNDEFINED);
    EXPECT_TRUE(unknown->ParseLine("x=anything at all"));
    EXPECT_EQ(unknown->GetValue(), "anything at all");
    EXPECT_EQ(Check<CSDPNameLine>({"s=Talk", true})->GetValue(), "Talk");
    // A real time zone line has no ':' and stays.
    Check<CSDPTimeZoneAdjustmentLine>({"z=2882844526 -1h 2898848070 0", true});
}

TEST(SdpLines, FactoryPicksSessionOrMediaClass) {
    struct Case {
        char letter;
        bool inMedia;
        int type;
    };
    const Case cases[] = {
        {'i', false, LINE_SDP_SESSION_INFO},       {'i', true, LINE_SDP_MEDIA_TITLE},
        {'c', false, LINE_SDP_SESSION_CONNECTION}, {'c', true, LINE_SDP_MEDIA_CONNECTION},
        {'b', true, LINE_SDP_MEDIA_BANDWIDTH},     {'k', false, LINE_SDP_SESSION_ENCRYPTION},
        {'a', true, LINE_SDP_MEDIA_ATTRIBUTE},     {'m', false, LINE_SDP_MEDIA},
        {'z', true, LINE_SDP_TIME_ZONE},           {'x', true, LINE_SDP_UNDEFINED},
    };
    for (const Case& c : cases) {
        auto line = CreateSdpLine(c.letter, c.inMedia);
        EXPECT_EQ(line->GetType(), c.type) << c.letter << c.inMedia;
        EXPECT_EQ(line->GetKind(), LINE_KIND_SDP);
    }
}

} // namespace
