#include "sip/TextLines.h"

#include "LineTestKit.h"

#include <gtest/gtest.h>

namespace {

using testkit::Check;
using testkit::Strings;

TEST(TextLines, SubjectAndOrganization) {
    EXPECT_EQ(Check<CSubjectLine>({"s:", true})->GetSubject(), "");
    EXPECT_EQ(Check<CSubjectLine>({"Subject: Project X, phase 2", true})->GetSubject(),
              "Project X, phase 2");
    Check<CSubjectLine>({"Subject", false, 19, "Missing Field Data (Subject | s)"});

    EXPECT_EQ(
        Check<COrganizationLine>({"Organization: Boxes and Crates Ltd", true})->GetOrganization(),
        "Boxes");
    EXPECT_EQ(Check<COrganizationLine>({"Organization: \"Boxes and Crates\" Ltd", true})
                  ->GetOrganization(),
              "\"Boxes and Crates\"");
    Check<COrganizationLine>({"Organization:", false, 16, "No Organization Data"});
}

TEST(TextLines, ServerAndUserAgent) {
    auto server = Check<CServerLine>({"Server: Phone/2.1 (build 7) Extra/1", true});
    EXPECT_EQ(server->GetServer(), "Phone/2.1");
    EXPECT_EQ(server->GetValues(), (Strings{"build 7"}));
    auto nested = Check<CServerLine>({"Server: kamailio (5.2.1 (x86_64/linux))", true});
    EXPECT_EQ(nested->GetServer(), "kamailio");
    Check<CServerLine>({"Server:", false, 16, "No Server Data"});
    Check<CServerLine>({"Server: ;", false, 18, "Invalid (or unknown) Field Data ()"});

    auto agent = Check<CUserAgentLine>({"User-Agent: Phone/2.1 (build 7) Codec/3", true});
    EXPECT_EQ(agent->GetUserAgent(), "Phone/2.1 Codec/3");
    EXPECT_EQ(agent->GetValues(), (Strings{"build 7"}));
    EXPECT_EQ(Check<CUserAgentLine>({"User-Agent: X-Lite release 1104o stamp 56125", true})
                  ->GetUserAgent(),
              "X-Lite release 1104o stamp 56125");
    EXPECT_EQ(Check<CUserAgentLine>({"User-Agent: a;b=c, d", true})->GetUserAgent(), "a b c d");
    Check<CUserAgentLine>({"User-Agent:", false, 16, "No User-Agent Data"});
    auto quoted = testkit::Parse<CUserAgentLine>("User-Agent: x \"" + std::string(1100, 'q'));
    EXPECT_FALSE(quoted->IsValid());
    EXPECT_EQ(testkit::FirstCode(*quoted), 17);
    EXPECT_EQ(quoted->GetUserAgent(), "x");
}

TEST(TextLines, Warning) {
    auto line = Check<CWarningLine>({"Warning: 307 192.0.2.4 \"Session parameter 'foo' not "
                                     "understood\"",
                                     true});
    EXPECT_EQ(line->GetCodes(), (Strings{"307"}));
    EXPECT_EQ(line->GetAgents(), (Strings{"192.0.2.4"}));
    EXPECT_EQ(line->GetTexts(), (Strings{"\"Session parameter 'foo' not understood\""}));
    auto two = Check<CWarningLine>(
        {"Warning: 301 isi.edu \"Incompatible network address type 'E.164'\", 399 host:5060 "
         "\"other\"",
         true});
    EXPECT_EQ(two->GetCodes(), (Strings{"301", "399"}));
    EXPECT_EQ(two->GetAgents(), (Strings{"isi.edu", "host:5060"}));
    testkit::CheckAll<CWarningLine>({
        {"Warning: 299 host \"x\"", false, 15, "Invalid Data in Warning Code (299)"},
        {"Warning: 400 host \"x\"", false, 15, "Invalid Data in Warning Code (400)"},
        {"Warning: 99999999999 host \"x\"", false, 15, nullptr},
        {"Warning: 307 192.0.2.4", false, 16, "Missing Data (Warning Text)"},
        {"Warning: 307", false, 16, "Missing Data (Warning Agent)"},
        {"Warning:", false, 16, "Missing warning data in 'Warning' field"},
        {"Warning: 307 h \"x\" y", false, 17,
         "Illegal extraneous data 'y' detected in 'Warning' field"},
    });
}

TEST(TextLines, DataLineKeepsTheWholeText) {
    CDataLine line;
    EXPECT_TRUE(line.ParseLine("Hello: there\r\nsecond line\r\n"));
    EXPECT_EQ(line.GetBody(), "Hello: there\r\nsecond line\r\n");
    EXPECT_EQ(line.GetType(), LINE_DATA);
}

} // namespace

namespace {

// Continuation lines reach the line classes joined with their leading white space.
TEST(TextLines, JoinedContinuationLines) {
    EXPECT_EQ(testkit::Check<CSubjectLine>({"Subject: a  b", true})->GetSubject(), "a  b");
    EXPECT_EQ(testkit::Check<CWarningLine>({"Warning: 307 h \"x\",   399 g \"y\"", true})
                  ->GetCodes()
                  .size(),
              2u);
}

} // namespace
