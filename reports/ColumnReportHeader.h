#pragma once

#include <string>
#include <vector>

struct ReportHeaderInfo;

// The heads of the reports whose columns have one title and one width each (RTCP XR Summary,
// CDR, QoS Compare Summary): a title line, the "Started:" line, a column line and a rule line
// in the fixed-width form; the titles joined by TABs in the tab-separated form; the page head
// and one heading cell per column in HTML.
struct ReportHeadColumn {
    const char* title;     // text and tab-separated forms
    const char* htmlTitle; // null: the same as `title`
    int width;             // characters in the fixed-width form
    int dashes;            // length of its run in the rule line
    int styleWidth;        // HTML cell, points
    int widthAttribute;    // HTML cell
};

struct ReportHeadLayout {
    const char* textTitle;   // "Vantora Call Data Record Report"
    const char* htmlTitle;   // the words after "Vantora " in the page title
    const char* bannerWords; // the words after the version in the banner
    std::vector<ReportHeadColumn> textColumns;
    std::vector<ReportHeadColumn> htmlColumns;
    // Only the tab-separated form: the titles when they differ from the text columns' titles.
    std::vector<const char*> tabTitles;
};

std::string ColumnReportHeader(const ReportHeadLayout& layout, int format,
                               const ReportHeaderInfo& info);
