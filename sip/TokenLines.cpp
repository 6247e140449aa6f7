#include "sip/TokenLines.h"

#include "sip/SipText.h"

#include <array>

using siptext::EqualsNoCase;

namespace {

// Appends tokens while the value is not empty and a token can be read.
void ReadTokens(std::string_view& rest, std::vector<std::string>& items) {
    std::string token;
    while (!rest.empty() && CSipMessageLine::NextToken(rest, token))
        items.push_back(token);
}

// Reads ';' parameters until one cannot be read; they are not kept.
void SkipParameters(std::string_view& rest) {
    std::string name, value;
    while (CSipMessageLine::NextParameter(rest, name, value, ";")) {
    }
}

template <std::size_t N>
bool IsOneOf(std::string_view value, const std::array<const char*, N>& words) {
    for (const char* word : words) {
        if (EqualsNoCase(value, word))
            return true;
    }
    return false;
}

// Reads the Call-ID at the start of `rest`: a word, or two joined by '@', whose characters
// include '<', '>', '(', ')', '"' and '\'', so it runs to the first blank or the first ';', ','
// or '=' (none of which a Call-ID may hold). Two Call-IDs that differ in any character are two
// dialogs.
bool NextCallID(std::string_view& rest, std::string& callID) {
    rest = siptext::TrimLeft(rest);
    std::size_t length = 0;
    while (length < rest.size()) {
        const char c = rest[length];
        if (c == ' ' || c == '\t' || c == ';' || c == ',' || c == '=')
            break;
        ++length;
    }
    if (length == 0 || length > CSipMessageLine::kMaxTokenLength)
        return false;
    callID.assign(rest.substr(0, length));
    rest.remove_prefix(length);
    return true;
}

const std::string* TagAt(const std::vector<std::string>& tags, std::size_t index) {
    return index < tags.size() ? &tags[index] : nullptr;
}

} // namespace

bool CCallIDLine::Validate() {
    m_callID.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Call-ID", "i", true, NameReport::LineText))
        return false;
    if (!NextCallID(value, m_callID)) {
        m_errors.AddError(16, "Missing Data (%s)", "Call ID");
        return false;
    }
    return CheckNothingLeft(value);
}

bool CAcmeCallIDLine::Validate() {
    m_callID.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Acme-Call-ID", nullptr, false, NameReport::LineText))
        return false;
    if (!NextCallID(value, m_callID)) {
        m_errors.AddError(16, "Missing Data (%s)", "Acme Packet Call ID");
        return false;
    }
    return CheckNothingLeft(value);
}

bool CContentDispositionLine::Validate() {
    m_dispositionType.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Content-Disposition", nullptr, false))
        return false;
    if (!NextToken(value, m_dispositionType)) {
        m_errors.AddError(16, "No Disposition Type Data");
        return false;
    }
    // The disposition parameters are neither read nor checked.
    return true;
}

bool CContentEncodingLine::Validate() {
    m_codings.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Content-Encoding", "e", false))
        return false;
    ReadTokens(value, m_codings);
    if (m_codings.empty()) {
        m_errors.AddError(16, "No Encoding Type Data");
        return false;
    }
    return CheckNothingLeft(value);
}

bool CContentFunctionLine::Validate() {
    m_function.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Content-Function", nullptr, false))
        return false;
    if (!NextToken(value, m_function)) {
        m_errors.AddError(16, "No Function Type Data");
        return false;
    }
    return CheckNothingLeft(value);
}

bool CContentTypeLine::Validate() {
    m_mediaType.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Content-Type", "c", true))
        return false;
    if (!NextToken(value, m_mediaType)) {
        m_errors.AddError(16, "Missing Data (%s)", "Content Type");
        return false;
    }
    SkipParameters(value);
    return CheckNothingLeft(value);
}

namespace {

// Encryption and Event: a token, then parameters that must all be readable.
bool ReadSchemeAndParameters(std::string_view value, std::string& scheme, const char* missing,
                             const std::string& name, CErrorMessages& errors) {
    if (!CSipMessageLine::NextToken(value, scheme)) {
        errors.AddError(16, "%s", missing);
        return false;
    }
    std::string parameterName, parameterValue;
    while (!value.empty()) {
        if (!CSipMessageLine::NextParameter(value, parameterName, parameterValue, ";,")) {
            errors.AddError(23, "Bad parameter format in '%s' field", name.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

bool CEncryptionLine::Validate() {
    m_scheme.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Encryption", nullptr, false))
        return false;
    return ReadSchemeAndParameters(value, m_scheme, "No Encryption Type", m_name, m_errors);
}

bool CEventLine::Validate() {
    m_eventType.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Event", nullptr, false))
        return false;
    return ReadSchemeAndParameters(value, m_eventType, "No Event Type", m_name, m_errors);
}

bool CHideLine::Validate() {
    static constexpr std::array<const char*, 2> kHideValues = {"route", "hop"};
    m_hideValue.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Hide", nullptr, false))
        return false;
    std::string token;
    if (!NextToken(value, token)) {
        m_errors.AddError(16, "No Hide Type");
        return false;
    }
    if (!IsOneOf(token, kHideValues)) {
        m_errors.AddError(25, "Illegal field value (%s) in '%s' field", token.c_str(),
                          m_name.c_str());
        return false;
    }
    m_hideValue = token;
    return CheckNothingLeft(value);
}

bool CPriorityLine::Validate() {
    static constexpr std::array<const char*, 4> kPriorities = {"emergency", "urgent", "normal",
                                                               "non-urgent"};
    m_priority.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Priority", nullptr, false))
        return false;
    std::string token;
    if (!NextToken(value, token)) {
        m_errors.AddError(16, "No Priority Data");
        return false;
    }
    if (!IsOneOf(token, kPriorities)) {
        m_errors.AddError(17, "Illegal value (%s) in '%s' field", token.c_str(), m_name.c_str());
        return false;
    }
    m_priority = token;
    return CheckNothingLeft(value);
}

bool CInReplyToLine::Validate() {
    m_callIds.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "In-Reply-To", nullptr, false))
        return false;
    ReadTokens(value, m_callIds);
    return CheckNothingLeft(value);
}

namespace {

// Proxy-Require and Require: a list of at least one option tag.
bool ReadRequiredTags(std::string_view& value, std::vector<std::string>& tags, const char* missing,
                      const std::string& name, CErrorMessages& errors) {
    if (value.empty()) {
        errors.AddError(16, "%s", missing);
        return false;
    }
    std::string_view probe = value;
    std::string token;
    if (!CSipMessageLine::NextToken(probe, token)) {
        const std::string shown(value);
        errors.AddError(15, "Invalid data (%s) in '%s' field", shown.c_str(), name.c_str());
        return false;
    }
    ReadTokens(value, tags);
    return true;
}

} // namespace

bool CProxyRequireLine::Validate() {
    m_optionTags.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Proxy-Require", nullptr, false))
        return false;
    return ReadRequiredTags(value, m_optionTags, "No Proxy-Require Data", m_name, m_errors) &&
           CheckNothingLeft(value);
}

bool CRequireLine::Validate() {
    m_optionTags.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Require", nullptr, false))
        return false;
    return ReadRequiredTags(value, m_optionTags, "No Require Data", m_name, m_errors) &&
           CheckNothingLeft(value);
}

const std::string* CRequireLine::GetOptionTag(std::size_t index) const {
    return TagAt(m_optionTags, index);
}

bool CResponseKeyLine::Validate() {
    m_keyScheme.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Response-Key", nullptr, false))
        return false;
    if (!NextToken(value, m_keyScheme)) {
        m_errors.AddError(16, "No Response-Key Data");
        return false;
    }
    SkipParameters(value);
    return CheckNothingLeft(value);
}

bool CSupportedLine::Validate() {
    m_optionTags.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Supported", "k", true))
        return false;
    ReadTokens(value, m_optionTags);
    return CheckNothingLeft(value);
}

const std::string* CSupportedLine::GetOptionTag(std::size_t index) const {
    return TagAt(m_optionTags, index);
}

bool CUnsupportedLine::Validate() {
    m_optionTags.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Unsupported", nullptr, false))
        return false;
    if (value.empty()) {
        m_errors.AddError(16, "No Unsupported Data");
        return false;
    }
    ReadTokens(value, m_optionTags);
    return CheckNothingLeft(value);
}
