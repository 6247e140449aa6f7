#include "sip/SipMessageLine.h"

#include "LineTestKit.h"
#include "sip/ErrorMessages.h"
#include "sip/SipTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testkit::LineCase;

// A line class that exposes the protected helpers.
class CProbeLine : public CSipMessageLine {
public:
    CProbeLine() : CSipMessageLine(LINE_KIND_OTHER, LINE_UNKNOWN) {}
    using CSipMessageLine::ParseUrl;
    using CSipMessageLine::SplitHeader;
};

TEST(SipLineBase, SplitHeader) {
    struct Case {
        std::string text;
        bool split;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"Call-ID : abc", true, "Call-ID", "abc"},
        {"To:<sip:a@b>  ", true, "To", "<sip:a@b>"},
        {": abc", true, "", "abc"},
        {"no colon here", false, "", ""},
        {"X-Long: " + std::string(4096 - 8, 'a'), false, "", ""},
        {"X-Long: " + std::string(4095 - 8, 'a'), true, "X-Long", nullptr},
        {std::string(2048, 'n') + ": v", true, "", "v"},
        {std::string(2047, 'n') + ": v", true, nullptr, "v"},
    };
    for (const Case& c : cases) {
        CProbeLine line;
        std::string_view value;
        EXPECT_EQ(line.SplitHeader(c.text, value), c.split) << c.text.substr(0, 40);
        if (c.name != nullptr) {
            EXPECT_EQ(line.GetName(), c.name);
        }
        if (c.split && c.value != nullptr) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(SipLineBase, BaseValidateNeedsAColon) {
    testkit::CheckAll<CProbeLine>({
        {"X-Anything: 1", true},
        {"no colon", false, 19, "Missing Field Data (no colon)"},
    });
}

TEST(SipLineBase, ParseLineTrimsAndCountsAsParsed) {
    CProbeLine line;
    EXPECT_TRUE(line.IsValid());
    EXPECT_FALSE(line.IsParsed());
    EXPECT_TRUE(line.ParseLine("   X-A: 1"));
    EXPECT_EQ(line.GetText(), "X-A: 1");
    EXPECT_EQ(line.GetName(), "X-A");
    // An empty text is not valid, and the last problems stay.
    EXPECT_FALSE(line.ParseLine("bad"));
    EXPECT_EQ(line.GetErrorCount(), 1u);
    EXPECT_FALSE(line.ParseLine(""));
    EXPECT_TRUE(line.IsParsed());
    EXPECT_EQ(line.GetErrorCount(), 1u);
}

TEST(SipLineBase, SplitSdpLine) {
    struct Case {
        const char* text;
        bool split;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"v=0", true, "v", "0"}, {"a=rtpmap:0 PCMU/8000", true, "a", "rtpmap:0 PCMU/8000"},
        {"v= 0", false, "", ""}, {"v=", false, "", ""},
        {"vv=0", false, "", ""}, {"=0", false, "", ""},
        {"==0", false, "", ""},  {"m==0", true, "m", "=0"},
    };
    for (const Case& c : cases) {
        std::string name;
        std::string_view value;
        EXPECT_EQ(CSipMessageLine::SplitSdpLine(c.text, name, value), c.split) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
        if (c.split) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(SipLineBase, NextToken) {
    struct Case {
        std::string rest;
        bool taken;
        const char* token;
        const char* left;
    };
    const Case cases[] = {
        {"<sip:a@b>;tag=1", true, "sip:a@b", ">;tag=1"},
        {"\"Bob Smith\" <sip:a@b>", true, "\"Bob Smith\"", " <sip:a@b>"},
        {"\"unclosed", true, "\"unclosed", ""},
        {", INVITE, ACK", true, "INVITE", ", ACK"},
        {"  word", true, "word", ""},
        {";", false, "", ""},
        {"", false, "", ""},
        {"host:5060;branch=1", true, "host:5060", ";branch=1"},
        {"\"" + std::string(1100, 'q') + "\"", false, "", nullptr},
        {"\"" + std::string(1021, 'q') + "\" x", true, nullptr, " x"},
        {std::string(4096, 't'), false, "", nullptr},
        {std::string(4095, 't'), true, nullptr, ""},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.rest;
        std::string token;
        EXPECT_EQ(CSipMessageLine::NextToken(rest, token), c.taken) << c.rest.substr(0, 40);
        if (c.token != nullptr) {
            EXPECT_EQ(token, c.token);
        }
        if (c.left != nullptr) {
            EXPECT_EQ(rest, c.left);
        }
    }
}

TEST(SipLineBase, NextParameter) {
    struct Case {
        const char* rest;
        const char* lead;
        bool read;
        const char* name;
        const char* value;
        const char* left;
    };
    const Case cases[] = {
        {";transport=udp SIP/2.0", ";", true, "transport", "udp", " SIP/2.0"},
        {";lr", ";", true, "lr", "lr", ""},
        {";lr=", ";", false, "lr", "", ""},
        {";=", ";", false, "", "", ""},
        {"realm=\"a b\", nonce=1", ";,", true, "realm", "\"a b\"", ", nonce=1"},
        {" ; q = 0.5", ";", true, "q", "0.5", ""},
        {"lr", ";", false, "", "", "lr"},
        {">;tag=1", ";", false, "", "", ">;tag=1"},
        // A parameter without a value before the next one keeps them apart.
        {";rport;branch=z9hG4bK1", ";", true, "rport", "rport", ";branch=z9hG4bK1"},
        {";lr, <sip:b>;x=1", ";", true, "lr", "lr", ", <sip:b>;x=1"},
        // Blanks do not end a name: a scheme word before a parameter joins its name.
        {", Basic realm=\"c\"", ";, ", true, "Basic realm", "\"c\"", ""},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.rest;
        std::string name, value;
        EXPECT_EQ(CSipMessageLine::NextParameter(rest, name, value, c.lead), c.read) << c.rest;
        EXPECT_EQ(name, c.name) << c.rest;
        EXPECT_EQ(value, c.value) << c.rest;
        EXPECT_EQ(rest, c.left) << c.rest;
    }
}

TEST(SipLineBase, NextCommentAndSentProtocol) {
    struct Case {
        const char* rest;
        bool comment; // NextComment, else NextSentProtocol
        bool read;
        const char* out;
        const char* left;
    };
    const Case cases[] = {
        {"(a (b) c) x", true, true, "(a (b) c)", " x"},
        {"  ()", true, true, "()", ""},
        {"(open", true, false, "", ""},
        {"x (a)", true, false, "", "x (a)"},
        {"SIP/2.0/UDP host", false, true, "SIP/2.0/UDP", " host"},
        {"SIP / 2.0 / UDP host", false, true, "SIP/2.0/UDP", " host"},
        {"SIP/2.0/TCP", false, true, "SIP/2.0/TCP", ""},
        {"SIP/2.0 UDP", false, false, "SIP/2.0UDP", ""},
        {"SIP/2.0/UDP/X host", false, false, "SIP/2.0/UDP/Xhost", ""},
        // White space after a slash is skipped; the first after the transport ends it.
        {"SIP/\t2.0/ UDP\thost", false, true, "SIP/2.0/UDP", "\thost"},
        {" SIP /2.0/UDP", false, true, "SIP/2.0/UDP", ""},
        {"SIP/2.0/", false, true, "SIP/2.0/", ""},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.rest;
        std::string out;
        const bool read = c.comment ? CSipMessageLine::NextComment(rest, out)
                                    : CSipMessageLine::NextSentProtocol(rest, out);
        EXPECT_EQ(read, c.read) << c.rest;
        if (c.out != nullptr) {
            EXPECT_EQ(out, c.out) << c.rest;
        }
        if (c.left != nullptr) {
            EXPECT_EQ(rest, c.left) << c.rest;
        }
    }
}

TEST(SipLineBase, ExtractUri) {
    struct Case {
        std::string text;
        const char* scheme;
        bool found;
        const char* uri;
        const char* left;
    };
    const Case cases[] = {
        {" sip:bob@host;transport=udp SIP/2.0", "sip", true, "bob@host", ";transport=udp SIP/2.0"},
        {" sips:bob@host SIP/2.0", "sips", true, "bob@host", " SIP/2.0"},
        {" tel:+123;x=sip SIP/2.0", "sip", false, "", nullptr},
        {" sip: SIP/2.0", "sip", true, "SIP/2.0", ""},
        {" sip:" + std::string(1024, 'u') + " SIP/2.0", "sip", false, "", nullptr},
        {" sip:" + std::string(1023, 'u') + " SIP/2.0", "sip", true, nullptr, " SIP/2.0"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string uri;
        EXPECT_EQ(CSipMessageLine::ExtractUri(text, c.scheme, uri), c.found)
            << c.text.substr(0, 40);
        if (c.uri != nullptr) {
            EXPECT_EQ(uri, c.uri);
        }
        if (c.left != nullptr) {
            EXPECT_EQ(text, c.left);
        }
    }
}

TEST(SipLineBase, SplitSipUrlAndPort) {
    struct Case {
        const char* url;
        bool split;
        const char* user;
        const char* host;
        const char* port;
        int portNumber;
    };
    const Case cases[] = {
        {"sip:alice@host:5070;transport=udp", true, "alice", "host", "5070", 5070},
        {"sips:host", true, "", "host", "", 5060},
        {"alice@host;lr", true, "alice", "host;lr", "", 5060},
        {"sip:bob@host", true, "bob", "host", "", 5060},
        {"sip:bob@host:abc", true, "bob", "host", "abc", 5060},
        {"sip:bob@host:", true, "bob", "host", "", 5060},
        {"sip:bob@host:99999999999", true, "bob", "host", "99999999999", 5060},
        {"sip:bob@host:70000", true, "bob", "host", "70000", 5060},
        {"sip:bob@[2001:db8::1]:5062", true, "bob", "[2001:db8::1]", "5062", 5062},
        {"sip:[2001:db8::1]", true, "", "[2001:db8::1]", "", 5060},
        {"192.0.2.4:5062", true, "", "192.0.2.4", "5062", 5062},
        {"  ", false, "", "", "", 5060},
        {"sip:@", false, "", "", "", 5060},
    };
    for (const Case& c : cases) {
        CSipMessageLine::UrlParts parts;
        EXPECT_EQ(CSipMessageLine::SplitSipUrl(c.url, parts), c.split) << c.url;
        EXPECT_EQ(parts.user, c.user) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        CProbeLine line;
        EXPECT_EQ(line.GetPort(std::string_view(c.url)), c.portNumber) << c.url;
    }
}

TEST(SipLineBase, HostAndUserOfTheLineUrl) {
    CProbeLine line;
    EXPECT_FALSE(line.GetHost().has_value()); // no URL, no argument: nothing
    EXPECT_EQ(line.GetHost(std::string_view("")), std::optional<std::string>(""));
    EXPECT_FALSE(line.GetUser().has_value());
    ASSERT_TRUE(line.ParseUrl("sip:carol@192.0.2.9:5070;transport=tcp"));
    EXPECT_EQ(line.GetUrl(), "sip:carol@192.0.2.9:5070");
    EXPECT_EQ(line.GetHost(), std::optional<std::string>("192.0.2.9"));
    EXPECT_EQ(line.GetUser(), std::optional<std::string>("carol"));
    EXPECT_EQ(line.GetPort(), 5070);
}

TEST(SipLineBase, ParseUrl) {
    struct Case {
        const char* url;
        bool parsed;
        const char* stored;
    };
    const Case cases[] = {
        {"sip:a@b;lr", true, "sip:a@b"},
        {"sip:a@b?subject=x", true, "sip:a@b"},
        {"sip:a@b", true, "sip:a@b"},
        {";lr", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        CProbeLine line;
        line.ParseLine("Route: x");
        EXPECT_EQ(line.ParseUrl(c.url), c.parsed) << c.url;
        EXPECT_EQ(line.GetUrl(), c.stored) << c.url;
        if (!c.parsed) {
            ASSERT_EQ(line.GetErrorCount(), 1u);
            EXPECT_EQ(line.GetError(0)->GetText(), "Invalid URL format () in Route field");
        }
    }
}

TEST(SipLineBase, IsQValue) {
    for (const char* good : {"0", "0.5", "1", "", "1.0", "0.999"})
        EXPECT_TRUE(CSipMessageLine::IsQValue(good)) << good;
    for (const char* bad : {"1.5", "0,5", "-0.1", "2", "a", "10"})
        EXPECT_FALSE(CSipMessageLine::IsQValue(bad)) << bad;
}

TEST(SipLineBase, FoldLine) {
    CProbeLine line;
    std::string text = std::string(50, 'a') + " " + std::string(49, 'b');
    line.SetText(text);
    line.FoldLine();
    EXPECT_EQ(line.GetText(), std::string(50, 'a') + "\r\n " + std::string(49, 'b') + "\r\n");

    // Short lines only get their line break, once.
    line.SetText("Short: x");
    line.FoldLine();
    line.FoldLine();
    EXPECT_EQ(line.GetText(), "Short: x\r\n");

    // No white space at all: the text is taken whole.
    line.SetText(std::string(200, 'z'));
    line.FoldLine();
    EXPECT_EQ(line.GetText(), std::string(200, 'z') + "\r\n");

    // Each piece is at most 80 characters when blanks allow it.
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "word" + std::to_string(i) + " ";
    line.SetText(words);
    line.FoldLine();
    std::string_view rest = line.GetText();
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        ASSERT_NE(end, std::string_view::npos);
        EXPECT_LE(end, 80u);
        rest.remove_prefix(end + 2);
    }
}

TEST(SipLineBase, AuthorizationLinesAreNotFolded) {
    auto line = std::make_unique<CSipMessageLine>(LINE_KIND_REQUEST, LINE_AUTHORIZATION);
    const std::string text =
        "Authorization: Digest " + std::string(40, 'a') + " " + std::string(60, 'b');
    line->SetText(text);
    line->FoldLine();
    EXPECT_EQ(line->GetText(), text + "\r\n");
}

TEST(SipErrorMessages, ListAndFormattedText) {
    CErrorMessages list;
    list.AddError(19, "Missing Field Data (%s)", "To");
    list.AddWarning(6, "Rule not found for '%s' field in '%s' method", "Event", "INVITE");
    list.AddInformation(2, "%s", "%s stays text");
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.CountBySeverity(SEVERITY_ERROR), 1u);
    EXPECT_EQ(list.CountBySeverity(SEVERITY_WARNING), 1u);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(0)->GetFormattedText(), "Error - 019: Missing Field Data (To)");
    EXPECT_EQ(list.GetAt(2)->GetFormattedText(), "Information - 002: %s stays text");
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(SipErrorMessages, SeverityNames) {
    const std::pair<int, const char*> names[] = {
        {0, "<Unknown>"},     {1, "Information"}, {2, "Warning"},   {3, "Error"},
        {999, "<Undefined>"}, {5, "<??????}"},    {-1, "<??????}"},
    };
    for (const auto& [severity, name] : names)
        EXPECT_STREQ(GetSeverityName(severity), name) << severity;
}

TEST(SipTypes, Names) {
    EXPECT_STREQ(GetLineTypeName(LINE_UNKNOWN), "Unknown");
    EXPECT_STREQ(GetLineTypeName(LINE_MIN_EXPIRES), "Min-Expires");
    EXPECT_STREQ(GetLineTypeName(LINE_WWW_AUTHENTICATE), "WWW-Authenticate");
    EXPECT_STREQ(GetLineTypeName(LINE_RESPONSE), "Response Header");
    EXPECT_STREQ(GetLineTypeName(LINE_SDP_UNDEFINED), "Undefined");
    EXPECT_STREQ(GetLineTypeName(LINE_DATA), "");
    EXPECT_STREQ(GetLineTypeName(LINE_SDP_MEDIA), "");
    EXPECT_STREQ(GetLineTypeName(LINE_END_OF_RULES), "");
    EXPECT_STREQ(GetLineTypeName(-3), "");
    EXPECT_STREQ(GetSipMethodName(METHOD_INVITE), "INVITE");
    EXPECT_STREQ(GetSipMethodName(METHOD_COMET), "COMET");
    EXPECT_STREQ(GetSipMethodName(99), "Undefined");
}

TEST(SipLineBase, InstancesAreCounted) {
    const uint64_t created = CSipMessageLine::GetInstancesCreated();
    const uint64_t destroyed = CSipMessageLine::GetInstancesDestroyed();
    { CProbeLine line; }
    EXPECT_EQ(CSipMessageLine::GetInstancesCreated(), created + 1);
    EXPECT_EQ(CSipMessageLine::GetInstancesDestroyed(), destroyed + 1);
}

} // namespace
