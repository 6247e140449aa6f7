#pragma once

#include <span>
#include <string>

// Output forms of a report file.
inline constexpr int kReportFormatHtml = 0;
inline constexpr int kReportFormatText = 1;
inline constexpr int kReportFormatTab = 2;

// Roll-over rules of a report file.
inline constexpr int kReportBySize = 1;
inline constexpr int kReportByPeriod = 2;
inline constexpr int kReportByTimeOfDay = 3;

// HTML and fixed-width lines end in CR LF, tab-separated ones in a bare line feed.
inline constexpr const char* kReportCrLf = "\r\n";

inline constexpr const char* kReportHeadingColour = "#808080";
inline constexpr const char* kReportBannerColour = "#000080";

// A local date and time to the millisecond, as the report files print it.
struct ReportTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool valid = true; // false when the clock could not be read as local time
};

// The system clock as local time.
ReportTime ReportTimeNow();

// "%H:%M:%S %m.%d.%Y" of the time; empty when it is not valid.
std::string ReportTimeStamp(const ReportTime& time);
// Milliseconds since local midnight.
int ReportTimeOfDay(const ReportTime& time);

// The text banner of the fixed-width headers: the banner line and an empty line.
std::string ReportTextBanner(const std::string& version, const std::string& title,
                             const std::string& stamp);
// The opening lines of every HTML header, up to and including "<table>".
std::string ReportHtmlPreamble(const std::string& version, const std::string& title,
                               const std::string& heading, const std::string& stamp);
// One table cell: `styleWidth` points wide with the width attribute `width`.
std::string ReportHtmlCell(const char* colour, const std::string& value, int styleWidth, int width);
// A row cell whose value is text from the wire: escaped, so that it shows as written and can
// neither open nor close markup of the page.
std::string ReportHtmlTextCell(const char* colour, const std::string& value, int styleWidth,
                               int width);
// A heading cell: grey, the heading underlined.
std::string ReportHtmlHeadingCell(const std::string& heading, int styleWidth, int width);
// A row of a tab-separated report: the values as plain text, a TAB between two, a line feed.
std::string ReportTabLine(std::span<const std::string> fields);
// A value of a fixed-width row (escaped as a tab-separated cell is): left-aligned in `width`
// characters and cut at `cut` characters. Both count UTF-8 characters, so a cut never splits one
// and a column of accented names stays as wide as one of plain names.
std::string ReportTextColumn(const std::string& value, int width, int cut);
// The same cut at `width` - 1, so that a blank always follows the value.
std::string ReportRowColumn(const std::string& value, int width);
// A title of a fixed-width heading line: left-aligned in `width` characters and cut at `width`.
std::string ReportHeadingColumn(const std::string& title, int width);

// What a close writes after the last row, by output form (nothing for tab-separated files).
std::string ReportTrailer(int format, const std::string& stamp);
