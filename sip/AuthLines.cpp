#include "sip/AuthLines.h"

#include "sip/SipText.h"

#include <algorithm>

namespace {

// Stands in for credentials in a problem text.
constexpr const char* kHidden = "<credentials not shown>";

std::string WithoutQuotes(std::string value) {
    std::erase(value, '"');
    return value;
}

bool IsCredentialsLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view name = siptext::Trim(line.substr(0, colon));
    return siptext::EqualsNoCase(name, "Authorization") ||
           siptext::EqualsNoCase(name, "Proxy-Authorization");
}

} // namespace

std::string HideCredentials(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    bool hiding = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end);
        const bool continuation = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        if (!continuation)
            hiding = IsCredentialsLine(line);
        if (!hiding) {
            shown.append(line);
            continue;
        }
        // The value's continuation lines go with it.
        if (continuation)
            continue;
        shown.append(line.substr(0, line.find(':') + 1)).append(" ").append(kHidden);
        const std::size_t lineEnd = siptext::FindLineBreak(line);
        if (lineEnd != std::string_view::npos)
            shown.append(line.substr(lineEnd));
    }
    return shown;
}

bool CAuthorizationLine::Validate() {
    m_scheme.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Authorization", nullptr, false, NameReport::Hidden))
        return false;
    if (!NextToken(value, m_scheme)) {
        m_errors.AddError(16, "Missing Data (%s)", "Authorization Type");
        return false;
    }
    // The credentials are checked for their form but not kept, and never shown.
    while (!value.empty()) {
        std::string name, parameter;
        if (NextParameter(value, name, parameter, ";,"))
            continue;
        if (name.empty() && !parameter.empty())
            m_errors.AddError(23, "Bad parameter format, missing token (%s=%s) in '%s' field", "",
                              kHidden, "Authorization");
        else
            m_errors.AddError(11,
                              "Parsing Error: Don't know how to handle the remainder of the line "
                              "(%s) in %s (bad format?)",
                              kHidden, "Authorization");
        return false;
    }
    return true;
}

bool CProxyAuthorizationLine::Validate() {
    m_credentials.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Proxy-Authorization", nullptr, false, NameReport::Hidden))
        return false;
    if (value.empty()) {
        m_errors.AddError(16, "No Proxy-Authorization Credentials");
        return false;
    }
    m_credentials.assign(value);
    return true;
}

bool CChallengeLine::Validate() {
    m_challenge = SipChallenge();
    std::string_view value;
    if (!TakeHeaderValue(value, m_headerName, nullptr, false))
        return false;
    if (value.empty()) {
        m_errors.AddError(16, "No %s challenges", m_headerName);
        return false;
    }
    std::string token;
    while (!value.empty() && NextToken(value, token)) {
        // A word after the parameters starts a further challenge, whose fields win.
        m_challenge.scheme = token;
        std::string name, parameter;
        while (NextParameter(value, name, parameter, ";, ")) {
            const std::string lower = siptext::ToLower(name);
            std::string* field = nullptr;
            if (lower == "domain")
                field = &m_challenge.domain;
            else if (lower == "qop")
                field = &m_challenge.qop;
            else if (lower == "realm")
                field = &m_challenge.realm;
            else if (lower == "nonce")
                field = &m_challenge.nonce;
            else if (lower == "opaque")
                field = &m_challenge.opaque;
            else if (lower == "stale")
                field = &m_challenge.stale;
            else if (lower == "algorithm")
                field = &m_challenge.algorithm;
            if (field != nullptr)
                *field = WithoutQuotes(parameter);
        }
    }
    return CheckNothingLeft(value);
}
