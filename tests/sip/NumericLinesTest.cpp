#include "sip/NumericLines.h"

#include "LineTestKit.h"

#include <gtest/gtest.h>

namespace {

using testkit::Check;
using testkit::CheckAll;
using testkit::Parse;

TEST(NumericLines, ContentLength) {
    struct Case {
        testkit::LineCase line;
        int length;
    };
    const Case cases[] = {
        {{"Content-Length: 0", true}, 0},
        {{"l: 349", true}, 349},
        {{"Content-Length: 2147483647", true}, 2147483647},
        {{"Content-Length: 2147483648", false, 15, "Invalid Data in Content Length (2147483648)"},
         0},
        {{"Content-Length: 12a", false, 15, "Invalid Data in Content Length (12a)"}, 0},
        {{"Content-Length: -1", false, 15, "Invalid Data in Content Length (-1)"}, 0},
        {{"Content-Length: 12 34", false, 17,
          "Illegal extraneous data '34' detected in 'Content-Length' field"},
         12},
        {{"Content-Length:", false, 16, "Missing Data (Content Length)"}, 0},
        {{"Content-Length 5", false, 19, "Missing Field Data (Content-Length | l)"}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check<CContentLengthLine>(c.line)->GetContentLength(), c.length) << c.line.text;
}

TEST(NumericLines, CSeqRAckRSeq) {
    auto cseq = Check<CCSeqLine>({"CSeq: 101 INVITE", true});
    EXPECT_EQ(cseq->GetNumber(), 101);
    EXPECT_EQ(cseq->GetMethod(), "INVITE");
    CheckAll<CCSeqLine>({
        {"CSeq: 101", false, 16, "Missing Data (Message Type)"},
        {"CSeq: x1 INVITE", false, 15, "Invalid Data in Sequence Number (x1)"},
        {"CSeq: 4294967296 INVITE", false, 15, "Invalid Data in Sequence Number (4294967296)"},
        {"CSeq:", false, 16, "Missing Data (Sequence Number)"},
        {"CSeq: 1 INVITE x", false, 17, "Illegal extraneous data 'x' detected in 'CSeq' field"},
    });
    auto rack = Check<CRAckLine>({"RAck: 776 1 INVITE", true});
    EXPECT_EQ(rack->GetResponseNumber(), 776);
    EXPECT_EQ(rack->GetCSeqNumber(), 1);
    EXPECT_EQ(rack->GetMethod(), "INVITE");
    CheckAll<CRAckLine>({
        {"RAck: x 1 INVITE", false, 15, "Invalid Data in RSeq Number (x)"},
        {"RAck: 776 y INVITE", false, 15, "Invalid Data in CSeq Number (y)"},
        {"RAck: 776 1", false, 16, "Missing Data (Method)"},
        {"RAck:", false, 16, "Missing Data (RSeq Number)"},
    });
    auto rseq = Check<CRSeqLine>({"RSeq: 988 extra", true});
    EXPECT_EQ(rseq->GetResponseNumber(), 988);
    Check<CRSeqLine>({"RSeq: x", false, 15, "Invalid Data in RSeq Number (x)"});
}

TEST(NumericLines, ExpiresAndMaxForwards) {
    EXPECT_EQ(Check<CExpiresLine>({"Expires: 3600", true})->GetExpires(), 3600);
    EXPECT_EQ(Check<CExpiresLine>({"Expires: 99999999999", true})->GetExpires(), 2147483647);
    auto date = Check<CExpiresLine>({"Expires: Thu, 01 Dec 1994 16:00:00 GMT", false, 17,
                                     "Illegal extraneous data ', 01 Dec 1994 16:00:00 GMT' "
                                     "detected in 'Expires' field"});
    EXPECT_EQ(date->GetExpires(), 0);
    Check<CExpiresLine>({"Expires:", false, 16, "No Expiration Period Data"});

    EXPECT_EQ(Check<CMaxForwardsLine>({"Max-Forwards: 70", true})->GetHops(), 70);
    // A bad count is recorded without failing the line.
    auto words = Check<CMaxForwardsLine>(
        {"Max-Forwards: seventy", true, 15, "Invalid Data (seventy) in 'Max-Forwards' field"});
    EXPECT_EQ(words->GetHops(), 0);
    auto huge = Check<CMaxForwardsLine>({"max-forwards: 99999999999", true, 15, nullptr});
    EXPECT_EQ(huge->GetHops(), 0);
    Check<CMaxForwardsLine>({"Max-Forwards:", false, 16, "No Max-Forwards Data"});
    Check<CMaxForwardsLine>({"Max-Forwards: 70 1", false, 17, nullptr});
}

TEST(NumericLines, SessionTimers) {
    auto minSE = Check<CMinSELine>({"Min-SE: 90;lr=", true, 23,
                                    "Bad parameter format, missing value (lr=) in request header"});
    EXPECT_EQ(minSE->GetSeconds(), 90);
    CheckAll<CMinSELine>({
        {"Min-SE: 90", true},
        {"Min-SE: ninety", false, 15, "Invalid (non-numeric) data (ninety) in 'Min-SE' field"},
        {"Min-SE:", false, 16, "No Minimum Session Expires Duration Data"},
    });
    CheckAll<CMinExpiresLine>({
        {"Min-Expires: 60", true},
        {"Min-Expires:", false, 16, "No Minimum Session Expires Duration Data"},
    });
    EXPECT_EQ(Parse<CMinExpiresLine>("Min-Expires: 99999999999")->GetSeconds(), 2147483647);

    auto session = Check<CSessionExpiresLine>({"Session-Expires: 1800;refresher=uac", true});
    EXPECT_EQ(session->GetSeconds(), 1800);
    EXPECT_EQ(session->GetRefresher(), "uac");
    EXPECT_EQ(Check<CSessionExpiresLine>({"x: 90.5", true})->GetSeconds(), 90);
    EXPECT_EQ(
        Check<CSessionExpiresLine>({"Session-Expires: 1800;Refresher=uas", true})->GetRefresher(),
        "");
    CheckAll<CSessionExpiresLine>({
        {"Session-Expires: soon", false, 15,
         "Invalid (non-numeric) data (soon) in 'Session-Expires' field"},
        {"Session-Expires:", false, 16, "No Session Expires Duration Data"},
        {"Session-Expires 1", false, 19, "Missing Field Data (Session-Expires)"},
    });
}

TEST(NumericLines, TimestampRetryAfterMimeDate) {
    auto stamp = Check<CTimestampLine>({"Timestamp: 54.1 0.5", true});
    EXPECT_EQ(stamp->GetTimestamp(), "54.1");
    EXPECT_EQ(stamp->GetDelay(), "0.5");
    CheckAll<CTimestampLine>({
        {"Timestamp: now", false, 15, "Invalid timestamp (now) in 'Timestamp' field"},
        {"Timestamp: 1 later", false, 15, "Invalid delay (later) in 'Timestamp' field"},
        {"Timestamp:", false, 16, "No Timestamp Data"},
    });

    auto retry = Check<CRetryAfterLine>({"Retry-After: 18000 (in a meeting);duration=3600", true});
    EXPECT_EQ(retry->GetDelay(), "18000");
    EXPECT_EQ(retry->GetValues(), (testkit::Strings{"in a meeting"}));
    CheckAll<CRetryAfterLine>({
        {"Retry-After: 18000 (in a meeting);foo=1", false, 25,
         "Illegal parameter (foo=1) in 'Retry-After' field"},
        {"Retry-After: 120;duration=x", false, 26,
         "Invalid duration parameter value (x) in 'Retry-After' field"},
        {"Retry-After:", false, 16, "No Retry-After Data"},
        {"Retry-After: 5 (unclosed", true},
    });

    EXPECT_EQ(Check<CMIMEVersionLine>({"MIME-Version: 1.0", true})->GetVersion(), "1.0");
    Check<CMIMEVersionLine>(
        {"MIME-Version: one", false, 15, "Invalid data (one) in 'MIME-Version' field"});
    Check<CMIMEVersionLine>({"MIME-Version:", false, 16, "No MIME Version"});

    auto date = Check<CDateLine>({"Date: Sat, 13 Nov 2010 23:29:00 GMT", true});
    EXPECT_EQ(date->GetDate(), "Sat, 13 Nov 2010 23:29:00 GMT");
    Check<CDateLine>({"Date:", false, 16, "No Date Data"});
}

} // namespace
