#include "reports/AlertReportRows.h"

#include "core/TextHelpers.h"
#include "media/AlertAlarm.h"
#include "platform/StrFormat.h"
#include "reports/ColumnReportHeader.h"
#include "reports/ReportFormat.h"

namespace {

struct AlertColumn {
    int width;
    int styleWidth;
    int widthAttribute;
};

constexpr AlertColumn kAlertColumns[CAlertReportRow::kFieldCount] = {
    {26, 120, 120}, {50, 450, 450}, {12, 80, 80},   {12, 80, 80},
    {22, 80, 80},   {22, 110, 110}, {22, 110, 110}, {26, 140, 140},
};

constexpr const char* kAlertRowColour = "#808080";

ReportHeadLayout MakeLayout(bool alarm) {
    ReportHeadLayout l;
    l.textTitle = alarm ? "Vantora Alarm Summary Report" : "Vantora Alert Summary Report";
    l.htmlTitle = alarm ? "Alarm Summary Report" : "Alert Summary Report";
    l.bannerWords = l.htmlTitle;
    const char* second = alarm ? "Alarm" : "Alert";
    l.textColumns = {
        {"Timestamp", nullptr, 26, 9, 120, 120},
        {second, nullptr, 50, 5, 450, 450},
        {"Threshold", nullptr, 12, 10, 80, 80},
        {"Value", nullptr, 12, 10, 80, 80},
        {"User", nullptr, 22, 14, 80, 80},
        {"Source Address", nullptr, 22, 14, 110, 110},
        {"Dest. Address", "Destination Address", 22, 13, 110, 110},
        {"Call/Conference ID", nullptr, 26, 18, 140, 140},
    };
    l.htmlColumns = l.textColumns;
    return l;
}

std::string Address(const std::string& address, int port) {
    return port != 0 ? StrFormat("%s:%d", address.c_str(), port) : address;
}

std::string Figure(double value) {
    std::string out;
    FormatDecimalThousandsString(value, 2, out);
    return out;
}

} // namespace

void CAlertReportRow::Fill(const CAlertAlarm& record) {
    m_fields = {record.GetTime().FormatDateTime(),
                record.GetText(),
                Figure(record.GetThreshold()),
                Figure(record.GetValue()),
                record.GetSourceID(),
                Address(record.GetSourceAddress(), record.GetSourcePort()),
                Address(record.GetDestAddress(), record.GetDestPort()),
                record.GetCallID()};
}

std::string CAlertReportRow::Line(int format) const {
    switch (format) {
    case kReportFormatText: {
        std::string text;
        for (int i = 0; i < kFieldCount; ++i)
            text += ReportRowColumn(m_fields[static_cast<size_t>(i)], kAlertColumns[i].width);
        return text + kReportCrLf;
    }
    case kReportFormatTab:
        return ReportTabLine(m_fields);
    case kReportFormatHtml: {
        std::string text = StrFormat("<tr>%s", kReportCrLf);
        for (int i = 0; i < kFieldCount; ++i)
            text +=
                ReportHtmlTextCell(kAlertRowColour, m_fields[static_cast<size_t>(i)],
                                   kAlertColumns[i].styleWidth, kAlertColumns[i].widthAttribute);
        return text + StrFormat("</tr>%s", kReportCrLf);
    }
    default:
        return {};
    }
}

std::string CAlertReportRow::Header(bool alarm, int format, const ReportHeaderInfo& info) {
    static const ReportHeadLayout alert = MakeLayout(false);
    static const ReportHeadLayout alarmLayout = MakeLayout(true);
    return ColumnReportHeader(alarm ? alarmLayout : alert, format, info);
}
