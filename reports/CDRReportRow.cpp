#include "reports/CDRReportRow.h"

#include "calls/SipCall.h"
#include "calls/SkinnyCall.h"
#include "calls/VoIPCall.h"
#include "core/TextHelpers.h"
#include "h323/H323Call.h"
#include "platform/StrFormat.h"
#include "platform/TextEscaping.h"
#include "reports/CallReportRows.h"
#include "reports/CallSummary.h"
#include "reports/ColumnReportHeader.h"
#include "reports/ReportFormat.h"

#include <ctime>

namespace {

// Widths of the fixed-width form, and of the HTML row cells (points / attribute).
struct RowColumn {
    int width;
    int styleWidth;
    int widthAttribute;
};

constexpr RowColumn kRowColumns[CCDRReportRow::kFieldCount] = {
    {22, 100, 100}, {20, 60, 60},   {20, 60, 60}, {12, 60, 60}, {12, 60, 60},  {26, 110, 110},
    {22, 75, 75},   {26, 110, 110}, {22, 75, 75}, {22, 75, 75}, {36, 160, 75},
};

const ReportHeadLayout& CDRLayout() {
    static const ReportHeadLayout layout = [] {
        ReportHeadLayout l;
        l.textTitle = "Vantora Call Data Record Report";
        l.htmlTitle = "Call Data Record Report";
        l.bannerWords = "Call Data Record Report";
        l.textColumns = {
            {"Status", "Status", 22, 15, 80, 80},
            {"End Time", "Ended", 20, 19, 60, 60},
            {"Start Time", "Started", 20, 19, 60, 60},
            {"Duration", "Active", 12, 8, 60, 60},
            {"Protocol", nullptr, 12, 8, 60, 60},
            {"Source ID/E.164", nullptr, 26, 22, 110, 110},
            {"Source Address", nullptr, 22, 15, 75, 75},
            {"Dest. ID/E.164", nullptr, 26, 22, 110, 110},
            {"Dest. Address", nullptr, 22, 15, 75, 75},
            {"Proxy/GK Address", nullptr, 22, 18, 75, 75},
            {"Call/Conf ID", nullptr, 36, 32, 160, 75},
        };
        l.htmlColumns = l.textColumns;
        return l;
    }();
    return layout;
}

} // namespace

std::string FormatCDRTime(long long seconds) {
    return seconds == 0 ? std::string() : FormatLocalTime(seconds, "%H:%M:%S %m.%d.%Y");
}

void CCDRReportRow::Fill(CVoIPCall& call) {
    std::string protocol = "H.323";
    std::string sourceId;
    std::string destId;
    std::string callId;
    if (const auto* sip = dynamic_cast<const CSipCall*>(&call)) {
        protocol = "SIP";
        sourceId = sip->GetFullSourceURI();
        destId = sip->GetDestURI();
        callId = sip->GetCallID();
    } else if (const auto* skinny = dynamic_cast<const CSkinnyCall*>(&call)) {
        // A Skinny call shows its own protocol, its stations' numbers and its call reference.
        protocol = "Skinny";
        sourceId = skinny->sourceId;
        destId = skinny->destId;
        callId = StrFormat("%d", skinny->GetCallReference());
    } else if (const auto* h323 = dynamic_cast<const CH323Call*>(&call)) {
        sourceId = h323->GetSourceE164();
        destId = h323->GetDestE164();
        callId = h323->GetCallIdentifier();
    }
    m_fields = {call.GetStateText(),
                FormatCDRTime(call.GetEndTime()),
                FormatCDRTime(call.GetStartTime()),
                FormatCallDuration(call.GetDuration()),
                protocol,
                sourceId,
                call.GetSourceAddress(),
                destId,
                call.GetDestAddress(),
                call.GetRegistrar(),
                callId};
    m_colour = ReportRowColour(call);
    m_underlineStatus = call.HasError() && std::string(m_colour) == "#FF0000";
}

std::string CCDRReportRow::Line(int format) const {
    switch (format) {
    case kReportFormatText: {
        std::string text;
        for (int i = 0; i < kFieldCount; ++i)
            text += ReportRowColumn(m_fields[static_cast<size_t>(i)], kRowColumns[i].width);
        return text + kReportCrLf;
    }
    case kReportFormatTab:
        return ReportTabLine(m_fields);
    case kReportFormatHtml: {
        std::string text = StrFormat("<tr>%s", kReportCrLf);
        for (int i = 0; i < kFieldCount; ++i) {
            std::string value = EscapeHtmlText(m_fields[static_cast<size_t>(i)]);
            if (i == 0 && m_underlineStatus)
                value = "<u>" + value + "</u>";
            text += ReportHtmlCell(m_colour, value, kRowColumns[i].styleWidth,
                                   kRowColumns[i].widthAttribute);
        }
        return text + StrFormat("</tr>%s", kReportCrLf);
    }
    default:
        return {};
    }
}

std::string CCDRReportRow::Header(int format, const ReportHeaderInfo& info) {
    return ColumnReportHeader(CDRLayout(), format, info);
}
