#include "sip/TokenLines.h"

#include "LineTestKit.h"

#include <gtest/gtest.h>

namespace {

using testkit::Check;
using testkit::CheckAll;
using testkit::Strings;

TEST(TokenLines, ContentType) {
    auto sdp = Check<CContentTypeLine>({"Content-Type: application/sdp", true});
    EXPECT_EQ(sdp->GetContentType(), "application/sdp");
    auto plain = Check<CContentTypeLine>({"c: text/plain;charset=UTF-8", true});
    EXPECT_EQ(plain->GetContentType(), "text/plain");
    CheckAll<CContentTypeLine>({
        {"Content-Type: multipart/mixed; boundary=\"a;b\"", true},
        {"Content-Type:", false, 16, "Missing Data (Content Type)"},
        {"Content-Type application/sdp", false, 19, "Missing Field Data (Content-Type | c)"},
        {"Content-Type: text/plain x", false, 17,
         "Illegal extraneous data 'x' detected in 'Content-Type' field"},
    });
}

TEST(TokenLines, DispositionEncodingFunction) {
    auto disposition =
        Check<CContentDispositionLine>({"Content-Disposition: render;handling=optional", true});
    EXPECT_EQ(disposition->GetDispositionType(), "render");
    Check<CContentDispositionLine>({"Content-Disposition:", false, 16, "No Disposition Type Data"});

    auto encoding = Check<CContentEncodingLine>({"Content-Encoding: gzip, deflate", true});
    EXPECT_EQ(encoding->GetCodings(), (Strings{"gzip", "deflate"}));
    auto compact = Check<CContentEncodingLine>({"e: gzip", true});
    EXPECT_EQ(compact->GetCodings(), (Strings{"gzip"}));
    Check<CContentEncodingLine>({"Content-Encoding:", false, 16, "No Encoding Type Data"});
    Check<CContentEncodingLine>({"e gzip", false, 19, "Missing Field Data (Content-Encoding)"});

    CheckAll<CContentFunctionLine>({
        {"Content-Function: a", true},
        {"Content-Function: a b", false, 17,
         "Illegal extraneous data 'b' detected in 'Content-Function' field"},
        {"Content-Function:", false, 16, "No Function Type Data"},
    });
}

TEST(TokenLines, HideAndPriority) {
    CheckAll<CHideLine>({
        {"Hide: route", true},
        {"Hide: HOP", true},
        {"Hide: all", false, 25, "Illegal field value (all) in 'Hide' field"},
        {"Hide:", false, 16, "No Hide Type"},
    });
    EXPECT_EQ(testkit::Parse<CHideLine>("Hide: HOP")->GetHideValue(), "HOP");
    CheckAll<CPriorityLine>({
        {"Priority: Urgent", true},
        {"Priority: non-urgent", true},
        {"Priority: high", false, 17, "Illegal value (high) in 'Priority' field"},
        {"Priority:", false, 16, "No Priority Data"},
    });
    EXPECT_EQ(testkit::Parse<CPriorityLine>("Priority: Urgent")->GetPriority(), "Urgent");
}

TEST(TokenLines, OptionTags) {
    auto require = Check<CRequireLine>({"Require: 100rel, timer", true});
    EXPECT_EQ(require->GetOptionTags(), (Strings{"100rel", "timer"}));
    ASSERT_NE(require->GetOptionTag(1), nullptr);
    EXPECT_EQ(*require->GetOptionTag(1), "timer");
    EXPECT_EQ(require->GetOptionTag(2), nullptr);
    CheckAll<CRequireLine>({
        {"Require:", false, 16, "No Require Data"},
        {"Require: ;", false, 15, "Invalid data (;) in 'Require' field"},
    });
    CheckAll<CProxyRequireLine>({
        {"Proxy-Require: foo", true},
        {"Proxy-Require:", false, 16, "No Proxy-Require Data"},
    });
    auto supported = Check<CSupportedLine>({"k: 100rel", true});
    ASSERT_NE(supported->GetOptionTag(0), nullptr);
    EXPECT_EQ(*supported->GetOptionTag(0), "100rel");
    auto empty = Check<CSupportedLine>({"Supported:", true});
    EXPECT_TRUE(empty->GetOptionTags().empty());
    EXPECT_EQ(empty->GetOptionTag(0), nullptr);
    Check<CSupportedLine>({"Supported replaces", false, 19, "Missing Field Data (Supported | k)"});
    CheckAll<CUnsupportedLine>({
        {"Unsupported: foo, bar", true},
        {"Unsupported:", false, 16, "No Unsupported Data"},
    });
}

TEST(TokenLines, EventAndEncryption) {
    CheckAll<CEventLine>({
        {"Event: presence;id=1", true},
        {"Event: dialog;call-id=a@b, x=1", true},
        {"Event: presence;=", false, 23, "Bad parameter format in 'Event' field"},
        {"Event:", false, 16, "No Event Type"},
        {"Event", false, 19, "Missing Field Data (Event)"},
        {"Eventx: dialog", false, 18, "Invalid (or unknown) Field Data (dialog)"},
    });
    EXPECT_EQ(testkit::Parse<CEventLine>("Event: presence;id=1")->GetEventType(), "presence");
    CheckAll<CEncryptionLine>({
        {"Encryption: PGP version=2.6.2,encoding=ascii", true},
        {"Encryption:", false, 16, "No Encryption Type"},
    });
}

TEST(TokenLines, InReplyToAndResponseKey) {
    auto reply =
        Check<CInReplyToLine>({"In-Reply-To: 70710@saturn.bell-tel.com, 17320@host", true});
    EXPECT_EQ(reply->GetCallIds(), (Strings{"70710@saturn.bell-tel.com", "17320@host"}));
    auto empty = Check<CInReplyToLine>({"In-Reply-To:", true});
    EXPECT_TRUE(empty->GetCallIds().empty());
    auto key = Check<CResponseKeyLine>({"Response-Key: PGP;version=5", true});
    EXPECT_EQ(key->GetKeyScheme(), "PGP");
    Check<CResponseKeyLine>({"Response-Key:", false, 16, "No Response-Key Data"});
}

// A Call-ID is a word or two joined by '@', and a word may hold '<', '>', '(', ')', '"' and '\'':
// the whole of it is the Call-ID, so that two that differ after such a character stay two.
TEST(TokenLines, CallIdKeepsEveryWordCharacter) {
    struct Case {
        testkit::LineCase line;
        const char* callId;
    };
    const Case cases[] = {
        {{"Call-ID: a84b4c76e66710@pc33.atlanta.example.com", true},
         "a84b4c76e66710@pc33.atlanta.example.com"},
        {{"i: f81d4fae-7dec-11d0-a765-00a0c91e6bf6@foo.bar.com ", true},
         "f81d4fae-7dec-11d0-a765-00a0c91e6bf6@foo.bar.com"},
        {{"Call-ID: w(1)<a>\"q\"'x'@10.7.0.12", true}, "w(1)<a>\"q\"'x'@10.7.0.12"},
        {{"Call-ID: <abc>", true}, "<abc>"},
        {{"Call-ID: (x)", true}, "(x)"},
        {{"Call-ID: \"quoted\"", true}, "\"quoted\""},
        {{"Call-ID: a:b/c[d]{e}?f!g%h*i_j+k`l~m\\n", true}, "a:b/c[d]{e}?f!g%h*i_j+k`l~m\\n"},
        {{"Call-ID: two words", false, 17,
          "Illegal extraneous data 'words' detected in 'Call-ID' field"},
         "two"},
        {{"Call-ID: id;x=1", false, 17,
          "Illegal extraneous data ';x=1' detected in 'Call-ID' field"},
         "id"},
        {{"Call-ID:", false, 16, "Missing Data (Call ID)"}, ""},
    };
    for (const Case& c : cases) {
        auto line = Check<CCallIDLine>(c.line);
        EXPECT_EQ(line->GetCallID(), c.callId) << c.line.text;
    }
    auto acme = Check<CAcmeCallIDLine>({"Acme-Call-ID: x(1)<2>@h", true});
    EXPECT_EQ(acme->GetCallID(), "x(1)<2>@h");
}

TEST(TokenLines, FieldsAreResetByEachValidation) {
    CRequireLine line;
    line.ParseLine("Require: a, b");
    line.ParseLine("Require:");
    EXPECT_TRUE(line.GetOptionTags().empty());
    EXPECT_EQ(line.GetErrorCount(), 1u);
}

} // namespace
