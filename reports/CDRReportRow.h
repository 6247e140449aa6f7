#pragma once

#include <array>
#include <string>

class CVoIPCall;
struct ReportHeaderInfo;

// One call data record: the eleven texts of a finished call that the CDR report prints.
class CCDRReportRow {
public:
    static constexpr int kFieldCount = 11;

    // Gathers the texts and the row colour of the call.
    void Fill(CVoIPCall& call);
    const std::string& Field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    // The row in an output form; "" for a form that is none of the three.
    std::string Line(int format) const;

    // The CDR header in an output form.
    static std::string Header(int format, const ReportHeaderInfo& info);

private:
    std::array<std::string, kFieldCount> m_fields;
    const char* m_colour = "#808080";
    bool m_underlineStatus = false;
};

// "%H:%M:%S %m.%d.%Y" of calendar seconds in local time; empty for 0.
std::string FormatCDRTime(long long seconds);
