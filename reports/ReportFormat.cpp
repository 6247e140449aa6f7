#include "reports/ReportFormat.h"

#include "core/Clock_Time.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"

#include <algorithm>
#include <chrono>

ReportTime ReportTimeNow() {
    using namespace std::chrono;
    CClock_Time clock;
    clock.SetTime(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    ClockSystemTime local;
    ReportTime time;
    if (!clock.GetSystemTime(local)) {
        time.valid = false;
        return time;
    }
    time.year = local.year;
    time.month = local.month;
    time.day = local.day;
    time.hour = local.hour;
    time.minute = local.minute;
    time.second = local.second;
    time.millisecond = local.milliseconds;
    return time;
}

std::string ReportTimeStamp(const ReportTime& time) {
    if (!time.valid)
        return {};
    return StrFormat("%02d:%02d:%02d %02d.%02d.%04d", time.hour, time.minute, time.second,
                     time.month, time.day, time.year);
}

int ReportTimeOfDay(const ReportTime& time) {
    return time.hour * 3600000 + time.minute * 60000 + time.second * 1000 + time.millisecond;
}

std::string ReportTextBanner(const std::string& version, const std::string& title,
                             const std::string& stamp) {
    return StrFormat("Vantora %s %s  -  Started: %s%s%s", version.c_str(), title.c_str(),
                     stamp.c_str(), kReportCrLf, kReportCrLf);
}

std::string ReportHtmlPreamble(const std::string& version, const std::string& title,
                               const std::string& heading, const std::string& stamp) {
    const char q = '"';
    const char* e = kReportCrLf;
    std::string text;
    StrAppendFormat(text, "<html>%s", e);
    StrAppendFormat(text, "<head>%s", e);
    StrAppendFormat(text, "<meta http-equiv=%cContent-Language%c content=%cen-us%c>%s", q, q, q, q,
                    e);
    StrAppendFormat(text,
                    "<meta http-equiv=%cContent-Type%c content=%ctext/html; "
                    "charset=windows-1252%c>%s",
                    q, q, q, q, e);
    StrAppendFormat(text,
                    "<meta name=%cGENERATOR%c content=%cBrightwell Technologies Vantora %s%c>%s", q,
                    q, q, version.c_str(), q, e);
    StrAppendFormat(text, "<title>Vantora %s - %s</title>%s", title.c_str(), stamp.c_str(), e);
    StrAppendFormat(text, "<body>%s", e);
    StrAppendFormat(text,
                    "<font face=%cPalatino Linotype%c size=%c4%c color=%c%s%c>Vantora Version %s "
                    "%s<br></font>%s",
                    q, q, q, q, q, kReportBannerColour, q, version.c_str(), heading.c_str(), e);
    StrAppendFormat(text,
                    "<font face=%cPalatino Linotype%c size=%c3%c color=%c%s%c>Started: "
                    "%s<p></font>%s",
                    q, q, q, q, q, kReportBannerColour, q, stamp.c_str(), e);
    StrAppendFormat(text, "<table>%s", e);
    return text;
}

std::string ReportHtmlCell(const char* colour, const std::string& value, int styleWidth,
                           int width) {
    const char q = '"';
    const char* e = kReportCrLf;
    std::string text;
    StrAppendFormat(text,
                    "  <td style=%cwidth: %dpt; border-style: none; border-width: medium; "
                    "padding-left: 5.4pt; padding-right: 5.4pt; padding-top: 0in; "
                    "padding-bottom: 0in%c vAlign=%cbottom%c width=%c%d%c height=%c15%c>",
                    q, styleWidth, q, q, q, q, width, q, q, q);
    StrAppendFormat(text,
                    "    <font face=%cPalatino Linotype%c color=%c%s%c><span style=%cFONT-SIZE: "
                    "10pt; COLOR: %s; FONT-FAMILY: Arial; mso-bidi-font-size: 10.0pt%c>%s",
                    q, q, q, colour, q, q, colour, q, e);
    StrAppendFormat(text, "    %s%s", value.c_str(), e);
    StrAppendFormat(text,
                    "    </span><span style=%cFONT-SIZE: 10pt; COLOR: %s; FONT-FAMILY: Arial; "
                    "mso-fareast-font-family: 'Arial Unicode MS'%c><o:p>%s",
                    q, colour, q, e);
    StrAppendFormat(text, "    </o:p>%s", e);
    StrAppendFormat(text, "    </span></font>%s", e);
    StrAppendFormat(text, "  </td>%s", e);
    return text;
}

std::string ReportHtmlTextCell(const char* colour, const std::string& value, int styleWidth,
                               int width) {
    return ReportHtmlCell(colour, EscapeHtmlText(value), styleWidth, width);
}

std::string ReportHtmlHeadingCell(const std::string& heading, int styleWidth, int width) {
    return ReportHtmlCell(kReportHeadingColour, "<u>" + heading + "</u>", styleWidth, width);
}

std::string ReportTabLine(std::span<const std::string> fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i != 0)
            line += '\t';
        line += EscapeTsvCell(fields[i]);
    }
    return line + "\n";
}

std::string ReportTextColumn(const std::string& value, int width, int cut) {
    const std::string text = EscapeTsvCell(value);
    std::string column(Utf8Prefix(text, static_cast<size_t>(std::max(cut, 0))));
    const size_t characters = Utf8CharacterCount(column);
    if (width > 0 && characters < static_cast<size_t>(width))
        column.append(static_cast<size_t>(width) - characters, ' ');
    return column;
}

std::string ReportRowColumn(const std::string& value, int width) {
    return ReportTextColumn(value, width, width - 1);
}

std::string ReportHeadingColumn(const std::string& title, int width) {
    return StrFormat("%-*.*s", width, width, title.c_str());
}

std::string ReportTrailer(int format, const std::string& stamp) {
    const char q = '"';
    const char* e = kReportCrLf;
    switch (format) {
    case kReportFormatHtml: {
        std::string text;
        StrAppendFormat(text, "</table>%s", e);
        StrAppendFormat(text, "<p>%s", e);
        StrAppendFormat(text,
                        "<font face=%cPalatino Linotype%c size=%c3%c color=%c%s%c>Concluded: "
                        "%s<p></font>%s",
                        q, q, q, q, q, kReportBannerColour, q, stamp.c_str(), e);
        StrAppendFormat(text, "</body>%s", e);
        StrAppendFormat(text, "</html>%s", e);
        return text;
    }
    case kReportFormatText:
        return StrFormat("%sConcluded: %s%s", e, stamp.c_str(), e);
    default:
        return {};
    }
}
