#include "reports/CallReportRows.h"

#include "calls/VoIPCall.h"
#include "platform/StrFormat.h"
#include "reports/CallSummary.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"

#include <array>
#include <vector>

namespace {

using S = CCallSummary;

// One column: its headings in each form, its widths and the record field it prints.
struct CallReportColumn {
    std::string tabHeading;
    std::string htmlHeading;
    int headStyleWidth;
    int headWidth;
    int rowStyleWidth;
    int rowWidth;
    S::Field field;
    int textWidth;
    std::array<std::string, 4> lines; // fixed-width heading lines 1 to 4
};

struct CallColumn {
    const char* tab;
    const char* html;
    int headStyle, headWidth, rowStyle, rowWidth;
    S::Field field;
    int textWidth;
    const char* line1;
    const char* line2;
};

constexpr CallColumn kCallColumns[] = {
    {"Call Duration", "Call Duration", 100, 100, 100, 100, S::duration, 9, "Call", "Duration"},
    {"Call Started", "Call Started", 500, 300, 500, 500, S::startTime, 20, "Call", "Started"},
    {"Call Stopped", "Call Stopped", 500, 300, 500, 500, S::endTime, 20, "Call", "Stopped"},
    {"Pass / Fail", "Pass Fail", 80, 80, 100, 100, S::result, 7, "Pass", "Fail"},
    {"Error Code", "Error Code", 60, 60, 100, 100, S::errorCode, 6, "Error", "Code"},
    {"Protocol", "Protocol", 60, 60, 100, 100, S::protocol, 9, "Call", "Protocol"},
    {"Source IP Address", "Source IP Address", 120, 120, 120, 120, S::sourceAddress, 17, "Source",
     "IP Address"},
    {"Source ID / E.164 Alias", "Source ID / E.164", 5000, 220, 500, 220, S::sourceId, 27, "Source",
     "ID / E.164 Alias"},
    {"Source Name / H.323 ID", "Source Name / H.323 ID", 500, 220, 500, 220, S::sourceName, 27,
     "Source", "Name / H.323 ID"},
    {"Dest IP Address", "Dest. IP Address", 120, 120, 120, 120, S::destAddress, 17, "Dest",
     "IP Address "},
    {"Dest ID / E.164 Alias", "Dest. ID / E.164", 500, 220, 500, 220, S::destId, 27, "Dest",
     "ID / E.164 Alias"},
    {"Dest Name / H.323 ID", "Dest. Name / H.323 ID", 500, 220, 500, 220, S::destName, 27, "Dest",
     "Name / H.323 ID"},
    {"Call ID", "Call ID", 500, 220, 500, 220, S::callId, 33, "Call", "ID"},
    {"Conference ID", "Conference ID", 160, 75, 500, 160, S::confId, 33, "Conference", "ID"},
};

// One column of a stream group, named after the group's words.
struct StreamColumn {
    const char* tab;  // "Average Jitter (ms)"
    const char* html; // "Avg Jitter"
    int offset;       // from the group's first basic field; -1 and -2 for the reported figures
    int textWidth;
    const char* line3;
    const char* line4;
    bool audioOnly;
};

constexpr StreamColumn kStreamColumns[] = {
    {"Format", "Format", 0, 13, "Format", " ", false},
    {"Packets", "Packets", 1, 13, "Packets", " ", false},
    {"Average Jitter (ms)", "Avg Jitter", 2, 13, "Average", "Jitter (ms)", false},
    {"Lowest Jitter (ms)", "Low Jitter", 3, 13, "Low", "Jitter (ms)", false},
    {"Highest Jitter (ms)", "High Jitter", 4, 13, "High", "Jitter (ms)", false},
    {"Average Interval (ms)", "Avg Interval (ms)", 5, 14, "Average", "Interval (ms)", false},
    {"Lowest Interval (ms)", "Low Interval (ms)", 6, 14, "Low", "Interval (ms)", false},
    {"Highest Interval (ms)", "High Interval (ms)", 7, 14, "High", "Interval (ms)", false},
    {"R Factor", "R Factor", 8, 13, "R Factor", " ", true},
    {"MOS", "MOS", 9, 13, "MOS", " ", true},
    {"Packets Lost", "Lost Packets", 10, 13, "Packets", "Lost", false},
    {"RTCP Reported Jitter (ms)", "RTCP Reported Jitter (ms)", -1, 14, "RTCP Reported",
     "Jitter (ms)", false},
    {"RTCP Reported Lost Packets", "RTCP Reported Lost Packets", -2, 14, "RTCP Reported",
     "Lost Packets", false},
};

struct StreamGroup {
    const char* words; // "Source Audio"
    const char* side;  // heading line 1
    const char* medium;
    S::Field basic;
    S::Field reported;
    bool audio;
};

constexpr StreamGroup kStreamGroups[] = {
    {"Source Audio", "Source", "Audio", S::srcAudioFormat, S::srcAudioReportedJitter, true},
    {"Dest Audio", "Destination", "Audio", S::dstAudioFormat, S::dstAudioReportedJitter, true},
    {"Source Video", "Source", "Video", S::srcVideoFormat, S::srcVideoReportedJitter, false},
    {"Dest Video", "Destination", "Video", S::dstVideoFormat, S::dstVideoReportedJitter, false},
};

S::Field StreamField(const StreamGroup& group, const StreamColumn& column) {
    if (column.offset == -1)
        return group.reported;
    if (column.offset == -2)
        return static_cast<S::Field>(group.reported + 1);
    // A video group has no R factor and MOS: its lost packets follow the intervals.
    const int offset = !group.audio && column.offset == 10 ? 8 : column.offset;
    return static_cast<S::Field>(group.basic + offset);
}

std::vector<CallReportColumn> BuildColumns() {
    std::vector<CallReportColumn> columns;
    for (const CallColumn& c : kCallColumns)
        columns.push_back({c.tab,
                           c.html,
                           c.headStyle,
                           c.headWidth,
                           c.rowStyle,
                           c.rowWidth,
                           c.field,
                           c.textWidth,
                           {c.line1, c.line2, " ", " "}});
    for (const StreamGroup& group : kStreamGroups) {
        for (const StreamColumn& c : kStreamColumns) {
            if (c.audioOnly && !group.audio)
                continue;
            columns.push_back({StrFormat("%s %s", group.words, c.tab),
                               StrFormat("%s %s", group.words, c.html),
                               160,
                               75,
                               100,
                               100,
                               StreamField(group, c),
                               c.textWidth,
                               {group.side, group.medium, c.line3, c.line4}});
        }
    }
    return columns;
}

const std::vector<CallReportColumn>& Columns() {
    static const std::vector<CallReportColumn> columns = BuildColumns();
    return columns;
}

std::string TextHeader(const ReportHeaderInfo& info) {
    std::string text = ReportTextBanner(info.version, info.title, info.stamp);
    for (size_t line = 0; line < 4; ++line) {
        for (const CallReportColumn& column : Columns())
            text += ReportHeadingColumn(column.lines[line], column.textWidth);
        text += kReportCrLf;
    }
    for (const CallReportColumn& column : Columns())
        text += ReportHeadingColumn(std::string(static_cast<size_t>(column.textWidth - 1), '-'),
                                    column.textWidth);
    text += kReportCrLf;
    return text;
}

std::string TabHeader() {
    std::string text;
    for (const CallReportColumn& column : Columns())
        text += column.tabHeading + "\t";
    text += "\n";
    return text;
}

std::string HtmlHeader(const ReportHeaderInfo& info) {
    std::string text = ReportHtmlPreamble(info.version, info.title, info.title, info.stamp);
    // The heading cells stand in a row of their own, opened and closed like every other row.
    text += StrFormat("<tr>%s", kReportCrLf);
    for (const CallReportColumn& column : Columns())
        text += ReportHtmlHeadingCell(column.htmlHeading, column.headStyleWidth, column.headWidth);
    text += StrFormat("</tr>%s", kReportCrLf);
    return text;
}

std::string TextRow(const CCallSummary& summary) {
    std::string text;
    text.reserve(CallReportRows::kTextRowWidth + 2);
    for (const CallReportColumn& column : Columns())
        text += ReportRowColumn(summary[column.field], column.textWidth);
    text += kReportCrLf;
    return text;
}

std::string HtmlRow(const CCallSummary& summary, const char* colour) {
    std::string text = StrFormat("<tr>%s", kReportCrLf);
    for (const CallReportColumn& column : Columns())
        text += ReportHtmlTextCell(colour, summary[column.field], column.rowStyleWidth,
                                   column.rowWidth);
    // Closed, so that the next row does not open inside this one.
    text += StrFormat("</tr>%s", kReportCrLf);
    return text;
}

} // namespace

namespace CallReportRows {

std::string Header(int format, const ReportHeaderInfo& info) {
    switch (format) {
    case kReportFormatHtml:
        return HtmlHeader(info);
    case kReportFormatText:
        return TextHeader(info);
    case kReportFormatTab:
        return TabHeader();
    default:
        return {};
    }
}

std::string Row(const CCallSummary& summary, int format, const char* colour, int layout) {
    switch (format) {
    case kReportFormatHtml:
        return HtmlRow(summary, colour);
    case kReportFormatText:
        return TextRow(summary);
    case kReportFormatTab: {
        std::string line;
        return summary.FormatTabText(line, layout);
    }
    default:
        return {};
    }
}

} // namespace CallReportRows

const char* ReportRowColour(const CVoIPCall& call) {
    if (!call.HasError())
        return "#808080";
    switch (call.GetErrorCode()) {
    case 9:  // registration expired
    case 17: // call start-up timeout
    case 18: // call idle timeout
    case 19: // call shutdown timeout
        return "#000000";
    default:
        return "#FF0000";
    }
}
