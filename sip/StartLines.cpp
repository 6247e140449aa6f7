#include "sip/StartLines.h"

#include "sip/SipText.h"

using siptext::Trim;
using siptext::TrimLeft;

namespace {

// The version part of a token such as "SIP/2.0": what follows the first '/', trimmed.
std::string VersionOf(const std::string& token) {
    const std::size_t slash = token.find('/');
    if (slash == std::string::npos)
        return token;
    return std::string(Trim(std::string_view(token).substr(slash + 1)));
}

} // namespace

bool CRequestHeaderLine::Validate() {
    m_requestUri.clear();
    m_method.clear();
    m_version.clear();

    std::string_view rest = m_text;
    if (!NextToken(rest, m_method)) {
        const std::string left(rest);
        m_errors.AddError(9, "'%s' - Missing SIP Message Type Data", left.c_str());
        return false;
    }
    std::string work(rest);
    // A telephone number URI is a request as well: an INVITE to a tel: URI starts a call.
    const bool telUri = TrimLeft(rest).starts_with("tel:");
    const bool uriRead =
        telUri ? ExtractUri(work, "tel", m_requestUri)
               : ExtractUri(work, "sip", m_requestUri) || ExtractUri(work, "sips", m_requestUri);
    if (!uriRead) {
        m_errors.AddError(9, "'%s' - Missing Data (%s)", m_text.c_str(), "Source URI");
        return false;
    }
    rest = work;
    // URI parameters that followed the URI are checked but not kept.
    while (!rest.empty() && rest.front() == ';') {
        std::string name, value;
        if (!NextParameter(rest, name, value, ";"))
            ReportBadParameter(name, value, nullptr);
    }
    std::string token;
    if (!NextToken(rest, token)) {
        m_errors.AddError(9, "Invalid SIP request header line '%s' (Missing SIP Version)",
                          m_text.c_str());
        return false;
    }
    const std::string version = VersionOf(token);
    if (version != "2.0") {
        m_errors.AddError(10, "Invalid SIP version (%s) in request header", version.c_str());
        return false;
    }
    m_version = version;
    if (!TrimLeft(rest).empty()) {
        m_errors.AddError(17, "Illegal extraneous data '%s' detected in request header",
                          m_text.c_str());
        return false;
    }
    return true;
}

bool CResponseHeaderLine::Validate() {
    m_version.clear();
    m_reasonText.clear();
    m_code = 0;

    std::string_view rest = m_text;
    std::string token;
    if (!NextToken(rest, token)) {
        m_errors.AddError(10, "Invalid SIP response header line '%s' (Missing SIP Version)",
                          m_text.c_str());
        return false;
    }
    const std::string version = VersionOf(token);
    if (version != "2.0") {
        m_errors.AddError(10, "Invalid SIP version in response header");
        return false;
    }
    m_version = version;
    if (!NextToken(rest, token)) {
        m_errors.AddError(10, "'%s' - Missing Sip Code", m_text.c_str());
        return false;
    }
    // A code that does not start with digits, or does not fit 31 bits, is no code.
    const int32_t code = siptext::HasLeadingNumber(token) ? siptext::ReadLeadingNumber(token) : 0;
    if (code == 0) {
        m_errors.AddError(10, "'%s' - Illegal Sip Code", token.c_str());
        return false;
    }
    m_code = code;
    rest = TrimLeft(rest);
    if (rest.empty()) {
        m_errors.AddError(10, "'%s' - Missing Sip Code Text", m_text.c_str());
        return false;
    }
    m_reasonText.assign(rest);
    return true;
}
