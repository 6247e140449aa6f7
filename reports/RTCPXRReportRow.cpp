#include "reports/RTCPXRReportRow.h"

#include "calls/VoIPCall.h"
#include "core/TextHelpers.h"
#include "media/RTCP_Media_Channel.h"
#include "media/RTP_Media_Channel.h"
#include "platform/StrFormat.h"
#include "reports/ColumnReportHeader.h"
#include "reports/ReportFormat.h"

namespace {

constexpr int kWidths[CRTCPXRReportRow::kFieldCount] = {
    26, 7,  22, 22, 13, 15, 15, 22, 14, 17, 26, 26, 26, 26, 26,
    26, 26, 26, 26, 26, 10, 26, 26, 26, 26, 26, 26, 35, 29, 38,
};

constexpr const char* kTitles[CRTCPXRReportRow::kFieldCount] = {
    "Identification",
    "Media",
    "Source Address",
    "Destination Address",
    "Packet Count",
    "SSRC Of Sender",
    "SSRC Of Source",
    "Last Packet Timestamp",
    "Loss Rate (%)",
    "Discard Rate (%)",
    "Avg Burst Density (%)",
    "Avg Gap Density (%)",
    "Avg Burst Duration (ms)",
    "Avg Gap Duration (ms)",
    "Round Trip Delay (ms)",
    "End System Delay (ms)",
    "Signal Level (dB)",
    "Noise Level (dB)",
    "Residual Echo Return Loss (db)",
    "Minimum Gap Size",
    "R Factor",
    "External R Factor",
    "Listening MOS Score",
    "Conversational MOS Score",
    "Packet Loss Concealment",
    "Jitter Buffer Adaptive",
    "Jitter Buffer Rate",
    "Jitter Buffer Nominal Delay (ms)",
    "Jitter Buffer Max Delay (ms)",
    "Jitter Buffer Absolute Max Delay (ms)",
};

constexpr int kHtmlCellWidth = 120;
constexpr const char* kRTCPXRRowColour = "#808080";

const ReportHeadLayout& RTCPXRLayout() {
    static const ReportHeadLayout layout = [] {
        ReportHeadLayout l;
        l.textTitle = "Vantora RTCP XR Summary Report";
        l.htmlTitle = "RTCP XR Summary Report";
        l.bannerWords = "RTCPXR Summary Report";
        for (int i = 0; i < CRTCPXRReportRow::kFieldCount; ++i)
            l.textColumns.push_back(
                {kTitles[i], nullptr, kWidths[i], kWidths[i] - 1, kHtmlCellWidth, kHtmlCellWidth});
        l.htmlColumns = l.textColumns;
        return l;
    }();
    return layout;
}

std::string Thousands(int32_t value) {
    std::string out;
    FormatThousandsString(value, out);
    return out;
}

std::string Percent(uint8_t value) {
    std::string out;
    FormatFixed8PercentString(value, out);
    return out;
}

std::string RFactor(uint8_t value) {
    return value == 127 ? "Unavailable" : Thousands(value);
}

std::string Mos(uint8_t tenths) {
    if (tenths == 127)
        return "Unavailable";
    std::string out;
    FormatDecimalThousandsString(tenths / 10.0, 1, out);
    return out;
}

const char* LossConcealment(uint8_t config) {
    static constexpr const char* kNames[] = {"Unspecified", "Disabled", "Enhanced", "Standard"};
    return kNames[(config >> 6) & 3];
}

const char* BufferAdaptive(uint8_t config) {
    static constexpr const char* kNames[] = {"Unknown", "Reserved", "Non Adaptive", "Adaptive"};
    return kNames[(config >> 4) & 3];
}

std::string Address(const std::string& address, int port) {
    return StrFormat("%s:%d", address.c_str(), port);
}

} // namespace

std::string FormatXRLevel(uint8_t level) {
    if (level == 127)
        return "(Unavailable)";
    return StrFormat("%d", static_cast<int>(static_cast<int8_t>(level)));
}

void CRTCPXRReportRow::Clear() {
    for (std::string& field : m_fields)
        field.clear();
}

void CRTCPXRReportRow::Fill(const CVoIPCall& call, CRTCP_Media_Channel& channel, int party,
                            int media) {
    FillAs(party == kSourceParty ? call.GetSourceName() : call.GetDestName(), channel, media);
}

void CRTCPXRReportRow::Fill(const CRTP_Media_Channel& stream, CRTCP_Media_Channel& channel) {
    FillAs(kRogueIdentification, channel,
           stream.GetClass() == CRTP_Media_Channel::Class::Video ? kVideo : kAudio);
}

void CRTCPXRReportRow::FillAs(const std::string& identification, CRTCP_Media_Channel& channel,
                              int media) {
    Clear();
    VQmonXRVoIPMetrics block{};
    if (channel.xr.GetReportCount() == 0 || !channel.xr.GetReport(block))
        return;
    // The sender of the report first, then the stream it reports on, each under its own title.
    m_fields = {identification,
                media == kAudio ? "Audio" : "Video",
                Address(channel.sourceAddress, channel.sourcePort),
                Address(channel.destAddress, channel.destPort),
                Thousands(static_cast<int32_t>(channel.packets)),
                StrFormat("%08X", channel.xr.GetSenderSsrc()),
                StrFormat("%08X", channel.xr.GetSourceSsrc()),
                channel.xr.GetReportTime().FormatTimeOfDayShort(),
                Percent(block.lossRate),
                Percent(block.discardRate),
                Percent(block.burstDensity),
                Percent(block.gapDensity),
                Thousands(block.burstDuration),
                Thousands(block.gapDuration),
                Thousands(block.roundTripDelay),
                Thousands(block.endSystemDelay),
                FormatXRLevel(static_cast<uint8_t>(block.signalLevel)),
                FormatXRLevel(static_cast<uint8_t>(block.noiseLevel)),
                FormatXRLevel(block.residualEchoReturnLoss),
                Thousands(block.gmin),
                RFactor(block.rFactor),
                RFactor(block.externalRFactor),
                Mos(block.mosLq),
                Mos(block.mosCq),
                LossConcealment(block.receiverConfig),
                BufferAdaptive(block.receiverConfig),
                Thousands(block.receiverConfig & 0x0F),
                Thousands(block.jbNominal),
                Thousands(block.jbMaximum),
                Thousands(block.jbAbsoluteMaximum)};
}

std::string CRTCPXRReportRow::Line(int format) const {
    switch (format) {
    case kReportFormatText: {
        std::string text;
        for (int i = 0; i < kFieldCount; ++i)
            text += ReportRowColumn(m_fields[static_cast<size_t>(i)], kWidths[i]);
        return text + kReportCrLf;
    }
    case kReportFormatTab:
        return ReportTabLine(m_fields);
    case kReportFormatHtml: {
        // Opened and closed like every other row, so that the page stays well formed.
        std::string text = StrFormat("<tr>%s", kReportCrLf);
        for (const std::string& field : m_fields)
            text += ReportHtmlTextCell(kRTCPXRRowColour, field, kHtmlCellWidth, kHtmlCellWidth);
        return text + StrFormat("</tr>%s", kReportCrLf);
    }
    default:
        return {};
    }
}

std::string CRTCPXRReportRow::Header(int format, const ReportHeaderInfo& info) {
    return ColumnReportHeader(RTCPXRLayout(), format, info);
}
