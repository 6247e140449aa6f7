#include "sip/ErrorMessages.h"

#include "platform/StrFormat.h"

#include <algorithm>
#include <cstdarg>

const char* GetSeverityName(int severity) {
    switch (severity) {
    case 0:
        return "<Unknown>";
    case SEVERITY_INFORMATION:
        return "Information";
    case SEVERITY_WARNING:
        return "Warning";
    case SEVERITY_ERROR:
        return "Error";
    case 999:
        return "<Undefined>";
    default:
        return "<??????}";
    }
}

const std::string& CErrorMessage::GetFormattedText() {
    m_formattedText =
        StrFormat("%s - %03d: %s", GetSeverityName(m_severity), m_code, m_text.c_str());
    return m_formattedText;
}

void CErrorMessages::AddError(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Add(SEVERITY_ERROR, code, StrFormatV(format, args));
    va_end(args);
}

void CErrorMessages::AddWarning(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Add(SEVERITY_WARNING, code, StrFormatV(format, args));
    va_end(args);
}

void CErrorMessages::AddInformation(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Add(SEVERITY_INFORMATION, code, StrFormatV(format, args));
    va_end(args);
}

void CErrorMessages::Add(int severity, int code, std::string text) {
    m_entries.emplace_back(severity, code, std::move(text));
}

CErrorMessage* CErrorMessages::GetAt(std::ptrdiff_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return nullptr;
    return &m_entries[static_cast<std::size_t>(index)];
}

const CErrorMessage* CErrorMessages::GetAt(std::ptrdiff_t index) const {
    return const_cast<CErrorMessages*>(this)->GetAt(index);
}

std::size_t CErrorMessages::CountBySeverity(int severity) const {
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [severity](const CErrorMessage& entry) {
            return entry.GetSeverity() == severity;
        }));
}

bool CErrorMessages::HasCode(int code) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [code](const CErrorMessage& entry) { return entry.GetCode() == code; });
}
