#include "reports/RogueReportRows.h"

#include "core/TextHelpers.h"
#include "media/RTP_Media_Channel.h"
#include "platform/StrFormat.h"
#include "reports/CallSummary.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"

namespace {

constexpr int kAudioFields = 16;
constexpr int kVideoFields = 14;
constexpr const char* kRogueRowColour = "#808080";

// The tab-separated headings after "Audio " or "Video ", from column 6 on.
constexpr const char* kMediumHeadings[] = {
    "Format",
    "Packets",
    "Average Jitter (ms)",
    "Lowest Jitter (ms)",
    "Highest Jitter (ms)",
    "Average Interval (ms)",
    "Lowest Interval (ms)",
    "Highest Interval (ms)",
    "R Factor",
    "MOS",
    "Packets Lost",
};
constexpr const char* kMediumHtmlHeadings[] = {
    "Format",
    "Packets",
    "Avg Jitter",
    "Low Jitter",
    "High Jitter",
    "Avg Interval (ms)",
    "Low Interval (ms)",
    "High Interval (ms)",
    "R Factor",
    "MOS",
    "Lost Packets",
};
// Fixed-width heading lines 2 and 3 of the medium columns.
constexpr const char* kLine2[] = {"Format", "Packets", "Average",  "Low", "High",   "Average",
                                  "Low",    "High",    "R Factor", "MOS", "Packets"};
constexpr const char* kLine3[] = {"",         "",         "Jitter", "Jitter", "Jitter", "Interval",
                                  "Interval", "Interval", "",       "",       "Lost"};

// The medium columns a kind has: video leaves out the R factor and MOS.
std::vector<int> MediumColumns(bool audio) {
    std::vector<int> columns;
    for (int i = 0; i < 11; ++i) {
        if (audio || (i != 8 && i != 9))
            columns.push_back(i);
    }
    return columns;
}

bool IsAddressColumn(int column) {
    return column == 3 || column == 4;
}

int TextWidth(int column) {
    return IsAddressColumn(column) ? 23 : 12;
}

std::string Decimals(double value, int decimals) {
    std::string out;
    FormatDecimalThousandsString(value, decimals, out);
    return out;
}

std::string TabHeader(bool audio) {
    const char* medium = audio ? "Audio" : "Video";
    std::string text = "Duration\tStarted\tStopped\tSource Address\tDest Address";
    for (int i : MediumColumns(audio))
        text += StrFormat("\t%s %s", medium, kMediumHeadings[i]);
    return text + "\n";
}

std::string TextHeader(bool audio, const ReportHeaderInfo& info) {
    const char* medium = audio ? "Audio" : "Video";
    const std::vector<int> mediums = MediumColumns(audio);
    std::string text = ReportTextBanner(info.version, info.title, info.stamp);
    std::string lines[4];
    const char* firsts[] = {"Duration", "Started", "Stopped", "Source", "Dest"};
    for (int column = 0; column < 5; ++column) {
        const int width = TextWidth(column);
        lines[0] += ReportHeadingColumn(firsts[column], width);
        lines[1] += ReportHeadingColumn(column < 3 ? "" : "Address", width);
        lines[2] += ReportHeadingColumn("", width);
        lines[3] += ReportHeadingColumn(std::string(static_cast<size_t>(width - 1), '-'), width);
    }
    for (int i : mediums) {
        lines[0] += ReportHeadingColumn(medium, 12);
        lines[1] += ReportHeadingColumn(kLine2[i], 12);
        lines[2] += ReportHeadingColumn(kLine3[i], 12);
        lines[3] += ReportHeadingColumn(std::string(11, '-'), 12);
    }
    // Every line of a fixed-width file ends in CR LF.
    for (const std::string& line : lines)
        text += line + kReportCrLf;
    return text;
}

// Style width and width attribute of a heading cell.
std::pair<int, int> HeadWidths(int column) {
    if (column == 0)
        return {100, 100};
    if (column < 3)
        return {300, 300};
    if (column < 5)
        return {120, 120};
    return {160, 75};
}

std::pair<int, int> RowWidths(bool audio, int column) {
    if (column == 0)
        return {100, 100};
    if (column < 3)
        return {300, audio ? 500 : 300};
    if (column < 5)
        return {120, 120};
    return {100, 100};
}

std::string HtmlHeader(bool audio, const ReportHeaderInfo& info) {
    const char* medium = audio ? "Audio" : "Video";
    std::string text = ReportHtmlPreamble(info.version, info.title, info.title, info.stamp);
    StrAppendFormat(text, "<tr>%s", kReportCrLf);
    const char* firsts[] = {"Duration", "Started", "Stopped", "Source Address", "Dest Address"};
    int column = 0;
    for (const char* heading : firsts) {
        const auto [style, width] = HeadWidths(column++);
        text += ReportHtmlHeadingCell(heading, style, width);
    }
    for (int i : MediumColumns(audio)) {
        const auto [style, width] = HeadWidths(column++);
        text +=
            ReportHtmlHeadingCell(StrFormat("%s %s", medium, kMediumHtmlHeadings[i]), style, width);
    }
    StrAppendFormat(text, "</tr>%s", kReportCrLf);
    return text;
}

} // namespace

CRogueStreamReportRow::CRogueStreamReportRow(bool audio)
    : m_audio(audio), m_fields(static_cast<size_t>(audio ? kAudioFields : kVideoFields)) {}

void CRogueStreamReportRow::Clear() {
    for (std::string& field : m_fields)
        field.clear();
}

void CRogueStreamReportRow::Fill(const CRTP_Media_Channel& stream) {
    Clear();
    // Whole seconds of the span, as its text shows them.
    const int64_t seconds =
        stream.packets == 0
            ? 0
            : (stream.lastPacketTime.GetTime() - stream.startTime.GetTime()) / 1000000;
    std::vector<std::string> f = {
        FormatCallDuration(seconds),
        stream.startTime.FormatTimeOfDayShort(),
        stream.lastPacketTime.FormatTimeOfDayShort(),
        StrFormat("%s::%d", stream.mediaAddress.c_str(), static_cast<int>(stream.mediaPort)),
        StrFormat("%s::%d", stream.destAddress.c_str(), static_cast<int>(stream.destPort)),
        stream.codecDescription,
        StrFormat("%llu", static_cast<unsigned long long>(stream.packets)),
        Decimals(stream.jitter.GetLast(), 2),
        Decimals(stream.jitter.GetMin(), 2),
        Decimals(stream.jitter.GetMax(), 2),
        Decimals(stream.packetInterval.GetMean(), 2),
        Decimals(stream.packetInterval.GetMin(), 2),
        Decimals(stream.packetInterval.GetMax(), 2),
    };
    if (m_audio) {
        // Read without a sample in the stream's quality series: a row is no measurement. The
        // voice-quality object guards itself; a look leaves the stream as it was.
        VQmonStreamMetrics quality{};
        const bool rated = const_cast<CAudioQOS&>(stream.voiceQuality).PeekQOSInfo(quality);
        std::string r;
        FormatThousandsString(rated ? quality.listeningR : 0, r);
        f.push_back(r);
        f.push_back(rated ? Decimals(quality.listeningMos / 256.0, 3) : "0.000");
    }
    std::string lost;
    FormatThousands64String(stream.lostPackets, lost);
    f.push_back(lost);
    m_fields = std::move(f);
}

std::string& CRogueStreamReportRow::FormatTabLine(std::string& line) const {
    line = ReportTabLine(m_fields);
    return line;
}

std::string CRogueStreamReportRow::Line(int format) const {
    switch (format) {
    case kReportFormatText: {
        std::string text;
        for (size_t i = 0; i < m_fields.size(); ++i)
            text += ReportRowColumn(m_fields[i], TextWidth(static_cast<int>(i)));
        return text + kReportCrLf;
    }
    case kReportFormatTab: {
        std::string line;
        return FormatTabLine(line);
    }
    case kReportFormatHtml: {
        std::string text = StrFormat("<tr>%s", kReportCrLf);
        for (size_t i = 0; i < m_fields.size(); ++i) {
            const auto [style, width] = RowWidths(m_audio, static_cast<int>(i));
            text += ReportHtmlTextCell(kRogueRowColour, m_fields[i], style, width);
        }
        return text + StrFormat("</tr>%s", kReportCrLf);
    }
    default:
        return {};
    }
}

std::string CRogueStreamReportRow::Header(bool audio, int format, const ReportHeaderInfo& info) {
    switch (format) {
    case kReportFormatHtml:
        return HtmlHeader(audio, info);
    case kReportFormatText:
        return TextHeader(audio, info);
    case kReportFormatTab:
        return TabHeader(audio);
    default:
        return {};
    }
}
