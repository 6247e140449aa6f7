#include "sip/StartLines.h"

#include "LineTestKit.h"
#include "sip/AcceptLines.h"
#include "sip/TextLines.h"
#include "sip/TokenLines.h"

#include <gtest/gtest.h>

namespace {

using testkit::Check;
using testkit::CheckAll;
using testkit::Parse;
using testkit::Strings;

TEST(RequestLine, Cases) {
    struct Case {
        testkit::LineCase line;
        const char* method;
        const char* uri;
    };
    const Case cases[] = {
        {{"INVITE sip:bob@host;transport=udp SIP/2.0", true}, "INVITE", "bob@host"},
        {{"REGISTER sips:registrar.example.com SIP/2.0", true},
         "REGISTER",
         "registrar.example.com"},
        {{"OPTIONS sip:192.0.2.1:5070 SIP/2.0", true}, "OPTIONS", "192.0.2.1:5070"},
        {{"OPTIONS sip:192.0.2.1 SIP / 2.0", false, 10, nullptr}, "OPTIONS", "192.0.2.1"},
        {{"INVITE sip:bob@host SIP/2.0 extra", false, 17,
          "Illegal extraneous data 'INVITE sip:bob@host SIP/2.0 extra' detected in request "
          "header"},
         "INVITE",
         "bob@host"},
        {{"INVITE sip:bob@host SIP/3.0", false, 10, nullptr}, "INVITE", "bob@host"},
        // Telephone number URIs are requests too, whatever their parameters say.
        {{"OPTIONS tel:+123;x=sip SIP/2.0", true}, "OPTIONS", "+123"},
        {{"INVITE mailto:bob@host SIP/2.0", false, 9,
          "'INVITE mailto:bob@host SIP/2.0' - Missing Data (Source URI)"},
         "INVITE",
         ""},
        {{"INVITE sip:bob@host", false, 9,
          "Invalid SIP request header line 'INVITE sip:bob@host' (Missing SIP Version)"},
         "INVITE",
         "bob@host"},
        {{";;;", false, 9, "';;' - Missing SIP Message Type Data"}, "", ""},
        // A parameter without its value is recorded, and reading goes on to the version.
        {{"INVITE sip:bob@host;transport=", false, 23,
          "Bad parameter format, missing value (transport=) in request header"},
         "INVITE",
         "bob@host"},
    };
    for (const Case& c : cases) {
        auto line = Check<CRequestHeaderLine>(c.line);
        EXPECT_EQ(line->GetMethod(), c.method) << c.line.text;
        EXPECT_EQ(line->GetRequestUri(), c.uri) << c.line.text;
        if (c.line.valid) {
            EXPECT_EQ(line->GetVersion(), "2.0") << c.line.text;
        }
        EXPECT_EQ(line->GetType(), LINE_REQUEST);
        EXPECT_EQ(line->GetKind(), LINE_KIND_REQUEST);
    }
}

TEST(RequestLine, OverlongUriIsRefused) {
    const std::string text = "INVITE sip:" + std::string(2000, 'u') + " SIP/2.0";
    auto line = Parse<CRequestHeaderLine>(text);
    EXPECT_FALSE(line->IsValid());
    EXPECT_EQ(testkit::FirstCode(*line), 9);
    // A request line is not held to the header limit: a long URI within bounds is read.
    auto longOk = Parse<CRequestHeaderLine>("INVITE sip:" + std::string(1000, 'u') + " SIP/2.0");
    EXPECT_TRUE(longOk->IsValid());
    EXPECT_EQ(longOk->GetRequestUri().size(), 1000u);
}

TEST(StatusLine, Cases) {
    struct Case {
        testkit::LineCase line;
        int code;
        const char* reason;
    };
    const Case cases[] = {
        {{"SIP/2.0 200 OK", true}, 200, "OK"},
        {{"SIP/2.0 183 Session Progress", true}, 183, "Session Progress"},
        {{"SIP/2.0 200", false, 10, "'SIP/2.0 200' - Missing Sip Code Text"}, 200, ""},
        {{"SIP/2.0 abc OK", false, 10, "'abc' - Illegal Sip Code"}, 0, ""},
        {{"SIP/2.0 0 Zero", false, 10, "'0' - Illegal Sip Code"}, 0, ""},
        {{"SIP/2.0 -5 Minus", false, 10, "'-5' - Illegal Sip Code"}, 0, ""},
        {{"SIP/2.0 99999999999 Big", false, 10, "'99999999999' - Illegal Sip Code"}, 0, ""},
        {{"SIP/2.0", false, 10, "'SIP/2.0' - Missing Sip Code"}, 0, ""},
        {{"SIP/1.0 200 OK", false, 10, "Invalid SIP version in response header"}, 0, ""},
        {{"   ", false, 0, nullptr}, 0, ""},
    };
    for (const Case& c : cases) {
        auto line = Check<CResponseHeaderLine>(c.line);
        EXPECT_EQ(line->GetCode(), c.code) << c.line.text;
        EXPECT_EQ(line->GetReasonText(), c.reason) << c.line.text;
    }
}

TEST(AcceptLines, Cases) {
    struct Case {
        testkit::LineCase line;
        Strings items;
    };
    const Case accept[] = {
        {{"Accept: application/sdp", true}, {"application/sdp"}},
        {{"Accept: application/sdp, text/plain;level=1", true}, {"application/sdp", "text/plain"}},
        {{"Accept:", true}, {}},
        {{"Accept: text/plain;q=2", false, 15, "Invalid qvalue parameter (2) in 'Accept' field"},
         {"text/plain"}},
        // A valid q ends the parameters of its range; what follows reads as more ranges.
        {{"Accept: text/plain;q=0.5;level=1", true}, {"text/plain", "level", "1"}},
        {{"Accept-X: a", false, 18, "Invalid (or unknown) Field Data (Accept-X: a)"}, {}},
        {{"Accept application/sdp", false, 19, "Missing Field Data (Accept)"}, {}},
    };
    for (const Case& c : accept) {
        auto line = Check<CAcceptLine>(c.line);
        EXPECT_EQ(line->GetMediaRanges(), c.items) << c.line.text;
    }
    // A quoted string too long to read leaves the rest unread.
    auto tooLong = Parse<CAcceptLine>("Accept: \"" + std::string(1100, 'q') + "\"");
    EXPECT_FALSE(tooLong->IsValid());
    EXPECT_EQ(testkit::FirstCode(*tooLong), 11);
    const Case encoding[] = {
        {{"Accept-Encoding: gzip;q=0.5", true}, {"gzip"}},
        {{"Accept-Encoding: gzip, identity", true}, {"gzip", "identity"}},
        {{"Accept-Encoding: gzip;level=1", false, 25,
          "Illegal parameter (level=1) in 'Accept-Encoding' field"},
         {"gzip"}},
        {{"Accept-Encoding: gzip;q=", true, 23,
          "Bad parameter format, missing value (q=) in 'Accept-Encoding' field"},
         {"gzip"}},
    };
    for (const Case& c : encoding) {
        auto line = Check<CAcceptEncodingLine>(c.line);
        EXPECT_EQ(line->GetCodings(), c.items) << c.line.text;
    }
    const Case language[] = {
        {{"Accept-Language: en;q=0.8, fr", true}, {"en", "fr"}},
        {{"Accept-Language: en;q=2", false, 15,
          "Invalid qvalue parameter (2) in 'Accept-Language' field"},
         {"en"}},
    };
    for (const Case& c : language) {
        auto line = Check<CAcceptLanguageLine>(c.line);
        EXPECT_EQ(line->GetLanguageRanges(), c.items) << c.line.text;
    }
}

TEST(AllowLines, Cases) {
    auto allow = Check<CAllowLine>({"Allow: INVITE, ACK, BYE", true});
    EXPECT_EQ(allow->GetMethods(), (Strings{"INVITE", "ACK", "BYE"}));
    Check<CAllowLine>({"Allow:", false, 16, "Allow field missing method data"});
    auto tooLong = Parse<CAllowLine>("allow: INVITE,\"" + std::string(1100, 'x'));
    EXPECT_EQ(testkit::FirstCode(*tooLong), 17);
    auto events = Check<CAllowEventsLine>({"Allow-Events: presence, kpml, talk", true});
    EXPECT_EQ(events->GetEventPackages(), (Strings{"presence", "kpml", "talk"}));
    Check<CAllowEventsLine>({"Allow-Events:", false, 16, "Allow-Events field missing method data"});
    EXPECT_EQ(events->GetKind(), LINE_KIND_GENERAL);
    EXPECT_EQ(allow->GetKind(), LINE_KIND_ENTITY);
}

TEST(CallIdLines, Cases) {
    struct Case {
        testkit::LineCase line;
        const char* callId;
    };
    const Case cases[] = {
        {{"Call-ID: abc@host", true}, "abc@host"},
        {{"i: abc@host", true}, "abc@host"},
        {{"I: 8OmtYUU8EdlafUh4g4jiAw..", true}, "8OmtYUU8EdlafUh4g4jiAw.."},
        {{"Call-ID: abc def", false, 17,
          "Illegal extraneous data 'def' detected in 'Call-ID' field"},
         "abc"},
        {{"Call-ID:", false, 16, "Missing Data (Call ID)"}, ""},
        {{"Call-ID abc", false, 19, "Missing Field Data (Call-ID | i)"}, ""},
        {{"Call-IDs: abc", false, 18, "Invalid (or unknown) Field Data (Call-IDs: abc)"}, ""},
    };
    for (const Case& c : cases) {
        auto line = Check<CCallIDLine>(c.line);
        EXPECT_EQ(line->GetCallID(), c.callId) << c.line.text;
        EXPECT_EQ(line->GetType(), LINE_CALL_ID);
    }
    auto acme = Check<CAcmeCallIDLine>({"Acme-Call-ID: x", true});
    EXPECT_EQ(acme->GetCallID(), "x");
    EXPECT_EQ(acme->GetType(), LINE_ACME_CALL_ID);
    Check<CAcmeCallIDLine>({"Acme-Call-ID:", false, 16, "Missing Data (Acme Packet Call ID)"});
    Check<CAcmeCallIDLine>({"Acme-Call-ID x", false, 19, "Missing Field Data (Acme-Call-ID)"});
    Check<CAcmeCallIDLine>({"i: x", false, 18, "Invalid (or unknown) Field Data (i: x)"});
}

TEST(NameValueLines, ValidWhenTheySplit) {
    CheckAll<CAlertInfoLine>({
        {"Alert-Info: <http://www.example.com/sounds/moo.wav>", true},
        {"Alert-Info <x>", false, 19, "Missing Field Data (Alert-Info <x>)"},
    });
    // A given text is parsed at once.
    CCallInfoLine info("Call-Info: <http://x/y.jpg>;purpose=icon");
    EXPECT_TRUE(info.IsParsed());
    EXPECT_TRUE(info.IsValid());
    EXPECT_EQ(info.GetName(), "Call-Info");
    CReplyToLine reply;
    EXPECT_FALSE(reply.IsParsed());
    EXPECT_EQ(CErrorInfoLine("Error-Info: <sip:x>").GetType(), LINE_ERROR_INFO);
    EXPECT_EQ(CContentLanguageLine("Content-Language: fr").GetType(), LINE_CONTENT_LANGUAGE);
    EXPECT_EQ(CAuthenticationInfoLine("Authentication-Info: nextnonce=\"a\"").GetType(),
              LINE_AUTHENTICATION_INFO);
}

} // namespace
