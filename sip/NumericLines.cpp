#include "sip/NumericLines.h"

#include "sip/SipText.h"

using siptext::IsNumber;
using siptext::ReadAllDigits;
using siptext::ReadLeadingNumber;
using siptext::TrimLeft;

namespace {

// A count that must be all digits: error 15 "Invalid Data in <what> (<token>)" otherwise and
// error 16 "Missing Data (<what>)" without a token.
bool ReadCount(std::string_view& value, int32_t& number, const char* what, CErrorMessages& errors) {
    std::string token;
    if (!CSipMessageLine::NextToken(value, token)) {
        errors.AddError(16, "Missing Data (%s)", what);
        return false;
    }
    if (!ReadAllDigits(token, number)) {
        errors.AddError(15, "Invalid Data in %s (%s)", what, token.c_str());
        return false;
    }
    return true;
}

} // namespace

bool CContentLengthLine::Validate() {
    m_length = 0;
    std::string_view value;
    if (!TakeHeaderValue(value, "Content-Length", "l", true))
        return false;
    return ReadCount(value, m_length, "Content Length", m_errors) && CheckNothingLeft(value);
}

bool CCSeqLine::Validate() {
    m_number = 0;
    m_method.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "CSeq", nullptr, false))
        return false;
    if (!ReadCount(value, m_number, "Sequence Number", m_errors))
        return false;
    // The method is kept as written; the message class comes from the parser, not from here.
    if (!NextToken(value, m_method)) {
        m_errors.AddError(16, "Missing Data (%s)", "Message Type");
        return false;
    }
    return CheckNothingLeft(value);
}

bool CRAckLine::Validate() {
    m_responseNumber = 0;
    m_cseqNumber = 0;
    m_method.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "RAck", nullptr, false))
        return false;
    if (!ReadCount(value, m_responseNumber, "RSeq Number", m_errors) ||
        !ReadCount(value, m_cseqNumber, "CSeq Number", m_errors))
        return false;
    if (!NextToken(value, m_method)) {
        m_errors.AddError(16, "Missing Data (%s)", "Method");
        return false;
    }
    return CheckNothingLeft(value);
}

bool CRSeqLine::Validate() {
    m_responseNumber = 0;
    std::string_view value;
    if (!TakeHeaderValue(value, "RSeq", nullptr, false))
        return false;
    // Whatever follows the number is not looked at.
    return ReadCount(value, m_responseNumber, "RSeq Number", m_errors);
}

bool CExpiresLine::Validate() {
    m_seconds = 0;
    std::string_view value;
    if (!TakeHeaderValue(value, "Expires", nullptr, false))
        return false;
    std::string token;
    if (!NextToken(value, token)) {
        m_errors.AddError(16, "No Expiration Period Data");
        return false;
    }
    m_seconds = ReadLeadingNumber(token);
    return CheckNothingLeft(value);
}

bool CMaxForwardsLine::Validate() {
    m_hops = 0;
    std::string_view value;
    if (!TakeHeaderValue(value, "Max-Forwards", nullptr, false))
        return false;
    std::string token;
    if (!NextToken(value, token)) {
        m_errors.AddError(16, "No Max-Forwards Data");
        return false;
    }
    // A bad count is recorded, but the line is still read.
    if (!ReadAllDigits(token, m_hops)) {
        m_hops = 0;
        m_errors.AddError(15, "Invalid Data (%s) in '%s' field", token.c_str(), "Max-Forwards");
    }
    return CheckNothingLeft(value);
}

namespace {

// The parameters after a session duration. A parameter without a value is recorded and
// reading goes on; `refresher` receives the refresher parameter when asked for.
void ReadDurationParameters(std::string_view& value, CErrorMessages& errors,
                            std::string* refresher) {
    value = TrimLeft(value);
    while (!value.empty() && value.front() == ';') {
        std::string name, parameter;
        if (!CSipMessageLine::NextParameter(value, name, parameter, ";")) {
            if (!name.empty() && parameter.empty())
                errors.AddError(23, "Bad parameter format, missing value (%s=%s) in request header",
                                name.c_str(), parameter.c_str());
            continue;
        }
        if (refresher != nullptr && name == "refresher")
            *refresher = parameter;
    }
}

// Min-Expires and Min-SE: an all-digit duration, then parameters.
bool ReadMinimumDuration(std::string_view& value, int32_t& seconds, const std::string& name,
                         CErrorMessages& errors) {
    std::string token;
    if (!CSipMessageLine::NextToken(value, token)) {
        errors.AddError(16, "No Minimum Session Expires Duration Data");
        return false;
    }
    if (!siptext::IsAllDigits(token)) {
        errors.AddError(15, "Invalid (non-numeric) data (%s) in '%s' field", token.c_str(),
                        name.c_str());
        return false;
    }
    seconds = ReadLeadingNumber(token);
    ReadDurationParameters(value, errors, nullptr);
    return true;
}

} // namespace

bool CMinExpiresLine::Validate() {
    m_seconds = 0;
    std::string_view value;
    if (!TakeHeaderValue(value, "Min-Expires", nullptr, false))
        return false;
    return ReadMinimumDuration(value, m_seconds, m_name, m_errors) && CheckNothingLeft(value);
}

bool CMinSELine::Validate() {
    m_seconds = 0;
    std::string_view value;
    if (!TakeHeaderValue(value, "Min-SE", nullptr, false))
        return false;
    return ReadMinimumDuration(value, m_seconds, m_name, m_errors) && CheckNothingLeft(value);
}

bool CSessionExpiresLine::Validate() {
    m_seconds = 0;
    m_refresher.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Session-Expires", "x", false))
        return false;
    std::string token;
    if (!NextToken(value, token)) {
        m_errors.AddError(16, "No Session Expires Duration Data");
        return false;
    }
    if (!IsNumber(token)) {
        m_errors.AddError(15, "Invalid (non-numeric) data (%s) in '%s' field", token.c_str(),
                          m_name.c_str());
        return false;
    }
    m_seconds = ReadLeadingNumber(token);
    ReadDurationParameters(value, m_errors, &m_refresher);
    return CheckNothingLeft(value);
}

bool CTimestampLine::Validate() {
    m_timestamp.clear();
    m_delay.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Timestamp", nullptr, false))
        return false;
    if (value.empty()) {
        m_errors.AddError(16, "No Timestamp Data");
        return false;
    }
    std::string token;
    if (NextToken(value, token)) {
        if (!IsNumber(token)) {
            m_errors.AddError(15, "Invalid timestamp (%s) in '%s' field", token.c_str(),
                              m_name.c_str());
            return false;
        }
        m_timestamp = token;
    }
    if (NextToken(value, token)) {
        if (!IsNumber(token)) {
            m_errors.AddError(15, "Invalid delay (%s) in '%s' field", token.c_str(),
                              m_name.c_str());
            return false;
        }
        m_delay = token;
    }
    return CheckNothingLeft(value);
}

bool CRetryAfterLine::Validate() {
    m_delay.clear();
    m_values.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Retry-After", nullptr, false))
        return false;
    if (!NextToken(value, m_delay)) {
        m_errors.AddError(16, "No Retry-After Data");
        return false;
    }
    value = TrimLeft(value);
    if (!value.empty() && value.front() == '(') {
        std::string comment;
        if (siptext::TakeSimpleComment(value, comment) && !comment.empty())
            m_values.push_back(comment);
    }
    value = TrimLeft(value);
    std::string name, parameter;
    while (NextParameter(value, name, parameter, ";")) {
        if (name != "duration") {
            m_errors.AddError(25, "Illegal parameter (%s=%s) in '%s' field", name.c_str(),
                              parameter.c_str(), m_name.c_str());
            return false;
        }
        if (!siptext::IsAllDigits(parameter)) {
            m_errors.AddError(26, "Invalid duration parameter value (%s) in '%s' field",
                              parameter.c_str(), m_name.c_str());
            return false;
        }
    }
    return CheckNothingLeft(value);
}

bool CMIMEVersionLine::Validate() {
    m_version.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "MIME-Version", nullptr, false))
        return false;
    std::string token;
    if (!NextToken(value, token)) {
        m_errors.AddError(16, "No MIME Version");
        return false;
    }
    if (!IsNumber(token)) {
        m_errors.AddError(15, "Invalid data (%s) in '%s' field", token.c_str(), m_name.c_str());
        return false;
    }
    m_version = token;
    return CheckNothingLeft(value);
}

bool CDateLine::Validate() {
    m_date.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Date", nullptr, false))
        return false;
    if (value.empty()) {
        m_errors.AddError(16, "No Date Data");
        return false;
    }
    m_date.assign(value);
    return true;
}
