#include "sip/AddressLines.h"

#include "core/Log.h"
#include "sip/SipText.h"

using siptext::EqualsNoCase;
using siptext::TrimLeft;
using siptext::TrimRight;

namespace {

constexpr const char* kMissingBracket =
    "URL missing closing bracket Close_Angle_Brace_Delimeter (%s) in '%s' field";
constexpr const char* kParsingError =
    "Parsing Error: Don't know how to handle the remainder of the line (%s) in %s (bad format?)";

// Reads ';' parameters until one cannot be read; they are not kept.
void SkipParameters(std::string_view& rest) {
    std::string name, value;
    while (CSipMessageLine::NextParameter(rest, name, value, ";")) {
    }
}

// The first '<' of `value` that no quoted string holds: a quoted display name may hold '<', '>'
// and quotes escaped with a backslash: "\"Boss\" <x>" <sip:a@b>. A quote left open holds no
// bracket, so the first '<' of all is taken then.
std::size_t FindAngleBracket(std::string_view value) {
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted && c == '\\')
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '<')
            return i;
    }
    return quoted ? value.find('<') : std::string_view::npos;
}

} // namespace

std::string CAddressLine::TakeDisplayName(std::string_view& value) {
    const std::size_t open = FindAngleBracket(value);
    if (open == std::string_view::npos)
        return {};
    std::string displayName(TrimRight(value.substr(0, open)));
    value.remove_prefix(open);
    return displayName;
}

bool CAddressLine::NextEntry(std::string_view& value) {
    value = TrimLeft(value);
    if (value.empty())
        return true;
    if (value.front() == ',') {
        value.remove_prefix(1);
        return true;
    }
    const std::string left(value);
    m_errors.AddError(17, "Illegal extraneous data '%s' detected in '%s' field", left.c_str(),
                      m_name.c_str());
    return false;
}

bool CAddressLine::TakeBracketedUri(std::string_view& value, std::string& uri) {
    value.remove_prefix(1);
    const std::size_t close = value.find('>');
    if (close == std::string_view::npos) {
        const std::string left(value);
        m_errors.AddError(18, kMissingBracket, left.c_str(), m_name.c_str());
        return false;
    }
    uri.assign(value.substr(0, close));
    value.remove_prefix(close + 1);
    return true;
}

bool CAddressLine::TakeRouteStart(std::string_view& value, std::vector<std::string>& displayNames,
                                  const char* header) {
    value = TrimLeft(value);
    if (std::string name = TakeDisplayName(value); !name.empty())
        displayNames.push_back(name);
    if (!value.empty() && value.front() == '<')
        return true;
    const std::string left(value);
    m_errors.AddError(11, kParsingError, left.c_str(), header);
    return false;
}

bool CContactEntryLine::ReadContactEntries(std::string_view value, bool logBadExpires) {
    while (!value.empty()) {
        value = TrimLeft(value);
        std::string work;
        const bool angled = FindAngleBracket(value) != std::string_view::npos;
        if (!angled) {
            const std::size_t semicolon = value.find(';');
            std::string_view uri = value;
            if (semicolon == std::string_view::npos) {
                value = {};
            } else {
                uri = value.substr(0, semicolon);
                value.remove_prefix(semicolon + 1);
            }
            if (uri == "*" && semicolon == std::string_view::npos)
                m_url = "*";
            else if (!ParseUrl(uri))
                return false;
            work.assign(uri);
        } else {
            work = TakeDisplayName(value);
        }
        // A bare URI is also its own display name.
        if (!work.empty())
            m_displayName = work;
        if (angled) {
            value.remove_prefix(1);
            const std::size_t close = value.find('>');
            if (close == std::string_view::npos) {
                m_errors.AddError(18, kMissingBracket, m_text.c_str(), m_name.c_str());
                return false;
            }
            const std::string_view uri = value.substr(0, close);
            value.remove_prefix(close + 1);
            if (!ParseUrl(uri))
                return false;
        }
        std::string name, parameter;
        while (NextParameter(value, name, parameter, ";")) {
            if (EqualsNoCase(name, "q")) {
                if (!IsQValue(parameter)) {
                    m_errors.AddError(15, "Invalid qvalue parameter (%s) in '%s' field",
                                      parameter.c_str(), m_name.c_str());
                    return false;
                }
            } else if (EqualsNoCase(name, "action")) {
                if (!EqualsNoCase(parameter, "proxy") && !EqualsNoCase(parameter, "redirect")) {
                    m_errors.AddError(15, "Invalid '%s' parameter (%s) in '%s' field", "action",
                                      parameter.c_str(), m_name.c_str());
                    return false;
                }
            } else if (EqualsNoCase(name, "expires")) {
                if (siptext::IsAllDigits(parameter))
                    m_expires = siptext::ReadLeadingNumber(parameter); // held at the 31-bit limit
                else if (logBadExpires)
                    LogWarning("ContactLine: Expires parameter is a non-numeric value.");
            }
        }
        std::string comment;
        NextComment(value, comment);
        if (!NextEntry(value))
            return false;
    }
    return true;
}

bool CContactLine::Validate() {
    m_displayName.clear();
    m_url.clear();
    m_expires = 0;
    std::string_view value;
    if (!TakeHeaderValue(value, "Contact", "m", true, NameReport::LineText))
        return false;
    return ReadContactEntries(value, true);
}

bool CReferToLine::Validate() {
    m_displayName.clear();
    m_url.clear();
    m_expires = 0;
    std::string_view value;
    if (!TakeHeaderValue(value, "Refer-To", "r", false))
        return false;
    return ReadContactEntries(value, false);
}

bool CPartyLine::ReadPartyEntries(std::string_view value) {
    const bool isTo = IsTo();
    const char* header = isTo ? "To" : "From";
    while (!value.empty()) {
        value = TrimLeft(value);
        if (std::string name = TakeDisplayName(value); !name.empty())
            m_displayName = std::move(name);
        if (!value.empty() && value.front() == '<') {
            value.remove_prefix(1);
            const std::size_t close = value.find('>');
            if (close == std::string_view::npos) {
                const std::string left(value);
                m_errors.AddError(isTo ? 18 : 15, kMissingBracket, left.c_str(), m_name.c_str());
                if (isTo)
                    LogWarning("To Header: URL missing closing bracket (%s) in '%s' field",
                               left.c_str(), m_name.c_str());
                return false;
            }
            const std::string_view uri = value.substr(0, close);
            value.remove_prefix(close + 1);
            if (isTo && uri.empty()) {
                LogWarning("To Header: Invalid SIP URL '%s'", std::string(uri).c_str());
                return false;
            }
            if (!ParseUrl(uri)) {
                if (isTo)
                    LogWarning("To Header: Invalid SIP URL '%s'", std::string(uri).c_str());
                return false;
            }
        } else {
            if (value.find(':') == std::string_view::npos) {
                const std::string left(value);
                m_errors.AddError(11, kParsingError, left.c_str(), header);
                if (isTo)
                    LogWarning("To Header: Invalid URI (%s) in '%s' field", left.c_str(),
                               m_name.c_str());
                return false;
            }
            const std::size_t semicolon = value.find(';');
            const std::string_view uri = value.substr(0, semicolon);
            const std::string_view whole = value;
            value = semicolon == std::string_view::npos ? std::string_view()
                                                        : value.substr(semicolon + 1);
            if (uri.empty()) {
                if (isTo) {
                    const std::string left(whole);
                    m_errors.AddError(18, kParsingError, left.c_str(), header);
                    LogWarning("To Header: Invalid URI (%s) in '%s' field", left.c_str(),
                               m_name.c_str());
                } else {
                    m_errors.AddError(15, "Invalid URI (%s) in '%s' field", "", m_name.c_str());
                }
                return false;
            }
            m_url.assign(uri);
        }
        std::string name, parameter;
        while (NextParameter(value, name, parameter, ";")) {
            // Each parameter is read afresh: the one kept can be taken whole.
            if (EqualsNoCase(name, "tag"))
                m_tag = std::move(parameter);
        }
        const std::size_t before = m_errors.GetCount();
        if (!NextEntry(value)) {
            if (isTo && m_errors.GetCount() > before) {
                const std::string left(TrimLeft(value));
                LogWarning("To Header: Illegal extraneous data '%s' detected in '%s' field",
                           left.c_str(), m_name.c_str());
            }
            return false;
        }
    }
    return true;
}

bool CPartyLine::Validate() {
    m_tag = kNullTag;
    m_displayName.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, IsTo() ? "To" : "From", IsTo() ? "t" : "f", true))
        return false;
    return ReadPartyEntries(value);
}

bool CReferredByLine::Validate() {
    m_displayNames.clear();
    m_uris.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Referred-By", "b", false))
        return false;
    while (!value.empty()) {
        value = TrimLeft(value);
        if (std::string name = TakeDisplayName(value); !name.empty())
            m_displayNames.push_back(name);
        std::string uri;
        if (!value.empty() && value.front() == '<') {
            if (!TakeBracketedUri(value, uri) || !ParseUrl(uri))
                return false;
        } else {
            const std::string left(value);
            if (value.find(':') == std::string_view::npos) {
                m_errors.AddError(11, kParsingError, left.c_str(), "Referred-By");
                return false;
            }
            const std::size_t semicolon = value.find(';');
            uri.assign(value.substr(0, semicolon));
            value = semicolon == std::string_view::npos ? std::string_view()
                                                        : value.substr(semicolon + 1);
            if (uri.empty()) {
                m_errors.AddError(18, "Invalid URI (%s) in '%s' field", left.c_str(),
                                  m_name.c_str());
                return false;
            }
        }
        m_uris.push_back(uri);
        SkipParameters(value);
        if (!NextEntry(value))
            return false;
    }
    return true;
}

bool CRouteLine::Validate() {
    m_displayNames.clear();
    m_uris.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Route", nullptr, false))
        return false;
    while (!value.empty()) {
        if (!TakeRouteStart(value, m_displayNames, "Route"))
            return false;
        std::string uri;
        if (!TakeBracketedUri(value, uri) || !ParseUrl(uri))
            return false;
        m_uris.push_back(uri);
        SkipParameters(value);
        if (!NextEntry(value))
            return false;
    }
    return true;
}

bool CRecordRouteLine::Validate() {
    m_looseRouting = false;
    m_displayNames.clear();
    m_urls.clear();
    m_maddr.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Record-Route", nullptr, false))
        return false;
    if (value.find(";lr") != std::string_view::npos)
        m_looseRouting = true;
    while (!value.empty()) {
        if (!TakeRouteStart(value, m_displayNames, "Record-Route"))
            return false;
        std::string uri;
        if (!TakeBracketedUri(value, uri))
            return false;
        // A route whose URL cannot be read keeps its error, and the other routes are read.
        if (ParseUrl(uri))
            m_urls.push_back(m_url);
        if (const std::size_t maddr = uri.find("maddr"); maddr != std::string_view::npos) {
            m_maddr.clear();
            std::string_view parameterText = std::string_view(uri).substr(maddr);
            std::string name, parameter;
            NextParameter(parameterText, name, parameter, ";");
            if (name == "maddr")
                m_maddr = parameter;
        }
        std::string name, parameter;
        while (NextParameter(value, name, parameter, ";")) {
            if (name == "lr" || parameter == "lr")
                m_looseRouting = true;
            else if (name == "maddr" && !parameter.empty())
                m_maddr = parameter;
        }
        if (!NextEntry(value))
            return false;
    }
    return true;
}

std::optional<std::string> CRecordRouteLine::GetHost(std::optional<std::string_view> url) {
    if (url || m_maddr.empty())
        return CSipMessageLine::GetHost(url);
    m_host = m_maddr;
    return m_host;
}
