#include "reports/SessionReportRow.h"

#include "capture/NetworkStatistics.h"
#include "core/InstanceCounters.h"
#include "core/Log.h"
#include "core/Statistics.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"

#include <atomic>
#include <ctime>
#include <iterator>

namespace {

std::atomic<SessionProtocolCountersSource> g_protocolSource{nullptr};

// One column: its headings and the field it prints.
struct SessionColumn {
    const char* heading;
    const char* line1;
    const char* line2;
    const char* line3;
    int field;
    int headingWidth; // points and attribute alike
    int rowStyleWidth;
    int rowWidth;
};

constexpr SessionColumn kSessionColumns[CSessionReportRow::kFieldCount] = {
    {"Total Seconds Connected", "Total", "Seconds", "Connected", 0, 80, 100, 100},
    {"Total Packets Received", "Total", "Packets", "Received", 1, 80, 80, 80},
    {"Total Packets Per Second", "Total", "Packets", "Per Second", 7, 80, 80, 80},
    {"Total IP Packets Lost", "Total", "Packets", "Lost", 2, 80, 80, 80},
    {"Total IP Packets Lost Per Second", "Total", "Packets Lost", "Per Second", 8, 80, 80, 80},
    {"Total H.323 Packets", "Total", "H.323", "Packets", 3, 80, 80, 80},
    {"Total H.323 Packets Per Second", "Total", "H.323 Packets", "Per Second", 10, 80, 80, 80},
    {"Total SIP Packets", "Total", "SIP", "Packets", 4, 80, 80, 75},
    {"Total SIP Packets Per Second", "Total", "SIP Packets", "Per Second", 9, 80, 80, 75},
    {"Total RTP Packets", "Total", "RTP", "Packets", 5, 80, 80, 75},
    {"Total RTP Packets Per Second", "Total", "RTP Packets", "Per Second", 11, 80, 80, 75},
    {"Total RTCP Packets", "Total", "RTCP", "Packets", 6, 80, 80, 75},
    {"Total RTCP Packets Per Second", "Total", "RTCP Packets", "Per Second", 12, 80, 80, 75},
    {"Total Bytes Received", "Total", "Bytes", "Received", 13, 80, 80, 75},
    {"Total Bytes Per Second", "Total", "Bytes", "Per Second", 18, 80, 80, 75},
    {"Total H.323 Bytes", "Total", "H.323", "Bytes", 14, 80, 80, 75},
    {"Total H.323 Bytes Per Second", "Total", "H.323 Bytes", "Per Second", 20, 80, 80, 75},
    {"Total SIP Bytes", "Total", "SIP", "Bytes", 15, 80, 80, 75},
    {"Total SIP Bytes Per Second", "Total", "SIP Bytes", "Per Second", 19, 80, 80, 75},
    {"Total RTP Bytes", "Total", "RTP", "Bytes", 16, 80, 80, 75},
    {"Total RTP Bytes Per Second", "Total", "RTP Bytes", "Per Second", 21, 80, 80, 75},
    {"Total RTCP Bytes", "Total", "RTCP", "Bytes", 17, 80, 80, 75},
    {"Total RTCP Bytes Per Second", "Total", "RTCP Bytes", "Per Second", 22, 80, 80, 75},
    {"Total H.323 Calls", "Total", "H.323", "Calls", 23, 80, 80, 75},
    {"Total H.323 Calls Per Second", "Total", "H.323 Calls", "Per Second", 25, 80, 80, 75},
    {"Total SIP Calls", "Total", "SIP", "Calls", 24, 80, 80, 75},
    {"Total SIP Calls Per Second", "Total", "SIP Calls", "Per Second", 26, 80, 80, 75},
};

std::string Count(int64_t value) {
    std::string text;
    FormatThousands64String(value, text);
    return text;
}

std::string Rate(int64_t value, int64_t seconds) {
    std::string text;
    FormatDecimalThousandsString(static_cast<double>(value) / static_cast<double>(seconds), 2,
                                 text);
    return text;
}

} // namespace

void SetSessionProtocolCountersSource(SessionProtocolCountersSource source) {
    g_protocolSource.store(source);
}

SessionCounters ReadSessionCounters(int64_t startTime, int64_t now) {
    SessionCounters counters;
    // Before the session has a start there is nothing to average over.
    counters.seconds = startTime > 0 && now > startTime ? now - startTime : 0;
    counters.packets = NetPackets(NetRow::Processed);
    counters.bytes = NetBytes(NetRow::IP);
    counters.lostPackets = g_LostPackets.load(std::memory_order_relaxed);
    counters.h323Calls = ReadCounter(InstanceCounter::H323CallsCreated);
    counters.sipCalls = ReadCounter(InstanceCounter::SipCallsCreated);
    if (SessionProtocolCountersSource source = g_protocolSource.load())
        source(counters);
    return counters;
}

void CSessionReportRow::Fill(const SessionCounters& c) {
    const int64_t s = c.seconds;
    if (s <= 0)
        return;
    m_fields = {Count(s),
                Count(c.packets),
                Count(c.lostPackets),
                Count(c.h323Packets),
                Count(c.sipPackets),
                Count(c.rtpPackets),
                Count(c.rtcpPackets),
                Rate(c.packets, s),
                Rate(c.lostPackets, s),
                Rate(c.sipPackets, s),
                Rate(c.h323Packets, s),
                Rate(c.rtpPackets, s),
                Rate(c.rtcpPackets, s),
                Count(c.bytes),
                Count(c.h323Bytes),
                Count(c.sipBytes),
                Count(c.rtpBytes),
                Count(c.rtcpBytes),
                Rate(c.bytes, s),
                Rate(c.sipBytes, s),
                Rate(c.h323Bytes, s),
                Rate(c.rtpBytes, s),
                Rate(c.rtcpBytes, s),
                Count(c.h323Calls),
                Count(c.sipCalls),
                Rate(c.h323Calls, s),
                Rate(c.sipCalls, s)};
}

std::string CSessionReportRow::Line(int format) const {
    std::string line;
    switch (format) {
    case kReportFormatText:
        for (const SessionColumn& column : kSessionColumns)
            StrAppendFormat(line, "%-15.15s", Field(column.field).c_str());
        line += kReportCrLf;
        return line;
    case kReportFormatTab:
        for (const SessionColumn& column : kSessionColumns)
            line += Field(column.field) + "\t";
        line += "\n";
        return line;
    case kReportFormatHtml:
        StrAppendFormat(line, "<tr>%s", kReportCrLf);
        for (const SessionColumn& column : kSessionColumns)
            line += ReportHtmlCell(kReportHeadingColour, Field(column.field), column.rowStyleWidth,
                                   column.rowWidth);
        StrAppendFormat(line, "</tr>%s", kReportCrLf);
        return line;
    default:
        return {};
    }
}

std::string CSessionReportRow::Header(int format, const ReportHeaderInfo& info) {
    std::string text;
    switch (format) {
    case kReportFormatHtml:
        text = ReportHtmlPreamble(info.version, "Session Summary Report", "Session Summary Report",
                                  info.stamp);
        // The heading row is opened as the rows are, so the page holds a whole table.
        StrAppendFormat(text, "<tr>%s", kReportCrLf);
        for (const SessionColumn& column : kSessionColumns)
            text += ReportHtmlHeadingCell(column.heading, column.headingWidth, column.headingWidth);
        StrAppendFormat(text, "</tr>%s", kReportCrLf);
        return text;
    case kReportFormatText:
        StrAppendFormat(text, "Vantora Version %s Session Summary Report%s", info.version.c_str(),
                        kReportCrLf);
        StrAppendFormat(text, "Started: %s%s%s", info.stamp.c_str(), kReportCrLf, kReportCrLf);
        for (const char* SessionColumn::*heading :
             {&SessionColumn::line1, &SessionColumn::line2, &SessionColumn::line3}) {
            for (const SessionColumn& column : kSessionColumns)
                StrAppendFormat(text, "%-15.15s", column.*heading);
            text += kReportCrLf;
        }
        for (size_t i = 0; i < std::size(kSessionColumns); ++i)
            StrAppendFormat(text, "%-15.15s", "--------------");
        text += kReportCrLf;
        return text;
    case kReportFormatTab:
        for (const SessionColumn& column : kSessionColumns)
            text += std::string(column.heading) + "\t";
        text += "\n";
        return text;
    default:
        return {};
    }
}

int CReportManager::WriteSessionReportRow() {
    if (DiskWritesStopped.load())
        return 0;
    // A stopped session is measured to its end (for a replay, its last frame), not to now.
    const int64_t end = g_SessionEndTime.load();
    const int64_t now = end > 0 ? end : static_cast<int64_t>(std::time(nullptr));
    CSessionReportRow row;
    row.Fill(ReadSessionCounters(g_SessionStartTime.load(), now));
    return QueueReportRow(ReportKind::SessionSummary,
                          [row](int format) { return row.Line(format); });
}
