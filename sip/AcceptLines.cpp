#include "sip/AcceptLines.h"

#include "sip/SipText.h"

namespace {

// How the parameters of one accepted item are checked.
enum class QRule {
    AnyParameter, // Accept: any parameter; a valid q ends the item's parameters
    OnlyQ,        // Accept-Encoding and Accept-Language: q is the only parameter
};

// The shared grammar of the Accept lines: items, each followed by ';' parameters.
bool ReadAcceptList(std::string_view value, std::vector<std::string>& items, const char* header,
                    QRule rule, const std::string& lineText, CErrorMessages& errors) {
    std::string_view rest = value;
    while (!rest.empty()) {
        const std::size_t before = rest.size();
        std::string item;
        const bool taken = CSipMessageLine::NextToken(rest, item);
        if (taken)
            items.push_back(item);
        if (!taken && (rest.empty() || rest.front() != ';')) {
            const std::string shown = rule == QRule::AnyParameter ? lineText : std::string(rest);
            errors.AddError(11,
                            "Parsing Error: Don't know how to handle the remainder of the line "
                            "(%s) in %s (bad format?)",
                            shown.c_str(), header);
            return false;
        }
        while (!rest.empty() && rest.front() == ';') {
            std::string name, parameter;
            const bool read = CSipMessageLine::NextParameter(rest, name, parameter, ";");
            if (!read) {
                if (name.empty() && !parameter.empty())
                    errors.AddError(23, "Bad parameter format, missing token (%s=%s) in '%s' field",
                                    name.c_str(), parameter.c_str(), header);
                else if (!name.empty() && parameter.empty())
                    errors.AddError(23, "Bad parameter format, missing value (%s=%s) in '%s' field",
                                    name.c_str(), parameter.c_str(), header);
                if (rule == QRule::OnlyQ)
                    continue;
            }
            if (rule == QRule::OnlyQ && name != "q") {
                errors.AddError(25, "Illegal parameter (%s=%s) in '%s' field", name.c_str(),
                                parameter.c_str(), header);
                return false;
            }
            if (name == "q") {
                if (!CSipMessageLine::IsQValue(parameter)) {
                    errors.AddError(15, "Invalid qvalue parameter (%s) in '%s' field",
                                    parameter.c_str(), header);
                    return false;
                }
                if (rule == QRule::AnyParameter)
                    break;
            }
        }
        if (rest.size() == before)
            break; // nothing could be read: the loop would not move on
    }
    return true;
}

} // namespace

bool CAcceptLine::Validate() {
    m_mediaRanges.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Accept", nullptr, false, NameReport::LineText))
        return false;
    return ReadAcceptList(value, m_mediaRanges, "Accept", QRule::AnyParameter, m_text, m_errors);
}

bool CAcceptEncodingLine::Validate() {
    m_codings.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Accept-Encoding", nullptr, false, NameReport::LineText))
        return false;
    return ReadAcceptList(value, m_codings, "Accept-Encoding", QRule::OnlyQ, m_text, m_errors);
}

bool CAcceptLanguageLine::Validate() {
    m_languageRanges.clear();
    std::string_view value;
    if (!TakeHeaderValue(value, "Accept-Language", nullptr, false, NameReport::LineText))
        return false;
    return ReadAcceptList(value, m_languageRanges, "Accept-Language", QRule::OnlyQ, m_text,
                          m_errors);
}

namespace {

// Allow and Allow-Events: at least one token, then only tokens.
bool ReadRequiredTokens(std::string_view value, std::vector<std::string>& items, const char* header,
                        CErrorMessages& errors, std::string_view& left) {
    std::string_view rest = value;
    std::string token;
    if (!CSipMessageLine::NextToken(rest, token)) {
        errors.AddError(16, "%s field missing method data", header);
        return false;
    }
    items.push_back(token);
    while (!rest.empty() && CSipMessageLine::NextToken(rest, token))
        items.push_back(token);
    left = rest;
    return true;
}

} // namespace

bool CAllowLine::Validate() {
    m_methods.clear();
    std::string_view value, left;
    if (!TakeHeaderValue(value, "Allow", nullptr, false, NameReport::LineText))
        return false;
    return ReadRequiredTokens(value, m_methods, "Allow", m_errors, left) && CheckNothingLeft(left);
}

bool CAllowEventsLine::Validate() {
    m_eventPackages.clear();
    std::string_view value, left;
    if (!TakeHeaderValue(value, "Allow-Events", nullptr, false, NameReport::LineText))
        return false;
    return ReadRequiredTokens(value, m_eventPackages, "Allow-Events", m_errors, left) &&
           CheckNothingLeft(left);
}
