#include "reports/EndpointReportRow.h"

#include "calls/Endpoint.h"
#include "core/Configuration.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"
#include "reports/ReportFormat.h"
#include "reports/ReportManager.h"

namespace {

// One column: its headings, its fixed-width layout and its HTML widths (heading and row cells
// alike).
struct EndpointColumn {
    const char* tabHeading;
    const char* heading; // fixed-width and HTML
    int width;           // fixed-width: padded to `width`, cut at `cut` ("%-31.30s")
    int cut;
    int hyphens;
    int htmlWidth; // points and attribute alike
};

constexpr EndpointColumn kEndpointColumns[CEndpointReportRow::kFieldCount] = {
    {"Endpoint ID", "ID", 31, 30, 30, 120},
    {"IP Address", "IP Address", 16, 16, 15, 450},
    {"MAC Address", "MAC Address", 13, 13, 12, 80},
    {"Description", "Description", 31, 30, 30, 80},
    {"Discovered", "Discovered", 12, 12, 11, 110},
    {"Online", "Online", 18, 18, 17, 110},
    {"Placed", "Placed", 11, 11, 10, 140},
    {"Received", "Received", 11, 11, 10, 140},
    {"Successful", "Successful", 11, 11, 10, 140},
    {"Failed", "Failed", 11, 11, 10, 140},
    {"Registered With", "Registered With", 18, 18, 17, 140},
};

std::string TextColumn(const EndpointColumn& column, const std::string& value) {
    return ReportTextColumn(value, column.width, column.cut);
}

// "%H:%M:%S" of the discovery time as local time; "" when it cannot be converted, and when the
// endpoint came before its call had a time (no midnight of 1970 for an unknown time).
std::string DiscoveredText(int64_t discovered) {
    return discovered <= 0 ? std::string() : FormatLocalTime(discovered, "%H:%M:%S");
}

int64_t OnlineSeconds(const CEndpoint& endpoint, int64_t now) {
    if (Configuration.IsReplayMode() || endpoint.GetDiscovered() <= 0)
        return 0;
    return now - endpoint.GetDiscovered();
}

} // namespace

std::string FormatEndpointOnline(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    return StrFormat("%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                     static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

void CEndpointReportRow::Clear() {
    for (std::string& field : m_fields)
        field.clear();
}

void CEndpointReportRow::Fill(const CEndpoint& endpoint, int64_t now) {
    m_fields = {endpoint.GetID(),
                endpoint.GetAddress(),
                endpoint.GetMACAddress(),
                endpoint.GetDescription(),
                DiscoveredText(endpoint.GetDiscovered()),
                FormatEndpointOnline(OnlineSeconds(endpoint, now)),
                StrFormat("%d", endpoint.GetPlaced()),
                StrFormat("%d", endpoint.GetReceived()),
                StrFormat("%d", endpoint.GetSuccessful()),
                StrFormat("%d", endpoint.GetFailed()),
                endpoint.GetRegisteredWith()};
}

std::string CEndpointReportRow::Line(int format) const {
    switch (format) {
    case kReportFormatText: {
        std::string line;
        for (size_t i = 0; i < m_fields.size(); ++i)
            line += TextColumn(kEndpointColumns[i], m_fields[i]);
        return line + kReportCrLf;
    }
    case kReportFormatTab:
        return ReportTabLine(m_fields);
    case kReportFormatHtml: {
        std::string line = StrFormat("<tr>%s", kReportCrLf);
        for (size_t i = 0; i < m_fields.size(); ++i)
            line +=
                ReportHtmlTextCell(kReportHeadingColour, m_fields[i], kEndpointColumns[i].htmlWidth,
                                   kEndpointColumns[i].htmlWidth);
        return line + StrFormat("</tr>%s", kReportCrLf);
    }
    default:
        return {};
    }
}

std::string CEndpointReportRow::Header(int format, const ReportHeaderInfo& info) {
    std::string text;
    switch (format) {
    case kReportFormatHtml:
        text = ReportHtmlPreamble(info.version, "Endpoint Summary Report",
                                  "Endpoint Summary Report", info.stamp);
        // The heading row is opened as the rows are, so the page holds a whole table.
        StrAppendFormat(text, "<tr>%s", kReportCrLf);
        for (const EndpointColumn& column : kEndpointColumns)
            text += ReportHtmlHeadingCell(column.heading, column.htmlWidth, column.htmlWidth);
        StrAppendFormat(text, "</tr>%s", kReportCrLf);
        return text;
    case kReportFormatText:
        StrAppendFormat(text, "Vantora Endpoint Summary Report%s", kReportCrLf);
        StrAppendFormat(text, "Started: %s%s%s", info.stamp.c_str(), kReportCrLf, kReportCrLf);
        for (const EndpointColumn& column : kEndpointColumns)
            text += TextColumn(column, column.heading);
        text += kReportCrLf;
        for (const EndpointColumn& column : kEndpointColumns)
            text += TextColumn(column, std::string(static_cast<size_t>(column.hyphens), '-'));
        text += kReportCrLf;
        return text;
    case kReportFormatTab:
        for (const EndpointColumn& column : kEndpointColumns)
            text += (text.empty() ? "" : "\t") + std::string(column.tabHeading);
        return text + "\n";
    default:
        return {};
    }
}

int CReportManager::WriteEndpointReportRow(const CEndpoint* endpoint) {
    if (DiskWritesStopped.load() || endpoint == nullptr)
        return 0;
    CEndpointReportRow row;
    row.Fill(*endpoint, endpoint->CurrentSeconds());
    return QueueReportRow(ReportKind::EndpointSummary,
                          [row](int format) { return row.Line(format); });
}
