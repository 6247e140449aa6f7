#include "reports/QoSCompareReport.h"

#include "reports/ColumnReportHeader.h"

namespace {

// Nineteen figures, each for side 1 and side 2 of the pair.
constexpr const char* kFigures[] = {
    "PeerName",
    "Src Aud IP Addr",
    "Src Aud Name",
    "Src Aud Format",
    "Src Aud Packets",
    "Src Aud Avg Jitter",
    "Src Aud Avg Interval",
    "Src Aud Avg RFactor",
    "Src Aud Avg MOS",
    "Src Aud Packets Lost",
    "Dest Aud Addr",
    "Dest Aud Name",
    "Dest Aud Format",
    "Dest Aud Packets",
    "Dest Aud Avg Jitter",
    "Dest Aud Avg Interval",
    "Dest Aud Avg RFactor",
    "Dest Aud Avg MOS",
    "Dest Aud Packets Lost",
};

const ReportHeadLayout& Layout() {
    static const std::vector<std::string> tabTitles = [] {
        std::vector<std::string> titles;
        for (const char* figure : kFigures) {
            titles.push_back(std::string(figure) + " 1");
            titles.push_back(std::string(figure) + " 2");
        }
        return titles;
    }();
    static const ReportHeadLayout layout = [] {
        ReportHeadLayout l;
        l.textTitle = "Vantora QoS Compare Summary Report";
        l.htmlTitle = "QoS Compare Summary Report";
        l.bannerWords = "QoSCompare Summary Report";
        l.textColumns = {
            {"Identification", nullptr, 26, 25, 120, 120},
            {"Media", nullptr, 7, 6, 120, 120},
            {"Source Address", nullptr, 22, 21, 120, 120},
            {"Destination Address", nullptr, 22, 21, 120, 120},
            {"Packet Count", nullptr, 13, 12, 120, 120},
            {"Jitter Buffer Absolute Max Delay (ms)", nullptr, 38, 37, 120, 120},
        };
        l.htmlColumns = l.textColumns;
        for (const std::string& title : tabTitles)
            l.tabTitles.push_back(title.c_str());
        return l;
    }();
    return layout;
}

} // namespace

std::string QoSCompareReportHeader(int format, const ReportHeaderInfo& info) {
    return ColumnReportHeader(Layout(), format, info);
}
