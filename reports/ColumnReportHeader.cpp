#include "reports/ColumnReportHeader.h"

#include "platform/StrFormat.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"

namespace {

std::string TextHead(const ReportHeadLayout& layout, const ReportHeaderInfo& info) {
    std::string text = StrFormat("%s%s", layout.textTitle, kReportCrLf);
    StrAppendFormat(text, "Started: %s%s%s", info.stamp.c_str(), kReportCrLf, kReportCrLf);
    // Every line of a fixed-width file ends in CR LF, the column and rule lines too.
    for (const ReportHeadColumn& column : layout.textColumns)
        text += ReportHeadingColumn(column.title, column.width);
    text += kReportCrLf;
    for (const ReportHeadColumn& column : layout.textColumns)
        text +=
            ReportHeadingColumn(std::string(static_cast<size_t>(column.dashes), '-'), column.width);
    text += kReportCrLf;
    return text;
}

std::string TabHead(const ReportHeadLayout& layout) {
    std::string text;
    if (!layout.tabTitles.empty()) {
        for (const char* title : layout.tabTitles)
            text += std::string(text.empty() ? "" : "\t") + title;
    } else {
        for (const ReportHeadColumn& column : layout.textColumns)
            text += std::string(text.empty() ? "" : "\t") + column.title;
    }
    text += "\n";
    return text;
}

std::string HtmlHead(const ReportHeadLayout& layout, const ReportHeaderInfo& info) {
    std::string text =
        ReportHtmlPreamble(info.version, layout.htmlTitle, layout.bannerWords, info.stamp);
    StrAppendFormat(text, "<tr>%s", kReportCrLf);
    for (const ReportHeadColumn& column : layout.htmlColumns)
        text += ReportHtmlHeadingCell(column.htmlTitle != nullptr ? column.htmlTitle : column.title,
                                      column.styleWidth, column.widthAttribute);
    StrAppendFormat(text, "</tr>%s", kReportCrLf);
    return text;
}

} // namespace

std::string ColumnReportHeader(const ReportHeadLayout& layout, int format,
                               const ReportHeaderInfo& info) {
    switch (format) {
    case kReportFormatHtml:
        return HtmlHead(layout, info);
    case kReportFormatText:
        return TextHead(layout, info);
    case kReportFormatTab:
        return TabHead(layout);
    default:
        return {};
    }
}
