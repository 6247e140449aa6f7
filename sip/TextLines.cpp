#include "sip/TextLines.h"

#include "sip/SipText.h"

using siptext::TrimLeft;

bool CSubjectLine::Validate() {
    m_subject.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Subject", "s", true))
        return false;
    m_subject.assign(value);
    return true;
}

bool COrganizationLine::Validate() {
    m_organization.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Organization", nullptr, false))
        return false;
    // Only the first word, or the first quoted string, is kept.
    if (!NextToken(value, m_organization)) {
        m_errors.AddError(16, "No Organization Data");
        return false;
    }
    return true;
}

bool CServerLine::Validate() {
    m_product.clear();
    m_values.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Server", nullptr, false))
        return false;
    if (value.empty()) {
        m_errors.AddError(16, "No Server Data");
        return false;
    }
    while (!value.empty()) {
        value = TrimLeft(value);
        if (!value.empty() && value.front() == '(') {
            std::string comment;
            siptext::TakeSimpleComment(value, comment);
            if (!comment.empty())
                m_values.push_back(comment);
        } else if (!m_product.empty()) {
            break; // everything from the next product on is not kept
        } else if (!NextToken(value, m_product)) {
            const std::string left(value);
            m_errors.AddError(18, "Invalid (or unknown) Field Data (%s)", left.c_str());
            return false;
        }
    }
    return true;
}

bool CUserAgentLine::Validate() {
    m_products.clear();
    m_values.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "User-Agent", nullptr, false))
        return false;
    if (value.empty()) {
        m_errors.AddError(16, "No User-Agent Data");
        return false;
    }
    while (!value.empty()) {
        value = TrimLeft(value);
        if (value.empty())
            break;
        if (value.front() == '(') {
            std::string comment;
            siptext::TakeSimpleComment(value, comment);
            if (!comment.empty())
                m_values.push_back(comment);
            continue;
        }
        const std::size_t before = value.size();
        std::string token;
        if (NextToken(value, token))
            m_products.append(token).push_back(' ');
        else if (value.size() == before)
            break; // a quoted string too long to read: the rest cannot be read either
    }
    if (!m_products.empty())
        m_products.pop_back();
    return CheckNothingLeft(value);
}

bool CWarningLine::Validate() {
    m_codes.clear();
    m_agents.clear();
    m_texts.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Warning", nullptr, false))
        return false;
    if (value.empty()) {
        m_errors.AddError(16, "Missing warning data in '%s' field", m_name.c_str());
        return false;
    }
    while (!value.empty()) {
        std::string code, agent, text;
        if (!NextToken(value, code)) {
            m_errors.AddError(16, "Missing Data (%s)", "Warning Code");
            return false;
        }
        const int32_t number = siptext::ReadLeadingNumber(code);
        if (number < 300 || number > 399) {
            m_errors.AddError(15, "Invalid Data in %s (%s)", "Warning Code", code.c_str());
            return false;
        }
        m_codes.push_back(code);
        if (!NextToken(value, agent)) {
            m_errors.AddError(16, "Missing Data (%s)", "Warning Agent");
            return false;
        }
        m_agents.push_back(agent);
        if (!NextToken(value, text)) {
            m_errors.AddError(16, "Missing Data (%s)", "Warning Text");
            return false;
        }
        m_texts.push_back(text);
        value = TrimLeft(value);
        if (value.empty())
            break;
        if (value.front() != ',')
            return CheckNothingLeft(value);
        value = TrimLeft(value.substr(1));
    }
    return true;
}

bool CDataLine::Validate() {
    m_body = m_text;
    return true;
}
