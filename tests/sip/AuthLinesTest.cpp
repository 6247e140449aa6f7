#include "sip/AuthLines.h"

#include "LineTestKit.h"

#include <gtest/gtest.h>

namespace {

using testkit::Check;

TEST(AuthLines, Authorization) {
    auto line =
        Check<CAuthorizationLine>({"Authorization: Digest username=\"a\", realm=\"b\"", true});
    EXPECT_EQ(line->GetScheme(), "Digest");
    Check<CAuthorizationLine>(
        {"Authorization: Digest username=\"bob\",realm=\"x\",nonce=\"n\",uri=\"sip:a@b\","
         "response=\"0123\",algorithm=MD5,cnonce=\"c\",qop=auth,nc=00000001",
         true});
    Check<CAuthorizationLine>({"Authorization:", false, 16, "Missing Data (Authorization Type)"});
    Check<CAuthorizationLine>(
        {"Authorization Digest a=b", false, 19, "Missing Field Data (Authorization)"});
}

TEST(AuthLines, CredentialsNeverReachAProblemText) {
    const char* secret = "s3cr3t-response";
    const std::string texts[] = {
        std::string("Authorization: Digest response=\"") + secret + "\" ; =" + secret,
        std::string("Authorization: Digest response=") + secret + " " + secret,
        std::string("Authorizatio: Digest response=") + secret,
        std::string("Proxy-Authorizatio: Digest response=") + secret,
    };
    for (const std::string& text : texts) {
        auto line = testkit::Parse<CAuthorizationLine>(text);
        auto proxy = testkit::Parse<CProxyAuthorizationLine>(text);
        for (const CSipMessageLine* parsed : {static_cast<CSipMessageLine*>(line.get()),
                                              static_cast<CSipMessageLine*>(proxy.get())}) {
            for (std::size_t i = 0; i < parsed->GetErrorCount(); ++i)
                EXPECT_EQ(parsed->GetError(i)->GetText().find(secret), std::string::npos)
                    << parsed->GetError(i)->GetText();
        }
    }
    auto bad = testkit::Parse<CAuthorizationLine>(texts[1]);
    EXPECT_FALSE(bad->IsValid());
    EXPECT_EQ(testkit::FirstCode(*bad), 11);
}

TEST(AuthLines, ProxyAuthenticateFillsTheChallenge) {
    auto line = Check<CProxyAuthenticateLine>(
        {"Proxy-Authenticate: Digest realm=\"atlanta.com\", nonce=\"f84f1cec41\", "
         "qop=\"auth\", algorithm=MD5, stale=FALSE, domain=\"sip:ss1.carrier.com\", "
         "opaque=\"\"",
         true});
    const SipChallenge& challenge = line->GetChallenge();
    EXPECT_EQ(challenge.scheme, "Digest");
    EXPECT_EQ(challenge.realm, "atlanta.com");
    EXPECT_EQ(challenge.nonce, "f84f1cec41");
    EXPECT_EQ(challenge.qop, "auth");
    EXPECT_EQ(challenge.algorithm, "MD5");
    EXPECT_EQ(challenge.stale, "FALSE");
    EXPECT_EQ(challenge.domain, "sip:ss1.carrier.com");
    EXPECT_EQ(challenge.opaque, "");
    EXPECT_EQ(line->GetKind(), LINE_KIND_RESPONSE);
    EXPECT_EQ(line->GetType(), LINE_PROXY_AUTHENTICATE);
}

TEST(AuthLines, ChallengeCornerCases) {
    auto upper = Check<CWWWAuthenticateLine>({"WWW-Authenticate: Digest REALM=\"x\"", true});
    EXPECT_EQ(upper->GetRealm(), "x");
    // A second challenge after a comma reads as one parameter that matches no field.
    auto two = Check<CWWWAuthenticateLine>(
        {"WWW-Authenticate: Digest realm=\"first\", nonce=\"n\", Basic realm=\"second\"", true});
    EXPECT_EQ(two->GetScheme(), "Digest");
    EXPECT_EQ(two->GetRealm(), "first");
    // A word that cannot be read as a parameter starts a further challenge.
    auto further =
        Check<CWWWAuthenticateLine>({"WWW-Authenticate: Digest realm=\"a\" Basic", true});
    EXPECT_EQ(further->GetScheme(), "Basic");
    EXPECT_EQ(further->GetRealm(), "a");
    Check<CProxyAuthenticateLine>(
        {"Proxy-Authenticate:", false, 16, "No Proxy-Authenticate challenges"});
    Check<CWWWAuthenticateLine>({"WWW-Authenticate:", false, 16, "No WWW-Authenticate challenges"});
    Check<CWWWAuthenticateLine>(
        {"WWW-Authenticate Digest", false, 19, "Missing Field Data (WWW-Authenticate)"});
}

TEST(AuthLines, ProxyAuthorizationKeepsTheWholeValue) {
    const char* value = "Digest username=\"a\", realm=\"b\", response=\"c,d\"";
    auto line = Check<CProxyAuthorizationLine>(
        {(std::string("Proxy-Authorization: ") + value).c_str(), true});
    EXPECT_EQ(line->GetCredentials(), value);
    Check<CProxyAuthorizationLine>(
        {"Proxy-Authorization:", false, 16, "No Proxy-Authorization Credentials"});
}

TEST(AuthLines, HideCredentialsForTheLog) {
    const std::string message = "REGISTER sip:host SIP/2.0\r\n"
                                "Via: SIP/2.0/UDP h;branch=z9hG4bK1\r\n"
                                "Authorization: Digest username=\"bob\",\r\n"
                                "  response=\"secret1\"\r\n"
                                "proxy-authorization : Digest response=\"secret2\"\r\n"
                                "CSeq: 1 REGISTER\r\n"
                                "\r\n";
    EXPECT_EQ(HideCredentials(message), "REGISTER sip:host SIP/2.0\r\n"
                                        "Via: SIP/2.0/UDP h;branch=z9hG4bK1\r\n"
                                        "Authorization: <credentials not shown>\r\n"
                                        "proxy-authorization : <credentials not shown>\r\n"
                                        "CSeq: 1 REGISTER\r\n"
                                        "\r\n");
    EXPECT_EQ(HideCredentials("Authorization: Digest x=1"),
              "Authorization: <credentials not shown>");
    EXPECT_EQ(HideCredentials("Subject: Authorization: none"), "Subject: Authorization: none");
    EXPECT_EQ(HideCredentials(""), "");
}

} // namespace
