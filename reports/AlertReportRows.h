#pragma once

#include <array>
#include <string>

class CAlertAlarm;
struct ReportHeaderInfo;

// One row of the Alert or Alarm Summary: an alert or alarm as the main view lists it, in the
// eight columns of the kind's head.
class CAlertReportRow {
public:
    static constexpr int kFieldCount = 8;

    void Fill(const CAlertAlarm& record);
    const std::string& Field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    // The row in an output form; "" for a form that is none of the three.
    std::string Line(int format) const;

    // The header of the Alert (`alarm` false) or Alarm Summary in an output form.
    static std::string Header(bool alarm, int format, const ReportHeaderInfo& info);

private:
    std::array<std::string, kFieldCount> m_fields;
};
