#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The numbered problem list that every SIP line and message keeps. Severities: 1 information,
// 2 warning, 3 error.

enum ErrorSeverity : int {
    SEVERITY_INFORMATION = 1,
    SEVERITY_WARNING = 2,
    SEVERITY_ERROR = 3,
};

// "Information", "Warning", "Error", "<Unknown>" (0), "<Undefined>" (999), "<??????}" otherwise.
const char* GetSeverityName(int severity);

class CErrorMessage {
public:
    CErrorMessage(int severity, int code, std::string text)
        : m_severity(severity), m_code(code), m_text(std::move(text)) {}

    int GetSeverity() const { return m_severity; }
    int GetCode() const { return m_code; }
    const std::string& GetText() const { return m_text; }

    // "<severity name> - <code, three digits>: <text>".
    const std::string& GetFormattedText();

private:
    int m_severity;
    int m_code;
    std::string m_text;
    std::string m_formattedText;
};

class CErrorMessages {
public:
    // The format is this system's own text; wire data goes in as %s arguments only.
    void AddError(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void AddWarning(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void AddInformation(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Appends an entry whose text is already formatted (a problem copied from a line).
    void Add(int severity, int code, std::string text);

    // The entry at `index`, or null when the index is out of range.
    CErrorMessage* GetAt(std::ptrdiff_t index);
    const CErrorMessage* GetAt(std::ptrdiff_t index) const;
    std::size_t GetCount() const { return m_entries.size(); }
    std::size_t CountBySeverity(int severity) const;
    // Whether an entry with this code is in the list (of any severity).
    bool HasCode(int code) const;
    void RemoveAll() { m_entries.clear(); }

private:
    std::vector<CErrorMessage> m_entries;
};
