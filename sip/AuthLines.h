#pragma once

#include "sip/SipMessageLine.h"

// Authentication header lines. Nothing is verified: the lines record what the parties sent.
// Credentials never appear in a problem text, so they cannot reach the log through one.

class CAuthorizationLine : public CSipMessageLine {
public:
    explicit CAuthorizationLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_AUTHORIZATION, text) {}
    const char* GetClassName() const override { return "CAuthorizationLine"; }
    bool Validate() override;
    const std::string& GetScheme() const { return m_scheme; }

private:
    std::string m_scheme;
};

class CProxyAuthorizationLine : public CSipMessageLine {
public:
    explicit CProxyAuthorizationLine(std::optional<std::string_view> text = std::nullopt)
        : CSipMessageLine(LINE_KIND_REQUEST, LINE_PROXY_AUTHORIZATION, text) {}
    const char* GetClassName() const override { return "CProxyAuthorizationLine"; }
    bool Validate() override;
    const std::string& GetCredentials() const { return m_credentials; }

private:
    std::string m_credentials;
};

// The fields of a challenge, parameter values without their quote characters.
struct SipChallenge {
    std::string scheme;
    std::string domain;
    std::string qop;
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string stale;
    std::string algorithm;
};

// The challenge grammar that Proxy-Authenticate and WWW-Authenticate share. Not a line of its
// own.
class CChallengeLine : public CSipMessageLine {
public:
    bool Validate() override;
    const SipChallenge& GetChallenge() const { return m_challenge; }
    const std::string& GetScheme() const { return m_challenge.scheme; }
    const std::string& GetRealm() const { return m_challenge.realm; }
    const std::string& GetNonce() const { return m_challenge.nonce; }

protected:
    CChallengeLine(int lineType, const char* headerName, std::optional<std::string_view> text)
        : CSipMessageLine(LINE_KIND_RESPONSE, lineType, text), m_headerName(headerName) {}

private:
    const char* m_headerName;
    SipChallenge m_challenge;
};

class CProxyAuthenticateLine : public CChallengeLine {
public:
    explicit CProxyAuthenticateLine(std::optional<std::string_view> text = std::nullopt)
        : CChallengeLine(LINE_PROXY_AUTHENTICATE, "Proxy-Authenticate", text) {}
    const char* GetClassName() const override { return "CProxyAuthenticateLine"; }
};

class CWWWAuthenticateLine : public CChallengeLine {
public:
    explicit CWWWAuthenticateLine(std::optional<std::string_view> text = std::nullopt)
        : CChallengeLine(LINE_WWW_AUTHENTICATE, "WWW-Authenticate", text) {}
    const char* GetClassName() const override { return "CWWWAuthenticateLine"; }
};

// A copy of a message's text, or of one line, fit for a log: the values of its Authorization
// and Proxy-Authorization lines are replaced by a placeholder, and their continuation lines
// are left out.
std::string HideCredentials(std::string_view text);
