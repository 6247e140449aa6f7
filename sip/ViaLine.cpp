#include "sip/ViaLine.h"

#include "sip/SipText.h"

#include <arpa/inet.h>

using siptext::EqualsNoCase;
using siptext::TrimLeft;

namespace {

// An IPv6 address, bare or as a bracketed reference.
bool IsIPv6Address(std::string value) {
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']')
        value = value.substr(1, value.size() - 2);
    in6_addr address{};
    return value.find(':') != std::string::npos && value.find('\0') == std::string::npos &&
           inet_pton(AF_INET6, value.c_str(), &address) == 1;
}

// Hosts are names or IPv4 addresses by the core rules; IPv6 peers are named by address too.
bool IsHostOrAddress(const std::string& value) {
    return siptext::IsValidHostName(value) || siptext::IsValidIPAddress(value) ||
           IsIPv6Address(value);
}

bool IsTimeToLive(const std::string& value) {
    int32_t ttl = 0;
    return siptext::ReadAllDigits(value, ttl) && ttl <= 254;
}

} // namespace

bool CViaLine::Validate() {
    m_url.clear();
    m_maddr.clear();
    m_transport.clear();
    m_protocols.clear();
    m_sentBy.clear();
    m_branches.clear();
    m_values.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Via", "v", true))
        return false;
    while (!value.empty()) {
        std::string protocol;
        if (!NextSentProtocol(value, protocol)) {
            m_errors.AddError(15, "Invalid data in '%s' field", m_name.c_str());
            return false;
        }
        if (m_transport.empty())
            m_transport.assign(std::string_view(protocol).substr(protocol.rfind('/') + 1));
        m_protocols.push_back(std::move(protocol));
        std::string sentBy;
        if (!NextToken(value, sentBy)) {
            m_errors.AddError(15, "Invalid data in '%s' field", m_name.c_str());
            return false;
        }
        if (m_url.empty())
            m_url = sentBy;
        m_sentBy.push_back(std::move(sentBy));
        if (!ReadHopParameters(value))
            return false;
        value = TrimLeft(value);
        std::string comment;
        if (NextComment(value, comment))
            m_values.push_back(comment);
        value = TrimLeft(value);
        if (!value.empty() && IsSeparator(value.front()))
            value.remove_prefix(1);
    }
    return true;
}

bool CViaLine::ReadHopParameters(std::string_view& value) {
    std::string name, parameter;
    while (NextParameter(value, name, parameter, ";")) {
        bool refused = false;
        // Each parameter is read afresh: a branch can be taken whole.
        if (EqualsNoCase(name, "branch")) {
            m_branches.push_back(std::move(parameter));
        } else if (EqualsNoCase(name, "received")) {
            refused = !IsHostOrAddress(parameter);
        } else if (EqualsNoCase(name, "maddr")) {
            refused = !IsHostOrAddress(parameter);
            if (!refused)
                m_maddr = parameter;
        } else if (EqualsNoCase(name, "ttl")) {
            refused = !IsTimeToLive(parameter);
        }
        if (refused) {
            m_errors.AddError(26, "Invalid %s parameter value (%s) in %s field", name.c_str(),
                              parameter.c_str(), m_name.c_str());
            return false;
        }
    }
    return true;
}

std::optional<std::string> CViaLine::GetHost(std::optional<std::string_view> url) {
    if (url)
        return CSipMessageLine::GetHost(url);
    if (!m_maddr.empty()) {
        m_host = m_maddr;
        return m_host;
    }
    return CSipMessageLine::GetHost();
}

std::string CViaLine::GetBranch(std::size_t index) const {
    return index < m_branches.size() ? m_branches[index] : std::string();
}
