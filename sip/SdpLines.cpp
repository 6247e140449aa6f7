#include "sip/SdpLines.h"

#include "sip/SipText.h"

namespace {

// Splits the line into letter (the line's name) and value; reports a line that does not split.
bool SplitSdp(const std::string& text, std::string& name, std::string_view& value,
              CErrorMessages& errors) {
    if (CSipMessageLine::SplitSdpLine(text, name, value))
        return true;
    errors.AddError(18, "Invalid (or unknown) SDP Field Data (%s)", text.c_str());
    return false;
}

bool CheckLetter(const std::string& name, const char* letter, CErrorMessages& errors) {
    if (name == letter)
        return true;
    errors.AddError(18, "Invalid (or unknown) SDP Field Data (%s)", name.c_str());
    return false;
}

// The text before the first `separator` goes to `first`, the text after it to `second` (empty
// without a separator). Returns whether the separator was there.
bool SplitAt(std::string_view text, char separator, std::string& first, std::string& second) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        first.assign(text);
        second.clear();
        return false;
    }
    first.assign(text.substr(0, at));
    second.assign(text.substr(at + 1));
    return true;
}

} // namespace

bool CSDPLine::Validate() {
    m_value.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors))
        return false;
    m_value.assign(value);
    return true;
}

bool CSDPTimeZoneAdjustmentLine::Validate() {
    m_value.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "z", m_errors))
        return false;
    m_value.assign(value);
    return true;
}

bool CSDPVersionLine::Validate() {
    m_version.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "v", m_errors))
        return false;
    m_version.assign(value);
    return true;
}

bool CSDPOriginLine::Validate() {
    std::string* const fields[] = {&m_userName,    &m_sessionId,   &m_sessionVersion,
                                   &m_networkType, &m_addressType, &m_address};
    static constexpr const char* kMissing[] = {
        "Missing SDP Origin Data",  "Missing SDP Origin Session ID", "Missing SDP Origin Version",
        "Missing SDP Network Type", "Missing SDP Address Type",      "Missing SDP Address"};
    for (std::string* field : fields)
        field->clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "o", m_errors))
        return false;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (!NextToken(value, *fields[i])) {
            m_errors.AddError(16, "%s", kMissing[i]);
            return false;
        }
    }
    return true;
}

bool CSDPMediaLine::Validate() {
    m_port.clear();
    m_media.clear();
    m_numberOfPorts.clear();
    m_transport.clear();
    m_formats.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "m", m_errors))
        return false;
    if (!NextToken(value, m_media)) {
        m_errors.AddError(16, "Missing SDP Media Name");
        return false;
    }
    std::string port;
    if (!NextToken(value, port)) {
        m_errors.AddError(16, "Missing SDP Media Port");
        return false;
    }
    SplitAt(port, '/', m_port, m_numberOfPorts);
    if (!NextToken(value, m_transport)) {
        m_errors.AddError(16, "Missing SDP Media Transport");
        return false;
    }
    std::string format;
    while (NextToken(value, format))
        m_formats.push_back(format);
    return true;
}

bool CSDPConnectionDataLine::Validate() {
    m_networkType.clear();
    m_addressType.clear();
    m_address.clear();
    m_ttl.clear();
    m_numberOfAddresses.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "c", m_errors))
        return false;
    if (!NextToken(value, m_networkType)) {
        m_errors.AddError(16, "Missing SDP Connection Data");
        return false;
    }
    if (!NextToken(value, m_addressType)) {
        m_errors.AddError(16, "Missing SDP Address Type");
        return false;
    }
    std::string address;
    if (!NextToken(value, address)) {
        m_errors.AddError(16, "Missing SDP Address");
        return false;
    }
    std::string scope;
    if (SplitAt(address, '/', m_address, scope))
        SplitAt(scope, '/', m_ttl, m_numberOfAddresses);
    return true;
}

bool CSDPBandwidthLine::Validate() {
    m_bandwidthType.clear();
    m_bandwidthValue.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "b", m_errors))
        return false;
    std::string token;
    if (!NextToken(value, token)) {
        m_errors.AddError(16, "Missing SDP Bandwidth Data");
        return false;
    }
    if (!SplitAt(token, ':', m_bandwidthType, m_bandwidthValue)) {
        m_errors.AddError(15, "Invalid SDP Bandwidth Value (%s)", token.c_str());
        return false;
    }
    if (!siptext::IsAllDigits(m_bandwidthValue)) {
        m_errors.AddError(15, "Invalid SDP Bandwidth Value (%s)", m_bandwidthValue.c_str());
        return false;
    }
    return true;
}

bool CSDPEncryptionLine::Validate() {
    m_method.clear();
    m_key.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "k", m_errors))
        return false;
    std::string token;
    if (!NextToken(value, token)) {
        m_errors.AddError(16, "Missing SDP Encryption Data");
        return false;
    }
    SplitAt(token, ':', m_method, m_key);
    return true;
}

bool CSDPAttributeLine::Validate() {
    m_attributeName.clear();
    m_attributeValue.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "a", m_errors))
        return false;
    SplitAt(value, ':', m_attributeName, m_attributeValue);
    return true;
}

bool CSDPTimeLine::Validate() {
    m_startTime.clear();
    m_stopTime.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "t", m_errors))
        return false;
    if (!NextToken(value, m_startTime) || !NextToken(value, m_stopTime)) {
        m_errors.AddError(16, "Missing SDP Time Data");
        return false;
    }
    return true;
}

bool CSDPRepeatTimeLine::Validate() {
    m_repeatInterval.clear();
    m_activeDuration.clear();
    m_offsets.clear();
    std::string_view value;
    if (!SplitSdp(m_text, m_name, value, m_errors) || !CheckLetter(m_name, "r", m_errors))
        return false;
    if (!NextToken(value, m_repeatInterval) || !NextToken(value, m_activeDuration)) {
        m_errors.AddError(16, "Missing SDP Repeat Time Data");
        return false;
    }
    std::string offset;
    while (NextToken(value, offset))
        m_offsets.push_back(offset);
    return true;
}

std::unique_ptr<CSipMessageLine> CreateSdpLine(char letter, bool inMedia) {
    switch (letter) {
    case 'v':
        return std::make_unique<CSDPVersionLine>();
    case 'o':
        return std::make_unique<CSDPOriginLine>();
    case 's':
        return std::make_unique<CSDPNameLine>();
    case 'u':
        return std::make_unique<CSDPURILine>();
    case 'e':
        return std::make_unique<CSDPEMailLine>();
    case 'p':
        return std::make_unique<CSDPPhoneLine>();
    case 'm':
        return std::make_unique<CSDPMediaLine>();
    case 't':
        return std::make_unique<CSDPTimeLine>();
    case 'r':
        return std::make_unique<CSDPRepeatTimeLine>();
    case 'z':
        return std::make_unique<CSDPTimeZoneAdjustmentLine>();
    case 'i':
        if (inMedia)
            return std::make_unique<CSDPMediaTitleLine>();
        return std::make_unique<CSDPSessionInfoLine>();
    case 'c':
        if (inMedia)
            return std::make_unique<CSDPMediaConnectionLine>();
        return std::make_unique<CSDPSessionConnectionLine>();
    case 'b':
        if (inMedia)
            return std::make_unique<CSDPMediaBandwidthLine>();
        return std::make_unique<CSDPSessionBandwidthLine>();
    case 'k':
        if (inMedia)
            return std::make_unique<CSDPMediaEncryptionLine>();
        return std::make_unique<CSDPSessionEncryptionLine>();
    case 'a':
        if (inMedia)
            return std::make_unique<CSDPMediaAttributeLine>();
        return std::make_unique<CSDPSessionAttributeLine>();
    default:
        return std::make_unique<CSDPLine>(LINE_SDP_UNDEFINED);
    }
}
