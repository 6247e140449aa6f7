#include "reports/QoSCompareReportRow.h"

#include "platform/StrFormat.h"
#include "reports/CallSummary.h"
#include "reports/ColumnReportHeader.h"
#include "reports/ReportFormat.h"

#include <vector>

namespace {

using S = CCallSummary;

// A figure of the pair and the call summary text it prints for each side.
struct Figure {
    const char* title;
    S::Field field;
};

constexpr Figure kFigures[CQoSCompareReportRow::kFigureCount] = {
    {"PeerName", S::reportedBy},
    {"Src Aud IP Addr", S::sourceAddress},
    {"Src Aud Name", S::sourceName},
    {"Src Aud Format", S::srcAudioFormat},
    {"Src Aud Packets", S::srcAudioPackets},
    {"Src Aud Avg Jitter", S::srcAudioJitter},
    {"Src Aud Avg Interval", S::srcAudioInterval},
    {"Src Aud Avg RFactor", S::srcAudioRFactor},
    {"Src Aud Avg MOS", S::srcAudioMos},
    {"Src Aud Packets Lost", S::srcAudioLost},
    {"Dest Aud Addr", S::destAddress},
    {"Dest Aud Name", S::destName},
    {"Dest Aud Format", S::dstAudioFormat},
    {"Dest Aud Packets", S::dstAudioPackets},
    {"Dest Aud Avg Jitter", S::dstAudioJitter},
    {"Dest Aud Avg Interval", S::dstAudioInterval},
    {"Dest Aud Avg RFactor", S::dstAudioRFactor},
    {"Dest Aud Avg MOS", S::dstAudioMos},
    {"Dest Aud Packets Lost", S::dstAudioLost},
};
static_assert(kFigures[CQoSCompareReportRow::kPeerNameFigure].field == S::reportedBy);

enum Side : int { kSide1 = 1, kSide2 = 2 };

constexpr int FigureIndex(S::Field field) {
    for (int i = 0; i < CQoSCompareReportRow::kFigureCount; ++i) {
        if (kFigures[i].field == field)
            return i;
    }
    return -1;
}

// A column of the fixed-width or HTML form: one side of one figure.
struct SideColumn {
    S::Field field;
    Side side;

    constexpr int FieldIndex() const { return 2 * FigureIndex(field) + (side - 1); }
};

// A column of the fixed-width form; its rule run is one dash shorter.
struct QoSTextColumn {
    SideColumn column;
    int width;
};

constexpr QoSTextColumn kTextColumns[] = {
    {{S::sourceAddress, kSide1}, 22}, {{S::destAddress, kSide1}, 22},
    {{S::srcAudioMos, kSide1}, 20},   {{S::srcAudioMos, kSide2}, 20},
    {{S::dstAudioMos, kSide1}, 20},   {{S::dstAudioMos, kSide2}, 20},
};

constexpr SideColumn kHtmlColumns[] = {
    {S::srcAudioMos, kSide1},
    {S::srcAudioMos, kSide2},
    {S::dstAudioMos, kSide1},
    {S::dstAudioMos, kSide2},
};

constexpr bool EveryColumnIsAFigure() {
    for (const QoSTextColumn& text : kTextColumns) {
        if (FigureIndex(text.column.field) < 0)
            return false;
    }
    for (const SideColumn& html : kHtmlColumns) {
        if (FigureIndex(html.field) < 0)
            return false;
    }
    return true;
}
static_assert(EveryColumnIsAFigure());

// The cells of both row forms and of their heads.
constexpr int kCellStyleWidth = 120;
constexpr int kCellWidth = 120;
constexpr const char* kQoSCompareRowColour = "#808080";

std::string Title(S::Field field, Side side) {
    return StrFormat("%s %d", kFigures[FigureIndex(field)].title, static_cast<int>(side));
}

const std::vector<std::string>& TabTitles() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> all;
        for (const Figure& figure : kFigures) {
            all.push_back(Title(figure.field, kSide1));
            all.push_back(Title(figure.field, kSide2));
        }
        return all;
    }();
    return titles;
}

ReportHeadColumn HeadColumn(const SideColumn& column, int width) {
    return {TabTitles()[static_cast<size_t>(column.FieldIndex())].c_str(),
            nullptr,
            width,
            width > 0 ? width - 1 : 0,
            kCellStyleWidth,
            kCellWidth};
}

const ReportHeadLayout& QoSCompareLayout() {
    static const ReportHeadLayout layout = [] {
        ReportHeadLayout l;
        l.textTitle = "Vantora QoS Compare Summary Report";
        l.htmlTitle = "QoS Compare Summary Report";
        l.bannerWords = "QoSCompare Summary Report";
        for (const QoSTextColumn& text : kTextColumns)
            l.textColumns.push_back(HeadColumn(text.column, text.width));
        for (const SideColumn& html : kHtmlColumns)
            l.htmlColumns.push_back(HeadColumn(html, 0));
        for (const std::string& title : TabTitles())
            l.tabTitles.push_back(title.c_str());
        return l;
    }();
    return layout;
}

} // namespace

CQoSCompareReportRow::SideFigures CQoSCompareReportRow::FiguresOf(const CCallSummary& summary) {
    SideFigures figures;
    for (int i = 0; i < kFigureCount; ++i)
        figures[static_cast<size_t>(i)] = summary[kFigures[i].field];
    return figures;
}

void CQoSCompareReportRow::Fill(const SideFigures& side1, const SideFigures& side2) {
    for (size_t i = 0; i < side1.size(); ++i) {
        m_fields[2 * i] = side1[i];
        m_fields[2 * i + 1] = side2[i];
    }
}

std::string CQoSCompareReportRow::Line(int format) const {
    switch (format) {
    case kReportFormatText: {
        std::string line;
        for (const QoSTextColumn& text : kTextColumns)
            line += ReportRowColumn(Field(text.column.FieldIndex()), text.width);
        return line + kReportCrLf;
    }
    case kReportFormatTab:
        return ReportTabLine(m_fields);
    case kReportFormatHtml: {
        std::string text = StrFormat("<tr>%s", kReportCrLf);
        for (const SideColumn& column : kHtmlColumns)
            text += ReportHtmlTextCell(kQoSCompareRowColour, Field(column.FieldIndex()),
                                       kCellStyleWidth, kCellWidth);
        return text + StrFormat("</tr>%s", kReportCrLf);
    }
    default:
        return {};
    }
}

std::string CQoSCompareReportRow::Header(int format, const ReportHeaderInfo& info) {
    return ColumnReportHeader(QoSCompareLayout(), format, info);
}
