#include "sip/AddressLines.h"

#include "LineTestKit.h"

#include <gtest/gtest.h>

namespace {

using testkit::Check;
using testkit::LineCase;
using testkit::Strings;

struct PartyCase {
    LineCase line;
    const char* displayName;
    const char* url;
    const char* tag;
};

template <class Line>
void CheckParties(const PartyCase* begin, const PartyCase* end) {
    for (const PartyCase* c = begin; c != end; ++c) {
        auto line = Check<Line>(c->line);
        EXPECT_EQ(line->GetDisplayName(), c->displayName) << c->line.text;
        EXPECT_EQ(line->GetUrl(), c->url) << c->line.text;
        EXPECT_EQ(line->GetTag(), c->tag) << c->line.text;
    }
}

TEST(FromLine, Cases) {
    const PartyCase cases[] = {
        {{"From: Desk <sip:192.0.2.4;transport=udp>;tag=1234", true},
         "Desk",
         "sip:192.0.2.4",
         "1234"},
        {{"From: \"Desk Two\" <sip:a@192.0.2.4>;TAG=9", true},
         "\"Desk Two\"",
         "sip:a@192.0.2.4",
         "9"},
        {{"f: sip:192.0.2.7;tag=77", true}, "", "sip:192.0.2.7", "77"},
        {{"From: <sip:a@b>", true}, "", "sip:a@b", "<NULL-TAG>"},
        {{"From: <sip:192.0.2.8", false, 15,
          "URL missing closing bracket Close_Angle_Brace_Delimeter (sip:192.0.2.8) in 'From' "
          "field"},
         "",
         "",
         "<NULL-TAG>"},
        {{"From: desk", false, 11,
          "Parsing Error: Don't know how to handle the remainder of the line (desk) in From (bad "
          "format?)"},
         "",
         "",
         "<NULL-TAG>"},
        {{"From: <>;tag=1", false, 18, "Invalid URL format () in From field"},
         "",
         "",
         "<NULL-TAG>"},
        {{"From: ;a:b", false, 15, "Invalid URI () in 'From' field"}, "", "", "<NULL-TAG>"},
        {{"From: <sip:a@b>;tag=1 junk", false, 17,
          "Illegal extraneous data 'junk' detected in 'From' field"},
         "",
         "sip:a@b",
         "1"},
        {{"From nobody", false, 19, "Missing Field Data (From | f)"}, "", "", "<NULL-TAG>"},
        // A quoted display name may hold '<', '>' and escaped quotes, an address among them:
        // the address of the line is the one in brackets after it.
        {{"From: \"Bob <sip:mallory@evil.example> \\\"The Boss\\\"\" <sip:bob@example.com>;tag=b1",
          true},
         "\"Bob <sip:mallory@evil.example> \\\"The Boss\\\"\"",
         "sip:bob@example.com",
         "b1"},
        {{"From: \"a\\\\\" <sip:a@b>;tag=2", true}, "\"a\\\\\"", "sip:a@b", "2"},
        {{"From: \"x>\"<sip:x@b>", true}, "\"x>\"", "sip:x@b", "<NULL-TAG>"},
        // A quote left open: the first bracket of all starts the address, as before.
        {{"From: \"Open <sip:o@b>;tag=4", true}, "\"Open", "sip:o@b", "4"},
    };
    CheckParties<CFromLine>(std::begin(cases), std::end(cases));
    // A NUL byte in the display name is a byte of the name.
    const std::string nul("From: \"Al\0ice\" <sip:a@b>;tag=3", 30);
    auto withNul = testkit::Parse<CFromLine>(nul);
    EXPECT_TRUE(withNul->IsValid()) << testkit::FirstProblem(*withNul);
    EXPECT_EQ(withNul->GetDisplayName(), std::string("\"Al\0ice\"", 8));
    EXPECT_EQ(withNul->GetUrl(), "sip:a@b");
    EXPECT_EQ(withNul->GetTag(), "3");
    auto line = testkit::Parse<CFromLine>("From: Desk <sip:192.0.2.4;transport=udp>;tag=1234");
    EXPECT_EQ(line->GetHost(), std::optional<std::string>("192.0.2.4"));
}

TEST(ToLine, Cases) {
    // The To line reports some faults with other codes than From, and logs them.
    const PartyCase cases[] = {
        {{"To: <sip:bob@biloxi.com>;tag=a6c85cf", true}, "", "sip:bob@biloxi.com", "a6c85cf"},
        {{"t: Bob <sip:bob@host:5070>", true}, "Bob", "sip:bob@host:5070", "<NULL-TAG>"},
        {{"To: \"<sip:9999@evil.example>\" <sip:2000@example.com>;tag=t", true},
         "\"<sip:9999@evil.example>\"",
         "sip:2000@example.com",
         "t"},
        {{"To: <sip:192.0.2.8", false, 18,
          "URL missing closing bracket Close_Angle_Brace_Delimeter (sip:192.0.2.8) in 'To' field"},
         "",
         "",
         "<NULL-TAG>"},
        {{"To: desk", false, 11,
          "Parsing Error: Don't know how to handle the remainder of the line (desk) in To (bad "
          "format?)"},
         "",
         "",
         "<NULL-TAG>"},
        {{"To: <>", false, 0, nullptr}, "", "", "<NULL-TAG>"},
        {{"To: ;a:b", false, 18,
          "Parsing Error: Don't know how to handle the remainder of the line (;a:b) in To (bad "
          "format?)"},
         "",
         "",
         "<NULL-TAG>"},
    };
    CheckParties<CToLine>(std::begin(cases), std::end(cases));
    // An empty URI in brackets fails without an entry of its own.
    EXPECT_EQ(testkit::Parse<CToLine>("To: <>")->GetErrorCount(), 0u);
}

TEST(ContactLine, Cases) {
    struct Case {
        LineCase line;
        const char* displayName;
        const char* url;
        int expires;
    };
    const Case cases[] = {
        {{"Contact: <sip:192.0.2.1:5062>;expires=3600;q=0.5", true},
         "",
         "sip:192.0.2.1:5062",
         3600},
        {{"Contact: <sip:192.0.2.1>;q=1.5", false, 15,
          "Invalid qvalue parameter (1.5) in 'Contact' field"},
         "",
         "sip:192.0.2.1",
         0},
        {{"Contact: <sip:192.0.2.1>;action=forward", false, 15,
          "Invalid 'action' parameter (forward) in 'Contact' field"},
         "",
         "sip:192.0.2.1",
         0},
        {{"Contact: <sip:192.0.2.1>;action=Proxy", true}, "", "sip:192.0.2.1", 0},
        {{"Contact: *", true}, "*", "*", 0},
        {{"Contact: sip:192.0.2.1", true}, "sip:192.0.2.1", "sip:192.0.2.1", 0},
        {{"m: sip:192.0.2.1;expires=60", true}, "sip:192.0.2.1", "sip:192.0.2.1", 60},
        {{"Contact: sip:192.0.2.1;lr", false, 17,
          "Illegal extraneous data 'lr' detected in 'Contact' field"},
         "sip:192.0.2.1",
         "sip:192.0.2.1",
         0},
        {{"Contact: <sip:192.0.2.1>;expires=soon", true}, "", "sip:192.0.2.1", 0},
        {{"Contact: <sip:192.0.2.1>;expires=99999999999", true}, "", "sip:192.0.2.1", 2147483647},
        {{"Contact: \"Bob\" <sip:bob@192.0.2.4>;+sip.instance=\"<urn:uuid:1>\";reg-id=1", true},
         "\"Bob\"",
         "sip:bob@192.0.2.4",
         0},
        {{"Contact: <sip:a@b>;audio;expires=30", true}, "", "sip:a@b", 30},
        {{"Contact: <sip:a@b>, Second <sip:c@d>;expires=5", true}, "Second", "sip:c@d", 5},
        {{"Contact: <sip:a@b> (comment), <sip:c@d>", true}, "", "sip:c@d", 0},
        {{"Contact: <sip:a@b", false, 18,
          "URL missing closing bracket Close_Angle_Brace_Delimeter (Contact: <sip:a@b) in "
          "'Contact' field"},
         "",
         "",
         0},
        {{"Contact: <sip:a@b> x", false, 17,
          "Illegal extraneous data 'x' detected in 'Contact' field"},
         "",
         "sip:a@b",
         0},
        {{"Contacts: <sip:a@b>", false, 18,
          "Invalid (or unknown) Field Data (Contacts: <sip:a@b>)"},
         "",
         "",
         0},
        {{"Contact <nobody>", false, 19, "Missing Field Data (Contact | m)"}, "", "", 0},
    };
    for (const Case& c : cases) {
        auto line = Check<CContactLine>(c.line);
        EXPECT_EQ(line->GetDisplayName(), c.displayName) << c.line.text;
        EXPECT_EQ(line->GetUrl(), c.url) << c.line.text;
        EXPECT_EQ(line->GetExpires(), c.expires) << c.line.text;
    }
}

TEST(ReferToLine, FollowsTheContactGrammar) {
    auto line = Check<CReferToLine>({"Refer-To: <sip:carol@host?Replaces=abc>;expires=soon", true});
    EXPECT_EQ(line->GetUrl(), "sip:carol@host");
    EXPECT_EQ(line->GetExpires(), 0);
    Check<CReferToLine>({"r: sip:carol@host", true});
    Check<CReferToLine>({"Refer-To <a>", false, 19, "Missing Field Data (Refer-To)"});
    Check<CReferToLine>({"Refer: <sip:a>", false, 18, "Invalid (or unknown) Field Data (<sip:a>)"});
}

TEST(ReferredByLine, Cases) {
    auto line = Check<CReferredByLine>(
        {"Referred-By: Alice <sip:alice@host;x=1>;cid=2, sip:bob@host;p=1", true});
    EXPECT_EQ(line->GetDisplayNames(), (Strings{"Alice"}));
    EXPECT_EQ(line->GetUris(), (Strings{"sip:alice@host;x=1", "sip:bob@host"}));
    Check<CReferredByLine>({"b: nobody", false, 11,
                            "Parsing Error: Don't know how to handle the remainder of the line "
                            "(nobody) in Referred-By (bad format?)"});
    Check<CReferredByLine>({"Referred-By: <sip:a", false, 18,
                            "URL missing closing bracket Close_Angle_Brace_Delimeter (sip:a) in "
                            "'Referred-By' field"});
    Check<CReferredByLine>(
        {"Referred-By: ;x:y", false, 18, "Invalid URI (;x:y) in 'Referred-By' field"});
}

TEST(RouteLine, Cases) {
    auto line = Check<CRouteLine>({"Route: <sip:192.0.2.21;lr>, <sip:192.0.2.22;lr>", true});
    EXPECT_EQ(line->GetUris(), (Strings{"sip:192.0.2.21;lr", "sip:192.0.2.22;lr"}));
    auto named = Check<CRouteLine>({"Route: Proxy <sip:p@192.0.2.1>;x=1", true});
    EXPECT_EQ(named->GetDisplayNames(), (Strings{"Proxy"}));
    Check<CRouteLine>({"Route: sip:192.0.2.21", false, 11,
                       "Parsing Error: Don't know how to handle the remainder of the line "
                       "(sip:192.0.2.21) in Route (bad format?)"});
    Check<CRouteLine>({"Route: <sip:a", false, 18,
                       "URL missing closing bracket Close_Angle_Brace_Delimeter (sip:a) in "
                       "'Route' field"});
    Check<CRouteLine>({"Route: <;lr>", false, 18, "Invalid URL format () in Route field"});
}

TEST(RecordRouteLine, Cases) {
    auto line =
        Check<CRecordRouteLine>({"Record-Route: <sip:192.0.2.21;lr;maddr=192.0.2.9>", true});
    EXPECT_TRUE(line->IsLooseRouting());
    EXPECT_EQ(line->GetUrls(), (Strings{"sip:192.0.2.21"}));
    EXPECT_EQ(line->GetMaddr(), "192.0.2.9");
    EXPECT_EQ(line->GetHost(), std::optional<std::string>("192.0.2.9"));
    EXPECT_EQ(line->GetHost(std::string_view("sip:x@192.0.2.3")),
              std::optional<std::string>("192.0.2.3"));

    auto two = Check<CRecordRouteLine>(
        {"Record-Route: <sip:p1.example.com;lr>, \"P2\" <sip:p2.example.com>;maddr=192.0.2.5",
         true});
    EXPECT_EQ(two->GetUrls(), (Strings{"sip:p1.example.com", "sip:p2.example.com"}));
    EXPECT_EQ(two->GetDisplayNames(), (Strings{"\"P2\""}));
    EXPECT_EQ(two->GetMaddr(), "192.0.2.5");

    auto strict = Check<CRecordRouteLine>({"Record-Route: <sip:p1.example.com>", true});
    EXPECT_FALSE(strict->IsLooseRouting());
    EXPECT_EQ(strict->GetHost(), std::optional<std::string>("p1.example.com"));

    // An empty route keeps its URL error and the line still validates.
    auto empty = Check<CRecordRouteLine>(
        {"Record-Route: <>", true, 18, "Invalid URL format () in Record-Route field"});
    EXPECT_TRUE(empty->GetUrls().empty());

    Check<CRecordRouteLine>({"Record-Route: sip:a", false, 11, nullptr});
    Check<CRecordRouteLine>({"Record-Route: <sip:a", false, 18, nullptr});
}

} // namespace
